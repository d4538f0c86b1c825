/*
 * Collects the current settings as a title and text lines and sends them to a text file or a
 * printer. SaveSettingsFile, PrintOnThisPrinter and PrintOnChosenPrinter each build both through
 * BuildOutputTitle and BuildOutputLines, which fail when a source is missing. The file path turns
 * them into bytes; the two print paths hand them with a device context to PrintSettingSheet, which
 * lays out the pages through DrawSheet. For a chosen printer, a dialog hook first takes this
 * printer out of the combos.
 */
#include "ui/dialogs/OutputSettings.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerCommon.h"
#include "platform/DevMode.h"
#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/WideString.h"
#include "platform/gdi/PrinterDc.h"
#include "platform/spooler/DefaultPrinter.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/WinUser.h"
#include "services/FileHandle.h"
#include "settings/CoreBaseInfo.h"
#include "settings/UICore.h"
#include "ui/dialogs/SaveFileDialog.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/QualityNameTable.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr DWORD kQualityFunction = 5;
constexpr DWORD kPaperFunction = 7;
constexpr DWORD kPriorityOrder = 1;
constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kPresetExclusionAttribute = 57;
constexpr SHORT kPresetSettingHideAttribute = 58;
constexpr DWORD kExcludedFlag = 0x4;
constexpr DWORD kHiddenFlag = 0x8;

constexpr char16_t kNoValue[] = u"-";
constexpr char16_t kSeparator[] = u" : ";
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr char16_t kTextExtension[] = u"txt";
constexpr std::size_t kFilterChars = 260;
constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};

constexpr char16_t kPrinterDriver[] = u"WINSPOOL";
// DrawTextW's flag of right-to-left reading order (DT_RTLREADING).
constexpr UINT kDrawRtlReading = 0x00020000;
constexpr char16_t kComboClass[] = u"ComboBox";
constexpr DWORD kPrintDialogFlags = PD_NOSELECTION | PD_NOPAGENUMS | PD_RETURNDC | PD_ENABLEPRINTHOOK |
                                    PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE;
constexpr int kTitlePoints = 16;
constexpr int kBodyPoints = 12;
constexpr int kPointsPerInch = 72;
constexpr LONG kTitleWeight = 700;
constexpr LONG kBodyWeight = 400;
// The print on this printer works this many edit levels above its caller's level.
constexpr int kEditLevelStep = 2;

// The builders dereference these pointers without further checks, so this test has to come first.
bool Ready(const SOutputSources& sources)
{
    return sources.data && sources.manager && sources.data->GetPrinterInfo2() && sources.data->GetUIResource();
}

// Whether a function's flag bits, or the attributes that replace them, keep
// it out of presets.
bool IsLeftOut(UICore::CUICore& engine, const UICore::CNodeDataAccessor& function)
{
    DWORD flag = 0;
    engine.GetAttribute(function, kFlagAttribute, &flag);
    DWORD excluded = flag & kExcludedFlag;
    DWORD hidden = flag & kHiddenFlag;
    DWORD attribute = 0;
    // An attribute that can be read replaces its flag bit in both directions: with bit 0x4 set and
    // attribute 57 reading 0, the function is not excluded. Only a failed read leaves the bit in
    // force.
    if (engine.GetAttribute(function, kPresetExclusionAttribute, &attribute) == S_OK)
        excluded = attribute;
    if (engine.GetAttribute(function, kPresetSettingHideAttribute, &attribute) == S_OK)
        hidden = attribute;
    return excluded != 0 || hidden != 0;
}

// Null when the data manager is not a CDataManagerUIView, so callers have to check the result.
DataMgr::CDataManagerCommon* HubOf(IUIDataManager* data)
{
    auto* view = dynamic_cast<CDataManagerUIView*>(data);
    return view ? view->Get() : nullptr;
}

