// The job user block of the StartJob record: the login user id the port
// monitor logs in with, chosen by the context's user-id source flags.
#pragma once

#include "platform/WinTypes.h"

struct _SJobUserBlock;

namespace zq::pngout {

inline constexpr std::size_t kCtxUserIdSource = 4752;
inline constexpr std::uint32_t kUserIdPresent = 1u << 0;
inline constexpr std::uint32_t kUserIdFromPendingLogin = 1u << 2;
inline constexpr std::uint32_t kUserIdFromRegistered = 1u << 28;
inline constexpr DWORD kPendingLoginBytes = 96;
inline constexpr DWORD kPendingLoginNameOffset = 12;
inline constexpr DWORD kRegisteredIdBytes = 514;

// The pending login record (read once and deleted) with its name bytes
// turned back from their stored inverted form.
bool ReadPendingLoginUser(HANDLE printer, BYTE (&record)[kPendingLoginBytes]);
bool ReadRegisteredUserId(HANDLE printer, BYTE (&id)[kRegisteredIdBytes]);

void BuildJobUserBlock(const void* ctx, HANDLE printer, bool categoryMode, _SJobUserBlock* block);

} // namespace zq::pngout
