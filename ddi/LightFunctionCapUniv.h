// The light capability engine that knows the printer's product line, for the
// printer languages it offers.
#pragma once

#include "ddi/LightFunctionCapCommon.h"

namespace DDI {

class CLightFunctionCapUniv : public CLightFunctionCapCommon {
public:
    // The names of the printer languages that the engine's function shows, in
    // entries of entryChars characters; the count always, the names only with
    // an array. 0 when a name had to be cut.
    int GetPersonalities(DWORD* count, WCHAR* names, DWORD entryChars) override;
    virtual int InitializeForLine(HANDLE printer, DWORD functionId, IFilePath* paths, WORD line);

private:
    WORD line_ = 0;
};

} // namespace DDI