// Quality is written as its text with the element number in brackets, for instance "-(3)" when
// element 3 has no name. For other functions the "-" stands unless the manager puts a text in its
// place.
std::u16string ValueText(const SOutputSources& sources, DWORD functionId)
{
    if (functionId == kQualityFunction) {
        if (!sources.data->IsItemAvailable(kQualityFunction))
            return kNoValue;
        const DWORD element = sources.data->GetItemValue(kQualityFunction, 0);
        std::u16string text;
        OutputQualityText(sources, element, text);
        return text + u"(" + zq::Utf8ToWide(std::to_string(element)) + u")";
    }
    std::u16string text = kNoValue;
    sources.manager->GetFunctionValueText(functionId, text, 0);
    return text;
}

// An id of 0 means that there is no text, which is what OutputTextIds gives without a manager.
std::u16string LoadText(IUIResource* resources, WORD id)
{
    std::u16string text;
    if (resources && id)
        resources->LoadString(id, text);
    return text;
}

// The filter string with its '|' or embedded separators as a list of zero-
// ended strings.
std::u16string FilterList(std::u16string filter)
{
    // The cut to 258 characters leaves room for the two zeros within 260. "Text|*.txt" becomes
    // "Text", zero, "*.txt", zero, zero; the double zero is what ends such a list.
    if (filter.size() > kFilterChars - 2)
        filter.resize(kFilterChars - 2);
    for (char16_t& c : filter)
        if (c == u'|')
            c = 0;
    filter.push_back(0);
    filter.push_back(0);
    return filter;
}

// Closing counts as part of the write, so an error reported only on close also makes the save
// fail.
bool WriteAll(zq::FileHandle& file, const std::string& bytes)
{
    return file.Write(bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size() && file.Close();
}

} // namespace

SOutputTextIds OutputTextIds(CUIProcManagerCommon* manager)
{
    std::array<WORD, 3> ids{};
    if (manager)
        manager->GetOutputSettingsIds(ids);
    return {ids[0], ids[1], ids[2]};
}

HRESULT BuildOutputTitle(const SOutputSources& sources, std::u16string& title)
{
    if (!Ready(sources))
        return E_FAIL;
    const PRINTER_INFO_2W* info = sources.data->GetPrinterInfo2();
    title = info->pDriverName ? info->pDriverName : u"";
    title += u" " + LoadText(sources.data->GetUIResource(), OutputTextIds(sources.manager).title);
    return S_OK;
}

HRESULT BuildOutputLines(const SOutputSources& sources, std::vector<std::u16string>& lines)
{
    // Cleared before the checks, so a failed call leaves no lines of an earlier one.
    lines.clear();
    UICore::CUICore* engine = Ready(sources) ? sources.data->GetUICore() : nullptr;
    UICore::AccessorList functions;
    if (!engine || engine->GetFunctionAccessorList(&functions, kPriorityOrder) != S_OK)
        return E_FAIL;
    // The empty entry separates the title from the settings in the saved file.
    lines.emplace_back();
    IUIResource* resources = sources.data->GetUIResource();
    for (const UICore::CNodeDataAccessor& function : functions) {
        if (IsLeftOut(*engine, function))
            continue;
        std::u16string name;
        resources->GetFunctionName(function.id1, name);
        lines.push_back(name + kSeparator + ValueText(sources, function.id1));
    }
    return S_OK;
}

int OutputQualityText(const SOutputSources& sources, DWORD element, std::u16string& text)
{
    // Set first, so that each early return below leaves the placeholder in the text.
    text = kNoValue;
    IUIResource* resources = sources.data ? sources.data->GetUIResource() : nullptr;
    if (!resources)
        return 0;
    std::u16string name;
    if (sources.useQualityNameTable == 0) {
        if (!resources->GetElementName(kQualityFunction, element, name))
            return 0;
    } else {
        std::array<WORD, QualityNameField::Count> record{};
        if (!sources.manager)
            return 0;
        sources.manager->GetQualityNameTable(record);
        // The level name depends on the product line's record as well as on the element; an id of
        // 0 means that the table has no name for it.
        const WORD id = QualityLevelNameId(record, element, HubOf(sources.data));
        if (id == 0 || !resources->LoadString(id, name))
            return 0;
    }
    text = name;
    return 1;
}

