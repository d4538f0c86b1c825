/*
 * Fills the paper source dialog with texts and keeps them current. A timer set in OnInitDialog and
 * stopped in OnDestroy drives RefreshPaperTexts, which loads the stored status and matches each
 * reported entry to the text controls of its source; PaperText then turns the entry's code into a
 * name, with dimensions for a user-defined size. The layout overrides work in sequence: items are
 * collected, grouped, and the groups closed up, after which the surrounding group box is shortened
 * by the height removed.
 */
#include "ui/productline/DialogPaperSourceInfo.h"

#include "platform/Locale.h"
#include "platform/WideString.h"
#include "platform/ui/WinUser.h"
#include "services/ZQMLManager.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"
#include "uires/USTCondition.h"
#include "uires/USTDialogInfo.h"

#include <algorithm>
#include <string>

namespace UIProc {
namespace {

namespace USTAttr = UIRes::USTAttr;

constexpr DWORD kNumberItemChars = 16;
constexpr DWORD kFormattedChars = 64;
// Shown for a code that no element of the function matches, or whose name cannot be loaded.
constexpr char16_t kNoName[] = u"-";
constexpr char16_t kNameLead[] = u": ";

DWORD Attribute(const UIRes::CUSTInfoBase& node, SHORT id)
{
    DWORD value = 0;
    node.GetAttribute(id, &value);
    return value;
}

std::u16string LocaleText(LCID locale, LCTYPE type)
{
    WCHAR buffer[kNumberItemChars] = {};
    // GetLocaleInfoW returns 0 on failure, also when the item does not fit the buffer; callers
    // then get an empty string.
    return GetLocaleInfoW(locale, type, buffer, kNumberItemChars) > 0 ? std::u16string(buffer) : std::u16string();
}

UINT LocaleNumber(LCID locale, LCTYPE type)
{
    const std::u16string text = LocaleText(locale, type);
    UINT value = 0;
    for (char16_t c : text) {
        // Reading stops at the first character that is not a digit, and a text without leading
        // digits gives 0.
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + static_cast<UINT>(c - u'0');
    }
    return value;
}

// "3;0" is 3 and "3;2;0" is 32: the first digit, then each further non-zero
// digit after a ';'.
UINT GroupingOf(const std::u16string& grouping)
{
    UINT value = 0;
    bool first = true;
    for (size_t i = 0; i < grouping.size(); ++i) {
        const char16_t c = grouping[i];
        if (c < u'0' || c > u'9')
            continue;
        const bool afterSeparator = i > 0 && grouping[i - 1] == u';';
        if (first || (afterSeparator && c != u'0'))
            value = value * 10 + static_cast<UINT>(c - u'0');
        first = false;
    }
    return value;
}

// The value divided by 10^decimals as a plain decimal number.
std::u16string PlainDecimal(unsigned value, unsigned decimals)
{
    unsigned divisor = 1;
    for (unsigned i = 0; i < decimals; ++i)
        divisor *= 10;
    std::u16string fraction;
    // Digits are taken from the lowest up and put in front, which keeps leading zeros: 1105 with 2
    // decimals leaves a rest of 5, giving "5", then "05", and so "11.05".
    for (unsigned rest = value % divisor, i = 0; i < decimals; ++i, rest /= 10)
        fraction.insert(fraction.begin(), static_cast<char16_t>(u'0' + rest % 10));
    std::u16string text;
    for (char c : std::to_string(value / divisor))
        text += static_cast<char16_t>(c);
    return decimals ? text + u"." + fraction : text;
}

// The format is taken by value, so setting the digit count does not touch the caller's copy. On
// failure the output is left as it was.
bool FormatNumber(LCID locale, NUMBERFMTW format, unsigned value, unsigned decimals, std::u16string& out)
{
    format.NumDigits = decimals;
    // GetNumberFormatW accepts only a plain number with a '.' as its decimal point; the locale's
    // own separators come in through the format.
    const std::u16string plain = PlainDecimal(value, decimals);
    WCHAR buffer[kFormattedChars] = {};
    if (GetNumberFormatW(locale, 0, plain.c_str(), &format, buffer, kFormattedChars) <= 0)
        return false;
    out = buffer;
    return true;
}

} // namespace

std::u16string PaperDimensionText(LCID locale, const SReportedPaper& entry)
{
    // The format holds bare pointers into these two strings, so they must stay alive and unchanged
    // until both numbers are formatted.
    std::u16string decimal = LocaleText(locale, LOCALE_SDECIMAL);
    std::u16string thousand = LocaleText(locale, LOCALE_STHOUSAND);
    NUMBERFMTW format{};
    format.LeadingZero = LocaleNumber(locale, LOCALE_ILZERO);
    format.Grouping = GroupingOf(LocaleText(locale, LOCALE_SGROUPING));
    format.NegativeOrder = LocaleNumber(locale, LOCALE_INEGNUMBER);
    format.lpDecimalSep = decimal.data();
    format.lpThousandSep = thousand.data();
    const bool millimetres = entry.dimUnit == kUnitTenthMm;
    // Tenths of a millimetre need one decimal, so 2100 becomes 210.0; the other unit is treated as
    // hundredths of an inch, so 850 becomes 8.50.
    const unsigned decimals = millimetres ? 1 : 2;
    std::u16string width;
    std::u16string length;
    if (!FormatNumber(locale, format, entry.width, decimals, width) ||
        !FormatNumber(locale, format, entry.length, decimals, length))
        return {};
    return u"(" + width + u" x " + length + (millimetres ? u" mm)" : u" inch)");
}

CDialogPaperSourceInfo::CDialogPaperSourceInfo(WORD dialogId, CUIDataPackageCommon* package,
                                               UIRes::CUSTDialogInfo* node)
    : CDialogCommon(dialogId, package, node)
{
}

CDialogPaperSourceInfo::~CDialogPaperSourceInfo() = default;

int CDialogPaperSourceInfo::OnInitDialog()
{
    IUIDataManager* data = DataManager();
    const PRINTER_INFO_2W* printer = data ? data->GetPrinterInfo2() : nullptr;
    if (printer && printer->pPrinterName)
        SetWindowTextW(GetHwnd(), printer->pPrinterName);
    // Filled at once, as the first timer tick comes only after a full interval.
    RefreshPaperTexts();
    SetTimer(GetHwnd(), kPaperRefreshTimer, kPaperRefreshMs, nullptr);
    return 1;
}

int CDialogPaperSourceInfo::OnDestroy()
{
    KillTimer(GetHwnd(), kPaperRefreshTimer);
    return 1;
}

void CDialogPaperSourceInfo::OnTimer(UINT_PTR timerId)
{
    if (timerId == kPaperRefreshTimer) {
        // The timer is stopped during the refresh and set again afterwards, so the next interval
        // counts from the end of the work, however long loading the status took.
        KillTimer(GetHwnd(), kPaperRefreshTimer);
        RefreshPaperTexts();
        SetTimer(GetHwnd(), kPaperRefreshTimer, kPaperRefreshMs, nullptr);
    }
    CDialogCommon::OnTimer(timerId);
}

LCID CDialogPaperSourceInfo::TextLocale()
{
    IUIDataManager* data = DataManager();
    ZQLMW::CZQMLManager* languages = data ? data->GetMLManager() : nullptr;
    WORD language = 0;
    if (languages && SUCCEEDED(languages->GetLanguageId(&language)) && language != 0)
        return language;
    return GetUserDefaultLCID();
}

std::u16string CDialogPaperSourceInfo::PaperText(DWORD functionId, const SReportedPaper& entry, LCID locale)
{
    // Any function other than media or paper size is treated as the source.
    const DWORD value = functionId == PaperFunction::Media       ? entry.mediaCode
                        : functionId == PaperFunction::PaperSize ? entry.sizeCode
                                                                 : entry.sourceCode;
    std::u16string name = kNoName;
    CUIProcManagerCommon* manager = UIManager();
    IUIDataManager* data = DataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    UICore::AccessorList elements;
    if (manager && resources && manager->GetFunctionElements(functionId, &elements, 0, 1)) {
        const auto element = std::find_if(elements.begin(), elements.end(),
                                          [value](const UICore::CNodeDataAccessor& e) { return e.id2 == value; });
        std::u16string loaded;
        if (element != elements.end()) {
            // The regional resource string first; an element that the model
            // names itself (no resource id) shows that name, as its lists do.
            const DWORD rscid = manager->GetRegionalRscID(*element);
            if (rscid != 0 && resources->LoadString(rscid, loaded))
                name = loaded;
            else if (resources->GetElementName(functionId, value, loaded) && !loaded.empty())
                name = loaded;
        }
    }
    // The dimensions follow the name directly and are added even when the name is still the dash.
    if (functionId == PaperFunction::PaperSize && entry.sizeCode == kUserDefinedSize)
        name += PaperDimensionText(locale, entry);
    return functionId == PaperFunction::Source ? name : kNameLead + name;
}

void CDialogPaperSourceInfo::RefreshPaperTexts()
{
    UIRes::CUSTDialogInfo* node = GetNode();
    if (node == nullptr || DataManager() == nullptr)
        return;
    const LCID locale = TextLocale();
    CUIProcPaperInfo paper(GetPackage());
    CommuUtil::CSTMStatus status;
    const CommuUtil::STMPaperInfo* info = paper.LoadPaperInfo(&status);
    // Without a stored status the controls keep the texts they already show.
    if (info == nullptr)
        return;
    for (const SReportedPaper& entry : ReportedPapers(*info)) {
        for (const auto& control : node->GetControls()) {
            // A control needs both the flag and the entry's source. Controls of a source that is
            // not reported keep their text, and if two entries name the same source the later one
            // wins.
            if ((Attribute(*control, USTAttr::Flag) & kPaperTextFlag) == 0 ||
                Attribute(*control, USTAttr::Eid) != entry.sourceCode)
                continue;
            const std::u16string text = PaperText(Attribute(*control, USTAttr::Fid), entry, locale);
            SetDlgItemTextW(GetHwnd(), static_cast<int>(Attribute(*control, USTAttr::CtrlId)), text.c_str());
        }
    }
}

int CDialogPaperSourceInfo::CollectLayoutItems(std::vector<CDialogLayoutItem>* items)
{
    CUIProcManagerCommon* manager = UIManager();
    UIRes::CUSTDialogInfo* node = GetNode();
    if (!items || !manager || !node)
        return 0;
    for (const auto& control : node->GetControls()) {
        CDialogLayoutItem item;
        item.controlId = Attribute(*control, USTAttr::CtrlId);
        // Template controls that have no window in this dialog take no part in the layout.
        if (!GetDlgItem(GetHwnd(), static_cast<int>(item.controlId)))
            continue;
        item.baseGroup = Attribute(*control, USTAttr::BaseGroup);
        // A control that is its own base group heads the group, and it alone carries the function
        // and the visibility; the others keep the item's defaults for both.
        if (item.controlId == item.baseGroup) {
            item.functionId = Attribute(*control, USTAttr::Fid);
            item.shown = manager->IsHiddenByCondition(control.get()) ? 0 : 1;
        }
        items->push_back(item);
    }
    return 1;
}

int CDialogPaperSourceInfo::BuildLayoutGroups(const std::vector<CDialogLayoutItem>* items, CDialogLayout* layout)
{
    if (!CDialogCommon::BuildLayoutGroups(items, layout))
        return 0;
    // A group that ends the dialog has no members after it, and still closes up.
    const CDialogLayoutItem& last = items->back();
    // The base may already have recorded this group; a second record would count the same row
    // twice.
    const bool recorded = std::any_of(layout->groups.begin(), layout->groups.end(),
                                      [&last](const CDialogLayoutRecord& g) { return g.baseId == last.controlId; });
    if (last.controlId != last.baseGroup || recorded)
        return 1;
    CDialogLayoutRecord record;
    record.shown = last.shown;
    record.baseId = static_cast<WORD>(last.controlId);
    record.functionId = static_cast<WORD>(last.functionId);
    // GetWindowRect gives screen coordinates, not coordinates relative to the dialog.
    GetWindowRect(GetDlgItem(GetHwnd(), static_cast<int>(last.controlId)), &record.baseRect);
    layout->groups.push_back(record);
    return 1;
}

int CDialogPaperSourceInfo::LayoutGroups(CDialogLayout* layout)
{
    // A positive result is the height the closed-up rows gave back; with nothing removed the group
    // box keeps its size.
    const int removed = CDialogCommon::LayoutGroups(layout);
    if (removed <= 0)
        return removed;
    WCHAR className[16] = {};
    for (HWND child = GetWindow(GetHwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The button type is a value in the low four bits, not a single flag, so the whole field
        // is compared with BS_GROUPBOX.
        if (GetClassNameW(child, className, 16) == 0 || !zq::WideEqualsNoCase(className, u"BUTTON") ||
            (GetWindowLongW(child, GWL_STYLE) & 0xF) != BS_GROUPBOX)
            continue;
        RECT r{};
        GetWindowRect(child, &r);
        // Only the size changes: SWP_NOMOVE makes the call ignore the zero position.
        SetWindowPos(child, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - removed,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Just the first group box among the dialog's children is shortened.
        break;
    }
    return removed;
}

} // namespace UIProc
