// Binds the terminal-services calls at run time by name, so that the driver
// still loads on a system without them. The entry points stay null until Load
// binds them; the modules are freed by the next Load and by the destructor.
#pragma once

#include "platform/WinTypes.h"
#include "platform/Wts.h"

class ZQWTSAPIWrapper {
public:
    using GetActiveConsoleSessionIdFn = DWORD (*)();
    using QueryUserTokenFn = BOOL (*)(ULONG, PHANDLE);
    using SendMessageFn = BOOL (*)(HANDLE, DWORD, LPWSTR, DWORD, LPWSTR, DWORD, DWORD, DWORD, DWORD*, BOOL);
    using EnumerateSessionsFn = BOOL (*)(HANDLE, DWORD, DWORD, PWTS_SESSION_INFOW*, DWORD*);
    using FreeMemoryFn = void (*)(PVOID);

    ZQWTSAPIWrapper() = default;
    virtual ~ZQWTSAPIWrapper();
    ZQWTSAPIWrapper(const ZQWTSAPIWrapper&) = delete;
    ZQWTSAPIWrapper& operator=(const ZQWTSAPIWrapper&) = delete;

    // S_OK when every entry point is bound; E_FAIL as soon as a module or an
    // entry point is missing (those bound before stay bound).
    HRESULT Load();

    GetActiveConsoleSessionIdFn GetActiveConsoleSessionId() const { return getActiveConsoleSessionId_; }
    QueryUserTokenFn QueryUserToken() const { return queryUserToken_; }
    SendMessageFn SendSessionMessage() const { return sendMessage_; }
    EnumerateSessionsFn EnumerateSessions() const { return enumerateSessions_; }
    FreeMemoryFn FreeMemory() const { return freeMemory_; }

private:
    void FreeModules();

    HMODULE kernel32_ = nullptr;
    HMODULE wtsapi32_ = nullptr;
    GetActiveConsoleSessionIdFn getActiveConsoleSessionId_ = nullptr;
    QueryUserTokenFn queryUserToken_ = nullptr;
    SendMessageFn sendMessage_ = nullptr;
    EnumerateSessionsFn enumerateSessions_ = nullptr;
    FreeMemoryFn freeMemory_ = nullptr;
};
