/*
 * Borrows the console user's identity for the calling thread: Begin asks for the active session's
 * user token, duplicates it as an impersonation token and sets that on the thread. A step that
 * fails leaves the thread's identity as it was, and the destructor undoes just the steps that were
 * reached.
 */
#include "services/ConsoleUserImpersonation.h"

#include "platform/Handles.h"
#include "platform/Security.h"
#include "platform/WinError.h"
#include "services/ZQWTSAPIWrapper.h"

namespace {
constexpr DWORD kNoConsoleSession = 0xFFFFFFFF;
} // namespace

CConsoleUserImpersonation::CConsoleUserImpersonation(DWORD tokenAccess) : tokenAccess_(tokenAccess)
{
    ZQWTSAPIWrapper wts;
    if (wts.Load() == S_OK)
        Begin(wts);
}

CConsoleUserImpersonation::CConsoleUserImpersonation(const ZQWTSAPIWrapper& wts)
{
    if (wts.GetActiveConsoleSessionId() && wts.QueryUserToken())
        Begin(wts);
}

void CConsoleUserImpersonation::Begin(const ZQWTSAPIWrapper& wts)
{
    const DWORD session = wts.GetActiveConsoleSessionId()();
    if (session == kNoConsoleSession || !wts.QueryUserToken()(session, &userToken_)) {
        userToken_ = nullptr;
        return;
    }
    if (!DuplicateTokenEx(userToken_, tokenAccess_, nullptr, SecurityImpersonation, TokenImpersonation,
                          &impersonationToken_)) {
        impersonationToken_ = nullptr;
        return;
    }
    impersonating_ = SetThreadToken(nullptr, impersonationToken_);
}

CConsoleUserImpersonation::~CConsoleUserImpersonation()
{
    // RevertToSelf acts on the calling thread, so the object must die on the thread that made it.
    if (impersonating_)
        RevertToSelf();
    if (impersonationToken_)
        CloseHandle(impersonationToken_);
    if (userToken_)
        CloseHandle(userToken_);
}