// Writes each character low byte first, to match the byte-order mark FF FE: "A" (0x0041) becomes
// 41 00. The title and each line get their own line end, the last one included.
std::string SettingsFileBytes(const std::u16string& title, const std::vector<std::u16string>& lines)
{
    std::string bytes(std::begin(kByteOrderMark), std::end(kByteOrderMark));
    auto append = [&bytes](const std::u16string& line) {
        for (char16_t c : line + kLineEnd) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    };
    append(title);
    for (const std::u16string& line : lines)
        append(line);
    return bytes;
}

OutputResult SaveSettingsFile(CComCtrl& control, HWND owner, const SOutputSources& sources)
{
    std::u16string title;
    std::vector<std::u16string> lines;
    // Both texts are built before the user is asked for a name, so a failure here opens no dialog
    // and touches no file.
    if (BuildOutputTitle(sources, title) != S_OK || BuildOutputLines(sources, lines) != S_OK)
        return OutputResult::Failed;
    IUIResource* resources = sources.data->GetUIResource();
    const SOutputTextIds ids = OutputTextIds(sources.manager);
    const std::u16string filter = FilterList(LoadText(resources, ids.filter));
    const std::u16string saveTitle = LoadText(resources, ids.saveTitle);
    const std::optional<std::u16string> chosen = AskSaveFileName({owner, filter, saveTitle, kTextExtension, title});
    if (!chosen)
        return OutputResult::Cancelled;
    const LPCWSTR file = chosen->c_str();
    zq::FileHandle handle;
    // CREATE_ALWAYS empties an existing file, so the tail of a longer earlier list cannot remain
    // behind the new one.
    handle.Reset(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.IsOpen() || !WriteAll(handle, SettingsFileBytes(title, lines))) {
        control.ShowFunctionMessage(kOutputFailedMessage, {file, SaveFailureText(GetLastError())});
        return OutputResult::Failed;
    }
    return OutputResult::Done;
}

namespace {

// A font of the system's face at a size in points for the context.
HFONT SheetFont(HDC dc, const LOGFONTW& face, int points, LONG weight)
{
    LOGFONTW font = face;
    // A negative height asks for the character height without internal leading, which is how point
    // sizes are meant. At 600 dots per inch, 16 points give -133 and 12 points give -100.
    font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), kPointsPerInch);
    // A width of 0 lets GDI choose the one that suits the new height; the width of the screen face
    // would distort it.
    font.lfWidth = 0;
    font.lfWeight = weight;
    return CreateFontIndirectW(&font);
}

// Lays the lines out page by page; false when a page could not be started.
bool DrawSheet(HDC dc, const std::u16string& title, const std::vector<std::u16string>& lines, UINT format)
{
    const int left = GetDeviceCaps(dc, PHYSICALOFFSETX);
    const int top = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int width = GetDeviceCaps(dc, HORZRES) - 2 * left;
    // The unprintable offset is kept as a margin on both sides. With 6800 printable rows and an
    // offset of 100, the text runs from 100 to 6700.
    const int bottom = top + GetDeviceCaps(dc, VERTRES) - 2 * top;
    LOGFONTW face{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    HFONT titleFont = SheetFont(dc, face, kTitlePoints, kTitleWeight);
    HFONT bodyFont = SheetFont(dc, face, kBodyPoints, kBodyWeight);
    HGDIOBJ previous = SelectObject(dc, titleFont);

    RECT box{left, top, left + width, bottom};
    // DT_CALCRECT draws nothing and shrinks the box to the wrapped text, so the box is set to full
    // width again before the real drawing.
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &box, DT_CALCRECT | DT_WORDBREAK);
    const int titleHeight = box.bottom - box.top;
    box = {left, top, left + width, bottom};
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &box, format);
    int y = top + titleHeight;

    SelectObject(dc, bodyFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Leaves one body line of space below the title.
    y += metrics.tmHeight;
    bool pagesStarted = true;
    for (const std::u16string& line : lines) {
        RECT measured{left, y, left + width, bottom};
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &measured, DT_CALCRECT | DT_WORDBREAK);
        const int height = measured.bottom - measured.top;
        if (measured.bottom > bottom) {
            EndPage(dc);
            if (StartPage(dc) <= 0) {
                pagesStarted = false;
                break;
            }
            y = top;
        }
        RECT at{left, y, left + width, y + height};
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &at, format);
        y += height;
    }
    // The fonts must be out of the context before they are deleted, because GDI does not delete a
    // selected object properly.
    SelectObject(dc, previous);
    DeleteObject(titleFont);
    DeleteObject(bodyFont);
    return pagesStarted;
}

