// Paper sizes of the settings model (function 9): ids, names and sizes walk
// the same list, so that their entries correspond; the media-ready list
// takes the papers that the model's logical rules keep.
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapPaperSizeCommon : public CFunctionCapCommon {
public:
    virtual int InitializePaperSize(HANDLE printer, const DEVMODEW* devMode, DataMgr::CDataManagerCommon* dataManager);
    // Tenths of a millimetre; the user size (element 256) is the current user
    // width and length.
    virtual int GetPaperSizes(int mode, DWORD* count, POINT* sizes);
    virtual int CountMediaReady(DWORD* count);
    virtual int GetMediaReadyNames(DWORD* count, WCHAR* names, DWORD entryChars);

private:
    std::vector<DWORD> MediaReadyElements();
};

} // namespace DDI
