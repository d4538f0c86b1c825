// Function and dialog ids the layout and job controls read.
#pragma once

#include "platform/WinTypes.h"

namespace UIProc {

namespace JobFid {
inline constexpr DWORD PaperSize = 9;
inline constexpr DWORD SlipSheetLimit = 14;
inline constexpr DWORD ZoomMode = 34;
inline constexpr DWORD OutputPaperSize = 35;
inline constexpr DWORD AuthenticationMode = 193;
inline constexpr DWORD ConfidentialJob = 443;
inline constexpr DWORD UserName = 444;
inline constexpr DWORD ConfidentialUserOption = 448;
inline constexpr DWORD ConfidentialNameOption = 449;
inline constexpr DWORD JobTypeMode = 466;
} // namespace JobFid

// Results of a modal dialog.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancelled = 2;

// Characters of a Windows user name the job controls read.
inline constexpr DWORD kUserNameChars = 260;

} // namespace UIProc
