// Initialisation files ("profile" files): sections of key=value lines.
//
// Files are UTF-16LE with a byte-order mark, UTF-8 with a byte-order mark, or
// 8-bit Windows-1252 text; a write keeps the file's encoding and every other
// line (a new file is 8-bit). Sections and keys match case-insensitively; the
// first occurrence of a section or key wins. A file name without a folder is
// looked for in the Windows folder. Parsed files are cached by path, size and
// modification time.
//
// Buffer results follow the platform: a value that does not fit is cut to
// size-1 characters and size-1 is returned; a list (section names, keys or
// section lines, each terminated and ended by an extra terminator) that does
// not fit is cut, ended by two terminators and size-2 is returned.
#pragma once

#include "platform/WinTypes.h"

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
// A null key removes the section, a null value removes the key.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
