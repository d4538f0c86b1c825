/*
 * Connects the user preset dialog's controls through state kept in the dialog: the selection, the
 * selected ids and the edited flag. StoreValue methods turn what the user does into that state:
 * picking rows sets the selection, a typed name selects the preset so named or becomes a new one,
 * and a typed comment marks an edit. LoadValue methods then show the state again, taking texts
 * from the list's cache or the settings. The save and delete buttons judge the same state, let the
 * dialog change and store the presets, and finally refresh every control.
 */
#include "ui/pages/DialogUserPresetControls.h"

#include <array>

#include "platform/Locale.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogUserPreset.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPresetFunction = 111;
constexpr DWORD kLanguageFunction = 114;
constexpr DWORD kMessageOverwrite = 4, kMessageMaximum = 5, kMessageDelete = 6;
constexpr int kAnswerCancel = 2;
constexpr LONG kBoldWeight = 700;
constexpr int kNameFieldMax = 63;
constexpr int kLongModelNameMax = 127;
// With the terminating null these 255 characters fill the 256 of kPresetCommentStoredMax;
// kTextCapacity is larger, so WindowTextOf reads a full comment uncut.
constexpr int kCommentFieldMax = 255;
constexpr int kTextCapacity = 260;
constexpr int kFormatCapacity = 128;

// Yields null when the control sits in another kind of dialog, so callers test the result before
// using it.
CDialogUserPreset* OwnerOf(CComCtrl& control) { return dynamic_cast<CDialogUserPreset*>(control.GetDialog()); }

bool IsUserPreset(LONG selection) { return selection >= static_cast<LONG>(PresetId::FirstUser); }

// Zero is left out on purpose: it is the id of the default settings and also the selection value
// of a new name, neither of which is a model preset.
bool IsModelPreset(LONG selection) { return selection > 0 && selection < static_cast<LONG>(PresetId::Several); }

bool IsSeveralOrNone(LONG selection)
{
    return selection == static_cast<LONG>(PresetId::Several) || selection == static_cast<LONG>(PresetId::None);
}

// Text beyond 259 characters is cut, as the buffer also holds the terminating null; an empty
// window gives an empty string.
std::u16string WindowTextOf(HWND window)
{
    std::array<WCHAR, kTextCapacity> buffer{};
    GetWindowTextW(window, buffer.data(), kTextCapacity);
    return buffer.data();
}

// A failed read and an empty stored text look the same to the caller: both give an empty string.
std::u16string ReadChildText(UICore::CUICore& engine, DWORD id, SHORT child)
{
    std::array<WCHAR, kTextCapacity + 1> buffer{};
    if (engine.GetValueString(CNodeDataAccessor::Element(kPresetFunction, id), child, buffer.data(),
                              static_cast<DWORD>(buffer.size())) != S_OK)
        return {};
    return buffer.data();
}

} // namespace

int UserPresetFieldState(CDialogUserPreset* dialog, int state)
{
    if (!dialog)
        return state;
    // With a dialog present the incoming state is not consulted: the selection and the name shown
    // decide alone, so a new preset's fields open as soon as its name is valid.
    const LONG selection = dialog->GetSelection();
    if (IsSeveralOrNone(selection) || IsModelPreset(selection) ||
        CDialogUserPreset::IsNameInvalid(dialog->CurrentName()))
        return ControlState::Disabled;
    return ControlState::Normal;
}

// ---- the list of every preset ----

CIconListViewUserPreset::CIconListViewUserPreset(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                 CUIDataPackageCommon* package)
    : CIconListViewPreset(dialog, node, package, PresetListMode::AllPresets)
{
}

CDialogUserPreset* CIconListViewUserPreset::Owner() { return OwnerOf(*this); }

