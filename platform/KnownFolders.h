// Well-known folders of the emulated machine, in their Windows forms. Per-user
// folders belong to the user of the given token, else to the calling thread's
// effective user, below C:\Users\<user>. Every folder handed out exists.
#pragma once

#include "platform/WinTypes.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// S_OK, or E_INVALIDARG for a folder id the machine does not have. path holds
// MAX_PATH characters.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);

// Length without terminator, or the size needed (with terminator) when the
// buffer is too small.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

// The colour-profile folder of the local machine; size is in bytes, in and out
// (the size needed on ERROR_INSUFFICIENT_BUFFER). Only the local machine (null
// or empty server name) is known.
BOOL GetColorDirectoryW(LPCWSTR serverName, LPWSTR buffer, LPDWORD size);
