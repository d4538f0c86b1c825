#include "services/ZQRegCtrlImpersonate.h"

#include "platform/Handles.h"
#include "platform/Security.h"
#include "services/ZQWTSAPIWrapper.h"

namespace {
constexpr DWORD kNoConsoleSession = 0xFFFFFFFF;
}

CZQRegCtrlImpersonate::CZQRegCtrlImpersonate()
{
    ZQWTSAPIWrapper wts;
    if (FAILED(wts.Load()))
        return;
    DWORD session = wts.GetActiveConsoleSessionId()();
    if (session == kNoConsoleSession)
        return;
    if (!wts.QueryUserToken()(session, &userToken_)) {
        userToken_ = nullptr;
        return;
    }
    if (!DuplicateTokenEx(userToken_, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenImpersonation,
                          &impersonationToken_)) {
        impersonationToken_ = nullptr;
        return;
    }
    impersonating_ = SetThreadToken(nullptr, impersonationToken_) ? 1 : 0;
}

CZQRegCtrlImpersonate::~CZQRegCtrlImpersonate()
{
    if (impersonating_)
        RevertToSelf();
    if (impersonationToken_)
        CloseHandle(impersonationToken_);
    if (userToken_)
        CloseHandle(userToken_);
    Close();
}
