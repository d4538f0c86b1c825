// Runs the calling thread as the user of the active console session for the
// lifetime of the object when that can be set up; otherwise the caller's
// identity stays. Only the calling thread's token changes.
#pragma once

#include "platform/AccessRights.h"
#include "platform/WinTypes.h"

class ZQWTSAPIWrapper;

class CConsoleUserImpersonation {
public:
    // Binds the terminal-services calls itself; the thread's token is made
    // with the given access to it.
    explicit CConsoleUserImpersonation(DWORD tokenAccess = MAXIMUM_ALLOWED);
    // With calls the caller has bound already.
    explicit CConsoleUserImpersonation(const ZQWTSAPIWrapper& wts);
    ~CConsoleUserImpersonation();
    CConsoleUserImpersonation(const CConsoleUserImpersonation&) = delete;
    CConsoleUserImpersonation& operator=(const CConsoleUserImpersonation&) = delete;

    bool IsImpersonating() const { return impersonating_ != 0; }

private:
    void Begin(const ZQWTSAPIWrapper& wts);

    DWORD tokenAccess_ = MAXIMUM_ALLOWED;
    HANDLE userToken_ = nullptr;
    HANDLE impersonationToken_ = nullptr;
    BOOL impersonating_ = FALSE;
};
