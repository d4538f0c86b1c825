// Ids of the library's own dialog, controls and strings.
#pragma once

#include "platform/WinTypes.h"

namespace zq::portui {

constexpr WORD kConfigDialogId = 300;

// The buttons have ids of their own, not the platform's IDOK (1) and IDCANCEL (2), so a test for
// those values does not match them.
constexpr int kIdCancel = 301;
constexpr int kIdOk = 302;
constexpr int kIdUseDomain = 303;
constexpr int kIdDomain = 304;
constexpr int kIdDomainLabel = 306;
constexpr int kIdLoginUser = 1001;
constexpr int kIdHost = 1002;
constexpr int kIdScheme = 1003;
constexpr int kIdUrlLabel = 1004;
constexpr int kIdUserLabel = 1005;
constexpr int kIdAddress = 1006;
constexpr int kIdAddressLabel = 1007;

// LoadModuleString looks strings up by these numbers, so each must equal its id in the string
// table. ShowSystemMessage uses 400 as its title.
constexpr UINT kStrProductTitle = 400;
constexpr UINT kStrServerUrl = 402;
constexpr UINT kStrUserId = 403;
constexpr UINT kStrDialogCaption = 404;
constexpr UINT kStrInvalidDomain = 405;
constexpr UINT kStrSpecifyDomain = 407;
constexpr UINT kStrDomain = 408;
constexpr UINT kStrOk = 409;
constexpr UINT kStrCancel = 410;
constexpr UINT kStrUserIdLogonName = 411;
constexpr UINT kStrEnterUrl = 412;
constexpr UINT kStrIpAddress = 413;
constexpr UINT kStrPromptUser = 414;
constexpr UINT kStrInvalidAddress = 415;

} // namespace zq::portui