// Empty when the handle is null, too small or cannot be locked.
std::u16string DevNamesDevice(HGLOBAL devNames)
{
    std::u16string device;
    if (!devNames || GlobalSize(devNames) < sizeof(DEVNAMES))
        return device;
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames));
    if (!names)
        return device;
    // DEVNAMES offsets count characters from the start of the block, not bytes, so the block size
    // is converted too. The limit stops the loop even when no terminator follows.
    const std::size_t chars = GlobalSize(devNames) / sizeof(WCHAR);
    const auto* text = reinterpret_cast<const WCHAR*>(names);
    for (std::size_t i = names->wDeviceOffset; i < chars && text[i]; ++i)
        device.push_back(text[i]);
    GlobalUnlock(devNames);
    return device;
}

// The DEVNAMES block that makes the print dialog start on a printer; null
// when it cannot be made.
HGLOBAL MakeDevNames(const SPrinterName& name)
{
    const std::size_t header = sizeof(DEVNAMES) / sizeof(WCHAR);
    // The 3 is for the terminators. The header takes 4 characters, so the driver "WINSPOOL" starts
    // at 4 and the printer name at 13.
    const std::size_t chars = header + name.driver.size() + name.printer.size() + name.port.size() + 3;
    // The offsets are stored as WORDs, so a larger block could not be addressed.
    if (chars > 0xFFFF)
        return nullptr;
    // GHND zeroes the memory, which supplies the terminators that put() skips over. The caller
    // owns the block.
    HGLOBAL block = GlobalAlloc(GHND, chars * sizeof(WCHAR));
    auto* names = block ? static_cast<DEVNAMES*>(GlobalLock(block)) : nullptr;
    if (!names) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    auto* text = reinterpret_cast<WCHAR*>(names);
    std::size_t at = header;
    const auto put = [&](const std::u16string& part) {
        const auto offset = static_cast<WORD>(at);
        part.copy(text + at, part.size());
        at += part.size() + 1;
        return offset;
    };
    names->wDriverOffset = put(name.driver);
    names->wDeviceOffset = put(name.printer);
    names->wOutputOffset = put(name.port);
    names->wDefault = 0;
    GlobalUnlock(block);
    return block;
}

// Handed by address through EnumChildWindows, which returns only after the last visit, so a local
// of the hook lives long enough.
struct SComboVisit {
    HWND dialog;
    LPCWSTR ownPrinter;
};

