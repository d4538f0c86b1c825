// The save-file dialog as the diagnostic and output dialogs ask it: an owner,
// a filter list, a title and a default extension, overwriting only after the
// user agrees.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace UIProc {

struct SSaveFileRequest {
    HWND owner = nullptr;
    // Pairs of description and pattern, each ended by a zero, the list ended
    // by one more zero.
    std::u16string_view filter;
    std::u16string_view title;
    std::u16string_view defaultExtension;
    // The name the dialog offers first; cut to the dialog's buffer.
    std::u16string_view initialName;
};

// The chosen path; nothing when the user cancelled.
std::optional<std::u16string> AskSaveFileName(const SSaveFileRequest& request);

// The system's words for why a file could not be saved (a file call's last
// error), for the message that names the file; the code itself when the
// system has no words for it.
std::u16string SaveFailureText(DWORD error);

} // namespace UIProc
