/*
 * Fills a combo with the languages the manager lists and applies the user's choice at OK.
 * Initialising sets the font, adds the entries, then selects the one nearest to the current
 * setting. The ids of the added entries are kept in entries_, on which that selection works. At OK
 * the chosen id comes back from the item data, and DecideChange settles whether to switch the
 * language and whether function 114 is written as well.
 */
#include "ui/dialogs/LanguageCombo.h"

#include <algorithm>
#include <array>
#include <string>

#include "formats/LMWInterface.h"
#include "platform/Locale.h"
#include "platform/WideFormat.h"
#include "platform/gdi/WinGdi.h"
#include "services/ZQMLManager.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

// Includes the terminating null. GetLocaleInfoW fails for a longer name, and FillLanguages then
// leaves that language out.
constexpr int kLanguageNameChars = 80;
constexpr LONG kFontWeight = 400;
// The low ten bits of a Windows language id are the primary language: 0x0809 and 0x0409 both give
// 0x09.
constexpr WORD kPrimaryLanguageMask = 0x03FF;
constexpr WCHAR kLeftToRightMark = 0x200E;
constexpr WCHAR kRightToLeftMark = 0x200F;

// Languages the module may offer without an entry of their own, and the
// entry shown for them instead.
struct SLanguageFallback {
    WORD language;
    WORD target;
};
// clang-format off
constexpr SLanguageFallback kFallbacks[] = {
    {0x0C04, 0x0404}, {0x1404, 0x0404}, {0x1004, 0x0804},
    {0x0C1A, 0x081A}, {0x101A, 0x041A}, {0x141A, 0x081A}, {0x181A, 0x081A}, {0x1C1A, 0x081A},
    {0x201A, 0x081A}, {0x241A, 0x081A}, {0x281A, 0x081A}, {0x2C1A, 0x081A}, {0x301A, 0x081A},
};
// clang-format on

// The ids of the combo's font and of the automatic entry's text.
struct SLanguageComboIds {
    WORD fontSize = 0;
    WORD fontFace = 0;
    WORD automaticText = 0;
};

SLanguageComboIds ComboIds(CUIProcManagerCommon& manager)
{
    std::array<WORD, 3> ids{};
    manager.GetLanguageComboIds(ids);
    return {ids[0], ids[1], ids[2]};
}

int IndexOf(std::span<const WORD> entries, WORD language)
{
    const auto it = std::find(entries.begin(), entries.end(), language);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

bool LocaleText(WORD language, LCTYPE type, WCHAR (&text)[kLanguageNameChars])
{
    return GetLocaleInfoW(MAKELCID(language, 0), type, text, kLanguageNameChars) > 0;
}

} // namespace

// Returns 0 when there is no row for the language; no row has 0 as its target, so the two cases
// cannot be confused.
WORD LanguageFallback(WORD language)
{
    for (const SLanguageFallback& row : kFallbacks) {
        if (row.language == language)
            return row.target;
    }
    return 0;
}

int ChooseLanguageEntry(std::span<const WORD> entries, WORD language)
{
    if (const int own = IndexOf(entries, language); own >= 0)
        return own;
    // A language with a row here never reaches the search below: 0x1404 gives the index of 0x0404,
    // or entry 0 when 0x0404 is not listed.
    if (const WORD target = LanguageFallback(language); target != 0)
        return std::max(IndexOf(entries, target), 0);
    // The primary bits are equal among the candidates, so comparing whole ids compares
    // sublanguages. With entries 0x0809, 0x0409 and language 0x0C09, index 0 is taken first and
    // index 1 replaces it, because 0x0409 is lower.
    int best = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const WORD entry = entries[static_cast<std::size_t>(i)];
        if (entry == kAutomaticLanguage || (entry & kPrimaryLanguageMask) != (language & kPrimaryLanguageMask))
            continue;
        if (best < 0 || entry < entries[static_cast<std::size_t>(best)])
            best = i;
    }
    return std::max(best, 0);
}

CLanguageCombo::~CLanguageCombo()
{
    if (font_)
        DeleteObject(font_);
}

