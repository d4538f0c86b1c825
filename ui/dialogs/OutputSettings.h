// The list of the current print settings that the output-settings dialog
// prints or saves: a title line (the driver name and a title word) and one
// "name : value" line per function that takes part in presets, after an
// empty first entry. Saved as UTF-16 with byte-order mark and CR LF line ends,
// or printed as the document "SETTING_INFO" on this printer or on one the
// user chooses in the print dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

class CComCtrl;
class CUIProcManagerCommon;
class IUIDataManager;

// The message a settings file that could not be made shows.
inline constexpr DWORD kOutputFailedMessage = 2440;
// The message a print that could not be made shows (the printer's name).
inline constexpr DWORD kPrintFailedMessage = 39002;
// The message that asks before printing on this printer (the paper's name).
inline constexpr DWORD kPrintHereMessage = 19;
// The document name of a printed list.
inline constexpr char16_t kSettingSheetDocument[] = u"SETTING_INFO";

struct SOutputSources {
    IUIDataManager* data = nullptr;
    CUIProcManagerCommon* manager = nullptr;
    // 1: the quality reads as its level name from the product line's table of
    // quality names; 0: as the element's own name.
    int useQualityNameTable = 0;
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

// Prints the title and the lines on a printer context as one document, a
// line that would pass the page bottom starting a new page at the top.
// rightToLeft draws right-aligned in right-to-left reading order. False when
// the document or its first page could not be started; nothing is printed
// then.
bool PrintSettingSheet(HDC dc, const std::u16string& title, const std::vector<std::u16string>& lines, bool rightToLeft);

// Prints the list on this printer after the user agreed (message 19 with the
// default paper's name). Inside an edit level that is always undone, the
// printer's default DEVMODE is made afresh from the model for the print.
// Cancelled when the user declines or no default paper is named; a print
// that cannot be made shows the failure message and counts as failed.
OutputResult PrintOnThisPrinter(CComCtrl& control, HWND owner, int editLevel, const SOutputSources& sources);

// Prints the list on a printer the user chooses in the print dialog, which
// does not offer this printer; when this printer is the default one the
// dialog opens on `otherPrinter` (the first other printer installed, with
// its driver and port). A chosen printer without a context or a print that
// cannot be made shows the failure message and counts as failed.
struct SPrinterName {
    std::u16string printer;
    std::u16string driver;
    std::u16string port;
};
OutputResult PrintOnChosenPrinter(CComCtrl& control, HWND owner, const SOutputSources& sources,
                                  const SPrinterName* otherPrinter);

} // namespace UIProc
