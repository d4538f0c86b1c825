// Per-user data protection: authenticated encryption (AES-256-GCM) under a key
// of the calling thread's effective user, so a blob protected for one user does
// not open for another, and any change to a blob is detected.
//
// Keys are 32 random bytes in MachineStatePath("protect")/<user>.key (folder
// 0700, file 0600), created when a blob is protected without one;
// CRYPTPROTECT_LOCAL_MACHINE uses the machine's key instead. The optional entropy and the description are bound to
// the blob as additional authenticated data.
//
// Output blobs are LocalAlloc'd (free pbData with LocalFree), and so is the
// description CryptUnprotectData returns.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Memory.h"
#include "platform/WinTypes.h"

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};
using CRYPT_INTEGER_BLOB = DATA_BLOB;
using PDATA_BLOB = DATA_BLOB*;

struct CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
};

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4
#define CRYPTPROTECT_AUDIT 0x10

extern "C" {
// FALSE with ERROR_INVALID_PARAMETER for missing arguments.
BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
// FALSE with NTE_BAD_DATA (as the last error) for a blob that is not ours, was
// changed, belongs to another user or was given other entropy; with
// NTE_BAD_KEYSET when the key of its user (or the machine's) is gone, which
// it does not make anew.
BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
}

namespace zq {

// The key file of a user (created or not).
std::filesystem::path DataProtectionKeyPath(const std::u16string& user);

} // namespace zq