// Takes this printer out of a combo of the print dialog; when it was the
// selected one, the first printer is selected instead, the dialog is told
// and no further combo is visited.
BOOL RemoveOwnPrinter(HWND child, LPARAM param)
{
    const auto* visit = reinterpret_cast<const SComboVisit*>(param);
    WCHAR className[32] = {};
    GetClassNameW(child, className, static_cast<int>(std::size(className)));
    if (std::u16string_view(className) != kComboClass)
        return TRUE;
    const LRESULT found = SendMessageW(child, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(visit->ownPrinter));
    if (found < 0)
        return TRUE;
    // The selection is read before the deletion, since deleting the selected entry clears it.
    const LRESULT selected = SendMessageW(child, CB_GETCURSEL, 0, 0);
    SendMessageW(child, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
    if (selected != found)
        return TRUE;
    SendMessageW(child, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no notification itself. Without this message the dialog would go on
    // working with the removed printer.
    SendMessageW(visit->dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(child));
    return FALSE;
}

// Acts once, while the dialog initialises, when lParam points to the request that
// PrintOnChosenPrinter filled in; its custom data is this printer's name.
UINT_PTR CALLBACK PrintHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG || !lParam)
        return 0;
    const auto* request = reinterpret_cast<const PRINTDLGW*>(lParam);
    SComboVisit visit{dialog, reinterpret_cast<LPCWSTR>(request->lCustData)};
    if (visit.ownPrinter)
        EnumChildWindows(dialog, RemoveOwnPrinter, reinterpret_cast<LPARAM>(&visit));
    return 0;
}

bool IsRightToLeft(HWND owner) { return owner && (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_RTLREADING); }

// The printer's default DEVMODE made afresh from the model; empty when the
// data manager has no converter or the converter gives none.
std::vector<BYTE> FreshDevMode(IUIDataManager* data)
{
    DataMgr::CDataManagerCommon* hub = HubOf(data);
    ConvDev::IConvDev* converter = hub ? hub->GetConvDev() : nullptr;
    const DWORD size = converter ? converter->GetDEVMODESize() : 0;
    // A DEVMODE may carry driver data behind the public structure, so the converter's size is
    // used, but never one smaller than that structure.
    if (size < sizeof(DEVMODEW))
        return {};
    std::vector<BYTE> buffer(size);
    if (!converter->GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(buffer.data()), size, 1))
        return {};
    return buffer;
}

OutputResult PrintFailed(CComCtrl& control, const std::u16string& printer)
{
    control.ShowFunctionMessage(kPrintFailedMessage, {printer});
    return OutputResult::Failed;
}

} // namespace

bool PrintSettingSheet(HDC dc, const std::u16string& title, const std::vector<std::u16string>& lines, bool rightToLeft)
{
    UINT format = DT_WORDBREAK;
    UINT savedAlign = 0;
    if (rightToLeft) {
        // The context belongs to the caller, so its old alignment is kept and restored at the end.
        savedAlign = SetTextAlign(dc, TA_RTLREADING);
        format |= kDrawRtlReading | DT_RIGHT;
    }
    const DOCINFOW document{sizeof(DOCINFOW), kSettingSheetDocument, nullptr, nullptr, 0};
    bool printed = false;
    if (StartDocW(dc, &document) > 0) {
        // A document none of whose pages could be started is abandoned
        // rather than spooled half made.
        if (StartPage(dc) > 0 && DrawSheet(dc, title, lines, format)) {
            EndPage(dc);
            // Success is reported only once the spooler has accepted the end of the document.
            printed = EndDoc(dc) > 0;
        } else {
            AbortDoc(dc);
        }
    }
    if (rightToLeft)
        SetTextAlign(dc, savedAlign);
    return printed;
}

