/*
 * Wraps two system calls for dialogs that save a file: one asks for the path, the other turns an
 * error code into words. Both work on local buffers and return strings of their own.
 */
#include "ui/dialogs/SaveFileDialog.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/ErrorText.h"
#include "platform/WideString.h"
#include "platform/ui/CommDlg.h"

namespace UIProc {

std::optional<std::u16string> AskSaveFileName(const SSaveFileRequest& request)
{
    std::array<WCHAR, MAX_PATH> file{};
    // copy adds no terminator; the zero-filled buffer and the limit of MAX_PATH - 1 = 259
    // characters leave one at the end.
    request.initialName.copy(file.data(), std::min<std::size_t>(request.initialName.size(), file.size() - 1));
    // The views need not end in a zero; the dialog reads zero-ended strings.
    const std::u16string filter(request.filter);
    const std::u16string title(request.title);
    const std::u16string extension(request.defaultExtension);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT;
    // Zero comes back for a failed dialog as well as for a cancelled one, so both give nullopt.
    if (!GetSaveFileNameW(&ofn))
        return std::nullopt;
    return std::u16string(file.data());
}

std::u16string SaveFailureText(DWORD error)
{
    std::array<WCHAR, 512> text{};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text.data(), static_cast<DWORD>(text.size()), nullptr);
    // A failed lookup returns length 0, so a code of 12345 without words ends as "error 12345".
    std::u16string words(text.data(), length);
    while (!words.empty() && (words.back() == u'\r' || words.back() == u'\n'))
        words.pop_back();
    return words.empty() ? u"error " + zq::Utf8ToWide(std::to_string(error)) : words;
}

} // namespace UIProc