int CIconListViewUserPreset::OnInit()
{
    if (!CIconListViewPreset::OnInit())
        return 0;
    if (CUIProcManagerCommon* manager = GetUIProcManager()) {
        scale_ = manager->GetImageScale();
        SendMessageW(GetHwnd(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(manager->GetImageList(scale_)));
    }
    // The list starts without a selected row; LoadValue selects one later from the dialog's
    // selection.
    SelectOnly(-1);
    return 1;
}

// Asks the list view itself rather than the cache, so rows added by AddPresetItem are found too.
// The comparison is exact, including upper and lower case.
int CIconListViewUserPreset::FindItemByName(const std::u16string& name)
{
    const auto count = static_cast<int>(SendMessageW(GetHwnd(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::array<WCHAR, kTextCapacity> text{};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text.data();
        item.cchTextMax = kTextCapacity;
        SendMessageW(GetHwnd(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        if (name == text.data())
            return i;
    }
    return -1;
}

LONG CIconListViewUserPreset::FindPresetByName(const std::u16string& name)
{
    if (name.empty())
        return static_cast<LONG>(PresetId::None);
    const int index = FindItemByName(name);
    return index >= 0 ? static_cast<LONG>(GetItemParam(index)) : static_cast<LONG>(PresetId::New);
}

bool CIconListViewUserPreset::HasPresetNamed(const std::u16string& name)
{
    return !name.empty() && FindItemByName(name) >= 0;
}

// Appends a row to the list view only and leaves the cache as it is. Ids below the first user id
// are refused with 0, as is a failed insertion.
int CIconListViewUserPreset::AddPresetItem(DWORD id, const std::u16string& name)
{
    if (id < PresetId::FirstUser)
        return 0;
    // The item structure wants a writable pointer, hence the copy of the name.
    std::u16string text = name;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessageW(GetHwnd(), LVM_GETITEMCOUNT, 0, 0));
    item.pszText = text.data();
    item.lParam = static_cast<LPARAM>(id);
    return SendMessageW(GetHwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) >= 0 ? 1 : 0;
}

// The row index serves directly as the cache index, so rows and cache entries must stay in the
// same order. A row past the end of the cache gives null.
PresetCacheEntry* CIconListViewUserPreset::SelectedEntry()
{
    const int index = GetSelectedIndex();
    auto* cache = Cache();
    if (!cache || index < 0 || index >= static_cast<int>(cache->size()))
        return nullptr;
    return (*cache)[static_cast<std::size_t>(index)].get();
}

void CIconListViewUserPreset::LoadValue()
{
    CDialogUserPreset* owner = Owner();
    if (!owner)
        return CIconListViewPreset::LoadValue();
    if (!RefreshItems())
        return;
    // Several selected rows exist only in the list itself; SelectOnly would reduce them to one, so
    // they are just repainted.
    if (owner->GetSelection() == static_cast<LONG>(PresetId::Several)) {
        InvalidateRect(GetHwnd(), nullptr, TRUE);
        return;
    }
    const LONG selection = owner->GetSelection();
    const bool shows = selection != static_cast<LONG>(PresetId::New) && selection != static_cast<LONG>(PresetId::None);
    // A new name or no preset has no row to show: -1 clears the selection. The remembered row is
    // what OnNotify compares later changes with.
    remembered_ = shows ? FindItemById(static_cast<DWORD>(selection)) : -1;
    SelectOnly(remembered_);
}

// Rebuilds the dialog's selection from the selected rows: one row gives its own id, two or more
// give Several with the ids kept in SelectedIds, and none gives None. Picking rows drops the
// edited flag, so the comment field loads the stored text again.
int CIconListViewUserPreset::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserPreset* owner = Owner();
    if (!owner)
        return 1;
    std::vector<DWORD>& ids = owner->SelectedIds();
    ids.clear();
    const auto count = static_cast<int>(SendMessageW(GetHwnd(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (IsItemSelected(i))
            ids.push_back(static_cast<DWORD>(GetItemParam(i)));
    owner->SetSelection(ids.size() == 1  ? static_cast<LONG>(ids.front())
                        : ids.size() > 1 ? static_cast<LONG>(PresetId::Several)
                                         : static_cast<LONG>(PresetId::None));
    owner->SetEdited(0);
    return 1;
}

int CIconListViewUserPreset::OnNotify(NMHDR* header)
{
    CDialogUserPreset* owner = Owner();
    if (header && header->code == LVN_ITEMCHANGED && owner &&
        owner->GetSelection() == static_cast<LONG>(PresetId::Several)) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // An item index of -1 means the change applies to all rows. That, a change to the
        // remembered row, or a new state without the selected bit is committed here; other changes
        // go to the base class.
        if (change->iItem == -1 || change->iItem == remembered_ || !(change->uNewState & LVIS_SELECTED)) {
            // Deselecting within a multiple selection is stored at once.
            remembered_ = -1;
            CommitUserChange(nullptr);
            return 1;
        }
    }
    return CIconListViewPreset::OnNotify(header);
}

void CIconListViewUserPreset::ItemColors(const DRAWITEMSTRUCT& item, bool highlighted, COLORREF* text, COLORREF* back)
{
    auto* cache = Cache();
    // Hidden presets are drawn in grey; a row without a cache entry counts as visible.
    const bool hidden = cache && item.itemID < cache->size() && (*cache)[item.itemID]->hidden;
    *back = GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    *text = GetSysColor(hidden ? (highlighted ? COLOR_GRAYTEXT : COLOR_BTNSHADOW)
                               : (highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
}

// Model presets are drawn bold, user presets in the list's own font, so that
// the two kinds are told apart.
HFONT CIconListViewUserPreset::ItemFont(const DRAWITEMSTRUCT& item)
{
    if (!IsModelPreset(static_cast<LONG>(GetItemParam(static_cast<int>(item.itemID)))))
        return nullptr;
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    return resources ? resources->CreateDefaultUIFont(item.hDC, kBoldWeight, 0) : nullptr;
}

// ---- name, comment, date ----

void CUserPresetText::ShowText(const std::u16string& text)
{
    // Text that is already shown is not set again, which leaves the caret where the user is
    // typing.
    if (WindowTextOf(GetHwnd()) == text)
        return;
    // Setting an edit control's text raises the same change notification as typing. The former
    // guard value is put back instead of zero, so a guard set by a caller survives this call.
    const int guard = changeGuard_;
    changeGuard_ = 1;
    SetText(text.c_str());
    changeGuard_ = guard;
}

int CTextUserPresetName::OnInit()
{
    SetMaximumLength(kNameFieldMax);
    // EM_LIMITTEXT restricts typing only; LoadValue widens the limit when a longer model preset
    // name is shown.
    SendMessageW(GetHwnd(), EM_LIMITTEXT, kNameFieldMax, 0);
    return 1;
}

std::u16string CTextUserPresetName::GetInputText() { return WindowTextOf(GetHwnd()); }

void CTextUserPresetName::LoadValue()
{
    CDialogUserPreset* owner = OwnerOf(*this);
    // While a new name is being typed the field itself holds the only copy, so it must not be
    // overwritten.
    if (!owner || owner->GetSelection() == static_cast<LONG>(PresetId::New))
        return;
    if (IsSeveralOrNone(owner->GetSelection())) {
        ShowText(u"");
        return;
    }
    PresetCacheEntry* entry = owner->GetPresetList() ? owner->GetPresetList()->SelectedEntry() : nullptr;
    if (!entry)
        return;
    // A model preset's name may be longer than a user may type.
    const int limit = entry->name.size() > static_cast<std::size_t>(kNameFieldMax) ? kLongModelNameMax : kNameFieldMax;
    // A name of 80 characters raises the limit to 127; the next one of 63 or fewer brings it back
    // to 63.
    SetMaximumLength(limit);
    SendMessageW(GetHwnd(), EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    ShowText(entry->name);
}

// The name decides the selection. If "Draft" matches no row, the selection becomes New and counts
// as edited; once the text equals another preset's name, that preset is selected and the edited
// flag falls. A name that still matches the current selection changes nothing, so an edited
// comment stays marked.
int CTextUserPresetName::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserPreset* owner = OwnerOf(*this);
    if (!owner || !owner->GetPresetList())
        return 0;
    const std::u16string name = GetInputText();
    // LoadValue blanks the name for several presets; without this exit that empty field would be
    // stored as None and the multiple selection lost.
    if (!owner->IsEdited() && owner->GetSelection() == static_cast<LONG>(PresetId::Several) && name.empty())
        return 1;
    const LONG found = owner->GetPresetList()->FindPresetByName(name);
    if (found == PresetId::Invalid)
        return 0;
    if (found == static_cast<LONG>(PresetId::New)) {
        owner->SelectedIds().assign(1, PresetId::New);
        owner->SetSelection(static_cast<LONG>(PresetId::New));
        owner->SetEdited(1);
    } else if (found != owner->GetSelection()) {
        owner->SelectedIds().assign(1, static_cast<DWORD>(found));
        owner->SetSelection(found);
        owner->SetEdited(0);
    }
    return 1;
}

int CTextUserPresetComment::OnInit()
{
    SetMaximumLength(kCommentFieldMax);
    SendMessageW(GetHwnd(), EM_LIMITTEXT, kCommentFieldMax, 0);
    return 1;
}

std::u16string CTextUserPresetComment::GetInputText() { return WindowTextOf(GetHwnd()); }

void CTextUserPresetComment::LoadValue()
{
    CDialogUserPreset* owner = OwnerOf(*this);
    if (!owner || !owner->Engine())
        return;
    const LONG selection = owner->GetSelection();
    if (IsSeveralOrNone(selection)) {
        ShowText(u"");
        return;
    }
    // A comment typed but not yet saved lives only in the field; reloading the stored one would
    // discard it.
    if (selection == static_cast<LONG>(PresetId::New) || owner->IsEdited())
        return;
    // User presets have their comment read from the settings, model presets show the description
    // of their cache entry.
    if (IsUserPreset(selection)) {
        ShowText(ReadChildText(*owner->Engine(), static_cast<DWORD>(selection), PresetAttr::CommentChild));
        return;
    }
    PresetCacheEntry* entry = owner->GetPresetList() ? owner->GetPresetList()->SelectedEntry() : nullptr;
    ShowText(entry ? entry->description : std::u16string());
}

// Only marks the edit; the text stays in the field until the preset is saved.
int CTextUserPresetComment::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    if (CDialogUserPreset* owner = OwnerOf(*this))
        owner->SetEdited(1);
    return 1;
}

int CTextUserPresetComment::AdjustState(int state) { return UserPresetFieldState(OwnerOf(*this), state); }

void CTextUserPresetDate::LoadValue()
{
    CDialogUserPreset* owner = OwnerOf(*this);
    if (!owner || !owner->Engine())
        return;
    const LONG selection = owner->GetSelection();
    const std::u16string stored =
        IsUserPreset(selection)
            ? ReadChildText(*owner->Engine(), static_cast<DWORD>(selection), PresetAttr::DateChild).substr(0, 32)
            : std::u16string();
    if (stored.empty()) {
        ShowText(u"");
        return;
    }
    SYSTEMTIME time{};
    // A stored date that cannot be parsed leaves the field's present text in place.
    if (!CDialogUserPreset::ParsePresetDate(stored, &time))
        return;
    // The UI language's value is the locale the date is shown in; the
    // automatic language follows the user's own.
    LCID locale = owner->Engine()->HasFunction(kLanguageFunction) && GetDataManager()
                      ? static_cast<LCID>(GetDataManager()->GetItemValue(kLanguageFunction, 0))
                      : GetUserDefaultLCID();
    if (locale == kAutomaticLanguage)
        locale = GetUserDefaultLCID();
    std::array<WCHAR, kFormatCapacity> day{};
    std::array<WCHAR, kFormatCapacity> clock{};
    // A buffer size of zero asks for the length needed, terminating null included. The second
    // calls must return the same lengths, otherwise nothing is shown.
    const int dayLength = GetDateFormatW(locale, LOCALE_NOUSEROVERRIDE | DATE_SHORTDATE, &time, nullptr, nullptr, 0);
    const int clockLength = GetTimeFormatW(locale, LOCALE_NOUSEROVERRIDE, &time, nullptr, nullptr, 0);
    if (dayLength <= 0 || clockLength <= 0 || dayLength > kFormatCapacity || clockLength > kFormatCapacity ||
        GetDateFormatW(locale, LOCALE_NOUSEROVERRIDE | DATE_SHORTDATE, &time, nullptr, day.data(), dayLength) !=
            dayLength ||
        GetTimeFormatW(locale, LOCALE_NOUSEROVERRIDE, &time, nullptr, clock.data(), clockLength) != clockLength)
        return;
    ShowText(std::u16string(day.data()) + u" " + clock.data());
}

// ---- save and delete ----

int CButtonSaveUserPreset::AdjustState(int state)
{
    auto* owner = OwnerOf(*this);
    if (!owner || !owner->GetPresetList())
        return ControlState::Disabled;
    const LONG selection = owner->GetSelection();
    if (IsSeveralOrNone(selection) || (IsModelPreset(selection) && !owner->IsEdited()))
        return ControlState::Disabled;
    // An unedited user preset may be saved again without a name check, which lets the current
    // settings replace those it holds.
    if (IsUserPreset(selection) && !owner->IsEdited())
        return ControlState::Normal;
    // From here on the preset is new or edited, so the name shown must be valid.
    if (CDialogUserPreset::IsNameInvalid(owner->CurrentName()))
        return ControlState::Disabled;
    // A new name must be new: the default settings' name is no new preset.
    if (selection == static_cast<LONG>(PresetId::New) && owner->GetPresetList()->HasPresetNamed(owner->CurrentName()))
        return ControlState::Disabled;
    return state;
}

int CButtonSaveUserPreset::OnClick()
{
    auto* owner = OwnerOf(*this);
    if (!owner || !GetPackage() || !owner->Engine())
        return 0;
    const LONG selection = owner->GetSelection();
    if (IsSeveralOrNone(selection))
        return 0;
    // A new preset is refused at the maximum: with 100 allowed and 100 present the message appears
    // and nothing is added. The limit does not concern overwriting, which adds no preset.
    if (selection == static_cast<LONG>(PresetId::New)) {
        if (owner->GetUserPresetCount() >= owner->GetMaximum()) {
            std::string maximum = std::to_string(owner->GetMaximum());
            // The number consists of ASCII digits, so widening it character by character gives
            // correct UTF-16.
            ShowFunctionMessage(kMessageMaximum, {std::u16string(maximum.begin(), maximum.end())});
            return 1;
        }
        if (!owner->AddUserPreset() || !owner->SaveUserPresets())
            return 0;
    } else if (owner->IsEdited() || IsUserPreset(selection)) {
        if (ShowFunctionMessage(kMessageOverwrite, {}) == kAnswerCancel)
            return 1;
        // Each step runs only if the one before succeeded. A failure returns before the edited
        // flag is cleared, so the user's changes still count as unsaved.
        if (!owner->OverwriteUserPreset() || !owner->SaveUserPresets() || !owner->RecaptureUserPreset())
            return 0;
        owner->SetLastShown(PresetId::Invalid);
    }
    owner->SetEdited(0);
    return owner->RefreshControls(nullptr);
}

int CButtonDeleteUserPreset::AdjustState(int state)
{
    auto* owner = OwnerOf(*this);
    if (!owner || !owner->GetPresetList() || !GetUIProcManager())
        return ControlState::Disabled;
    const LONG selection = owner->GetSelection();
    if (selection == static_cast<LONG>(PresetId::New) || selection == static_cast<LONG>(PresetId::None) ||
        IsModelPreset(selection))
        return ControlState::Disabled;
    // One model preset or the default settings among the selected rows disables the button for the
    // whole selection.
    if (selection == static_cast<LONG>(PresetId::Several))
        for (DWORD id : owner->SelectedIds())
            if (id < PresetId::FirstUser)
                return ControlState::Disabled;
    return state;
}

int CButtonDeleteUserPreset::OnClick()
{
    auto* owner = OwnerOf(*this);
    const LONG selection = owner ? owner->GetSelection() : static_cast<LONG>(PresetId::None);
    if (selection == static_cast<LONG>(PresetId::None) || selection == static_cast<LONG>(PresetId::New))
        return 0;
    if (!GetPackage() || !owner->Engine())
        return 0;
    if (ShowFunctionMessage(kMessageDelete, {}) == kAnswerCancel)
        return 1;
    if (!owner->DeleteUserPresets() || !owner->SaveUserPresets())
        return 0;
    owner->SetEdited(0);
    // The deleted ids no longer name a preset, so the selection is reset before the refresh; the
    // controls then load as empty.
    owner->SetSelection(static_cast<LONG>(PresetId::None));
    return owner->RefreshControls(nullptr);
}

} // namespace UIProc
