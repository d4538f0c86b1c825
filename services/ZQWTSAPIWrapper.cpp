#include "services/ZQWTSAPIWrapper.h"

#include "platform/Module.h"
#include "platform/WinError.h"

namespace {

template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn& slot)
{
    FARPROC proc = GetProcAddress(module, name);
    if (!proc)
        return false;
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
    return true;
}

} // namespace

ZQWTSAPIWrapper::~ZQWTSAPIWrapper() { FreeModules(); }

void ZQWTSAPIWrapper::FreeModules()
{
    if (kernel32_)
        FreeLibrary(kernel32_);
    if (wtsapi32_)
        FreeLibrary(wtsapi32_);
    kernel32_ = nullptr;
    wtsapi32_ = nullptr;
    // The entry points lived in the modules just freed.
    getActiveConsoleSessionId_ = nullptr;
    queryUserToken_ = nullptr;
    sendMessage_ = nullptr;
    enumerateSessions_ = nullptr;
    freeMemory_ = nullptr;
}

HRESULT ZQWTSAPIWrapper::Load()
{
    FreeModules();
    kernel32_ = LoadLibraryW(u"kernel32.dll");
    if (!kernel32_ || !Bind(kernel32_, "WTSGetActiveConsoleSessionId", getActiveConsoleSessionId_))
        return E_FAIL;
    wtsapi32_ = LoadLibraryW(u"wtsapi32.dll");
    if (!wtsapi32_)
        return E_FAIL;
    const bool bound = Bind(wtsapi32_, "WTSQueryUserToken", queryUserToken_) &&
                       Bind(wtsapi32_, "WTSSendMessageW", sendMessage_) &&
                       Bind(wtsapi32_, "WTSEnumerateSessionsW", enumerateSessions_) &&
                       Bind(wtsapi32_, "WTSFreeMemory", freeMemory_);
    return bound ? S_OK : E_FAIL;
}
