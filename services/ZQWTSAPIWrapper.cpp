/*
 * Loads two system libraries and looks up their session functions, keeping the module handles for
 * as long as the function pointers are in use.
 */
#include "services/ZQWTSAPIWrapper.h"

#include "platform/Module.h"
#include "platform/WinError.h"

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
    // Cleared with the handles, so that a Load that fails early leaves null pointers, not ones
    // into an unloaded module.
    queryUserToken_ = nullptr;
    sendMessage_ = nullptr;
    enumerateSessions_ = nullptr;
    freeMemory_ = nullptr;
}

HRESULT ZQWTSAPIWrapper::Load()
{
    // Makes a repeated Load start afresh; pointers handed out earlier must not be used after it.
    FreeModules();
    kernel32_ = LoadLibraryW(u"kernel32.dll");
    if (!kernel32_ || !zq::BindProc(kernel32_, "WTSGetActiveConsoleSessionId", getActiveConsoleSessionId_))
        return E_FAIL;
    wtsapi32_ = LoadLibraryW(u"wtsapi32.dll");
    if (!wtsapi32_)
        return E_FAIL;
    const bool bound = zq::BindProc(wtsapi32_, "WTSQueryUserToken", queryUserToken_) &&
                       zq::BindProc(wtsapi32_, "WTSSendMessageW", sendMessage_) &&
                       zq::BindProc(wtsapi32_, "WTSEnumerateSessionsW", enumerateSessions_) &&
                       zq::BindProc(wtsapi32_, "WTSFreeMemory", freeMemory_);
    return bound ? S_OK : E_FAIL;
}
