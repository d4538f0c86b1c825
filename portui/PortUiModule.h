// The library's own module handle (for its dialog and strings) and the
// message boxes it shows.
#pragma once

#include "platform/ui/WinUser.h"

#include <optional>
#include <string>

namespace zq::portui {

HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);

// A string of the library's table in the thread's language, cut to maxLength
// characters; nothing when it cannot be loaded.
std::optional<std::u16string> LoadModuleString(UINT id, int maxLength);

// An error box with the platform's text for the code under the title string
// 400; no box when either is missing.
void ShowSystemMessage(HWND window, DWORD code);
// A box of the given type with text and title from the string table; the
// text is a format for the (text) arguments.
void ShowResourceMessage(HWND window, UINT type, UINT titleId, UINT textId, const std::u16string& argument = {});

} // namespace zq::portui