// The combo owns this font and deletes it before making another and in its destructor. OnInit
// calls this first; OnNotify tries again at drop-down while there is no font.
void CLanguageCombo::MakeFont()
{
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!resources || !GetUIProcManager())
        return;
    if (font_) {
        DeleteObject(font_);
        font_ = nullptr;
    }
    const SLanguageComboIds ids = ComboIds(*GetUIProcManager());
    HDC dc = GetDC(GetHwnd());
    font_ = resources->CreateUIFont(dc, ids.fontSize, ids.fontFace, kFontWeight, 0);
    ReleaseDC(GetHwnd(), dc);
    if (font_)
        SendMessageW(GetHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

// A language is recorded in entries_ only once the combo has taken its string, so skipped ones
// leave no gap. OnInit uses an index into entries_ as the combo's selection, which needs the
// strings to stand in the order they were added.
void CLanguageCombo::FillLanguages(const std::vector<WORD>& languages)
{
    IUIResource* resources = GetDataManager()->GetUIResource();
    const SLanguageComboIds ids = ComboIds(*GetUIProcManager());
    const bool rtlReading = GetDialog() &&
                            (GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
    ResetContent();
    entries_.clear();
    for (WORD language : languages) {
        std::u16string text;
        if (language == kAutomaticLanguage) {
            resources->LoadString(ids.automaticText, text);
        } else {
            WCHAR native[kLanguageNameChars] = {};
            WCHAR english[kLanguageNameChars] = {};
            if (!LocaleText(language, LOCALE_SNATIVELANGNAME, native) ||
                !LocaleText(language, LOCALE_SENGLANGUAGE, english))
                continue;
            // The invisible direction marks keep the brackets and the English name in place when
            // the dialog reads right to left.
            text = rtlReading ? zq::FormatWide(u"%s%c (%c%s%c)%c", native, kLeftToRightMark, kRightToLeftMark, english,
                                               kLeftToRightMark, kRightToLeftMark)
                              : zq::FormatWide(u"%s (%s)", native, english);
        }
        const int index = AddString(text.c_str());
        if (index < 0)
            continue;
        // OnOK reads the language id back from here.
        SetItemData(index, language);
        entries_.push_back(language);
    }
}

// Returns 0 when the data manager, the UI manager or the resources are missing. The entries must
// be filled before the selection is made, since ChooseLanguageEntry searches entries_.
int CLanguageCombo::OnInit()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!data || !manager || !data->GetUIResource())
        return 0;
    MakeFont();
    DWORD buddy = 0;
    if (GetNode() && GetDialog() && GetNode()->GetAttribute(UIRes::USTAttr::BuddyCtrlId, &buddy))
        buddy_ = GetDlgItem(GetDialog()->GetHwnd(), static_cast<int>(buddy));
    std::vector<WORD> languages;
    manager->GetLanguageList(languages);
    FillLanguages(languages);
    const WORD current = manager->IsAutomaticLanguage()
                             ? kAutomaticLanguage
                             : static_cast<WORD>(data->GetItemValue(UIItem::LanguageChoice, 0));
    if (!entries_.empty())
        SetCurSel(ChooseLanguageEntry(entries_, current));
    return 1;
}

// Only the opening of the list matters: the drop width is then measured with the combo's own font,
// or left to AdjustDropWidth when no font can be made.
int CLanguageCombo::OnNotify(UINT code)
{
    if (LOWORD(code) != CBN_DROPDOWN)
        return 1;
    if (!font_)
        MakeFont();
    if (!font_) {
        AdjustDropWidth();
        return 1;
    }
    HDC dc = GetDC(GetHwnd());
    MeasureDropWidth(dc, font_);
    ReleaseDC(GetHwnd(), dc);
    return 1;
}

int CLanguageCombo::AdjustState(int state)
{
    if (state == ControlState::Hidden)
        return state;
    std::vector<WORD> languages;
    if (GetUIProcManager())
        GetUIProcManager()->GetLanguageList(languages);
    // Also covers a missing manager, which leaves the list empty; past this point the manager
    // exists.
    if (languages.empty())
        return ControlState::Hidden;
    if (GetUIProcManager()->IsItem118Three())
        return ControlState::Disabled;
    return state;
}

// The buddy window named in the control's node is a window of its own, so Show and Enable pass
// each change on to it.
int CLanguageCombo::Show(int command)
{
    const int result = CCombo::Show(command);
    if (buddy_)
        ShowWindow(buddy_, command);
    return result;
}

int CLanguageCombo::Enable(BOOL enable)
{
    const int result = CCombo::Enable(enable);
    if (buddy_)
        EnableWindow(buddy_, enable);
    return result;
}

// With an automatic entry, the return value and the change flag answer different questions. Stored
// automatic and showing 0x0409: choosing 0x0409 returns 1 with change false, so the module
// switches but function 114 is not written; choosing 0x0411 sets change and the value 0x0411.
int CLanguageCombo::DecideChange(WORD chosen, WORD* value, bool* change)
{
    ZQLMW::CZQMLManager* languages = GetDataManager()->GetMLManager();
    WORD current = 0;
    if (FAILED(languages->GetLanguageId(&current)))
        return -1;
    *value = chosen;
    if (!languages->HasAutoLanguage()) {
        *change = chosen != current;
        return *change ? 1 : 0;
    }
    const DWORD selector = ZQLMW::kLMWSelectChoice;
    WORD stored = 0;
    DWORD size = sizeof(stored);
    if (FAILED(languages->GetInformation(ZQLMW::kLMWInfoLanguage, &selector, sizeof(selector), &stored, &size))) {
        *change = true;
        *value = current;
        return 1;
    }
    if (chosen == stored)
        return 0;
    // Leaving the automatic entry for the language it already shows keeps
    // function 114 as it is; choosing the automatic entry never changes it.
    *change = stored != kAutomaticLanguage ? chosen != kAutomaticLanguage : chosen != current;
    return 1;
}

// Returns 0 only when the module cannot tell its language; having nothing to do counts as success.
// The module is switched first, because function 114 is written only if that succeeded. The
// automatic flag is set either way.
int CLanguageCombo::OnOK()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    const int selected = GetCurSel();
    if (!data || !manager || !data->GetMLManager() || selected < 0)
        return 1;
    const auto chosen = static_cast<WORD>(GetItemData(selected));
    WORD value = 0;
    bool change = false;
    const int decision = DecideChange(chosen, &value, &change);
    if (decision < 0)
        return 0;
    if (decision == 0)
        return 1;
    // The module keeps the user's choice for the sheets opened later.
    const HRESULT changed = data->GetMLManager()->SwitchLanguage(chosen);
    manager->SetAutomaticLanguage(chosen == kAutomaticLanguage ? 1 : 0);
    if (SUCCEEDED(changed) && change && data->GetUICore())
        data->GetUICore()->SetIntValue(UIItem::LanguageChoice, value, nullptr, 0);
    return 1;
}

} // namespace UIProc
