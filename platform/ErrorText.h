// The system's message texts for Win32 error codes (FormatMessageW from the
// system table). Texts are English; a code without a text fails with
// ERROR_MR_MID_NOT_FOUND, as on the real platform.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/WinTypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif

extern "C" {
// Only FORMAT_MESSAGE_FROM_SYSTEM is served (anything else: 0 with
// ERROR_INVALID_PARAMETER). The text ends in "\r\n" like the system's. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really an LPWSTR* that receives
// a LocalAlloc'd text (free it with LocalFree) of at least `size` units;
// otherwise the text and its terminator must fit in `size` units
// (ERROR_INSUFFICIENT_BUFFER). Answers the units written without the terminator.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     va_list* arguments);
}

namespace zq {

// The system text of a code without its line end, or an empty text when the
// table has none.
const char16_t* SystemErrorText(DWORD code);
// The system text of a code in UTF-8, or "error N" when the table has none.
std::string ErrorWords(DWORD code);

} // namespace zq
