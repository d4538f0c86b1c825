// The outside DEVMODE-API module for one forwarded call: found through the
// driver INI file of the printer the caller's context record names, loaded
// on the first lookup and freed when the holder ends.
#pragma once

#include "platform/WinTypes.h"
#include "services/DllModule.h"

namespace DevmodeAPI {

class CZQDDModule : public FileUtil::CDllModule {
public:
    explicit CZQDDModule(void* context) : context_(context) {}

    // The named export of the module; null when the record names no
    // reachable printer, the driver names no module, it does not load or it
    // lacks the export.
    FARPROC GetProc(const char* name);

private:
    bool LoadForContext();

    void* context_;
};

} // namespace DevmodeAPI
