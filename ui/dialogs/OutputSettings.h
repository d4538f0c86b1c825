// The list of the current print settings that the output-settings dialog
// prints or saves: a title line (the driver name and a title word) and one
// "name : value" line per function that takes part in presets, after an
// empty first entry. Saved as UTF-16 with byte-order mark and CR LF line ends.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

class CComCtrl;
class CUIProcManagerCommon;
class IUIDataManager;

// The message a settings file or a print that could not be made shows.
inline constexpr DWORD kOutputFailedMessage = 2440;
// The message that asks before printing on this printer.
inline constexpr DWORD kPrintHereMessage = 19;

struct SOutputSources {
    IUIDataManager* data = nullptr;
    CUIProcManagerCommon* manager = nullptr;
};

// The product line's output text ids: title word, save filter, save title.
struct SOutputTextIds {
    WORD title = 0;
    WORD filter = 0;
    WORD saveTitle = 0;
};
SOutputTextIds OutputTextIds(CUIProcManagerCommon* manager);

// S_OK, or E_FAIL without data manager, manager, printer information or UI
// resources.
HRESULT BuildOutputTitle(const SOutputSources& sources, std::u16string& title);
HRESULT BuildOutputLines(const SOutputSources& sources, std::vector<std::u16string>& lines);
// The display text of an element of the quality function; 1 when a text was
// found (the text is "-" otherwise).
int OutputQualityText(const SOutputSources& sources, DWORD element, std::u16string& text);

// The bytes of the saved file.
std::string SettingsFileBytes(const std::u16string& title, const std::vector<std::u16string>& lines);

enum class OutputResult { Done, Cancelled, Failed };

// Asks for a file name and saves the list there. A file that cannot be
// created or written shows the failure message through the control and
// counts as failed.
OutputResult SaveSettingsFile(CComCtrl& control, HWND owner, const SOutputSources& sources);

} // namespace UIProc