OutputResult PrintOnThisPrinter(CComCtrl& control, HWND owner, int editLevel, const SOutputSources& sources)
{
    UICore::CUICore* engine = Ready(sources) ? sources.data->GetUICore() : nullptr;
    if (!engine)
        return OutputResult::Failed;
    const UICore::CCoreBaseInfo* paper = engine->GetDefaultElementNode(kPaperFunction);
    std::u16string paperName;
    // The paper name is needed for the question to the user, so without one nothing is asked or
    // printed.
    if (!paper || !sources.data->GetUIResource()->GetElementName(kPaperFunction, UICore::GetNodeEid(paper), paperName))
        return OutputResult::Cancelled;
    if (control.ShowFunctionMessage(kPrintHereMessage, {paperName}) != IDOK)
        return OutputResult::Cancelled;
    std::u16string title;
    std::vector<std::u16string> lines;
    // Collected before the edit level is opened, so the list shows the settings as the caller left
    // them.
    if (BuildOutputTitle(sources, title) != S_OK || BuildOutputLines(sources, lines) != S_OK)
        return OutputResult::Failed;
    const PRINTER_INFO_2W* info = sources.data->GetPrinterInfo2();
    const std::u16string printer = info->pPrinterName ? info->pPrinterName : u"";
    // A caller at level 1 prints inside level 3. Once this level has begun, each outcome must
    // reach the undo and end calls below, so a failed context returns no earlier.
    const int level = editLevel + kEditLevelStep;
    if (!sources.manager->BeginEditLevel(level, 0))
        return PrintFailed(control, printer);
    const std::vector<BYTE> devMode = FreshDevMode(sources.data);
    // Without a fresh DEVMODE, null makes the driver use its own defaults.
    HDC dc = printer.empty() ? nullptr
                             : CreateDCW(kPrinterDriver, printer.c_str(), info->pPortName,
                                         devMode.empty() ? nullptr : devMode.data());
    const bool printed = dc && PrintSettingSheet(dc, title, lines, IsRightToLeft(owner));
    if (dc)
        DeleteDC(dc);
    sources.manager->UndoEditLevel(level);
    sources.manager->EndEditLevel(level);
    return printed ? OutputResult::Done : PrintFailed(control, printer);
}

OutputResult PrintOnChosenPrinter(CComCtrl& control, HWND owner, const SOutputSources& sources,
                                  const SPrinterName* otherPrinter)
{
    const PRINTER_INFO_2W* info = sources.data ? sources.data->GetPrinterInfo2() : nullptr;
    if (!info || !info->pPrinterName)
        return OutputResult::Failed;
    const std::u16string self = info->pPrinterName;
    std::array<WCHAR, MAX_PATH> defaultPrinter{};
    DWORD size = static_cast<DWORD>(defaultPrinter.size());
    // If the default printer cannot be read, this one counts as not being the default and the
    // dialog opens on the system's choice.
    const bool selfIsDefault = GetDefaultPrinterW(defaultPrinter.data(), &size) && self == defaultPrinter.data();

    PRINTDLGW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = owner;
    // A null handle lets the dialog start on the default printer. If that is this printer, the
    // hook moves the selection to the first one left.
    request.hDevNames = selfIsDefault && otherPrinter ? MakeDevNames(*otherPrinter) : nullptr;
    request.Flags = kPrintDialogFlags;
    request.nFromPage = request.nToPage = request.nMinPage = request.nMaxPage = 1;
    request.nCopies = 1;
    // Only the pointer is passed on, so self must outlive PrintDlgW.
    request.lCustData = reinterpret_cast<LPARAM>(self.c_str());
    request.lpfnPrintHook = PrintHook;
    OutputResult result = OutputResult::Cancelled;
    // PrintDlgW returns zero both on cancel and on an error, so either one gives Cancelled.
    if (PrintDlgW(&request)) {
        const std::u16string chosen = DevNamesDevice(request.hDevNames);
        std::u16string title;
        std::vector<std::u16string> lines;
        if (!request.hDC)
            result = PrintFailed(control, chosen);
        else if (BuildOutputTitle(sources, title) != S_OK || BuildOutputLines(sources, lines) != S_OK)
            result = OutputResult::Failed;
        else if (!PrintSettingSheet(request.hDC, title, lines, IsRightToLeft(owner)))
            result = PrintFailed(control, chosen);
        else
            result = OutputResult::Done;
    }
    // The dialog may have replaced or allocated these handles, and the caller of PrintDlgW owns
    // them, so they are released whatever the result.
    if (request.hDC)
        DeleteDC(request.hDC);
    if (request.hDevMode)
        GlobalFree(request.hDevMode);
    if (request.hDevNames)
        GlobalFree(request.hDevNames);
    return result;
}

} // namespace UIProc
