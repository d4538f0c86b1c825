/*
 * Gives the stamp dialog's controls their special loading, storing and enabling on top of the
 * shared stamp control classes. The controls find the owning dialog by a cast and work through its
 * function table, so a missing dialog has to be handled wherever it is used. The style list and
 * the browse button write to the engine as soon as the user acts and then refresh the dialog's
 * controls. The OK button checks the stamp, saves a user stamp and only then hands over to the
 * base button.
 */
#include "ui/dialogs/StampDialogControls.h"

#include <algorithm>
#include <vector>

#include "platform/ui/CommDlg.h"
#include "stamp/StampManager.h"
#include "stamp/StampWrapper.h"
#include "ui/dialogs/StampSettingsStore.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// A style candidate, and whether the tile styles draw it.
struct SStyleCandidate {
    DWORD fid;
    bool tileStyles;
};

// clang-format off
constexpr SStyleCandidate kStyleCandidates[] = {
    {52, true}, {53, true}, {54, true}, {55, false}, {56, false}, {419, true}, {420, true}, {421, true},
};
// clang-format on

constexpr DWORD kNameChars = 256;
constexpr int kUserStampKind = 3;
constexpr char16_t kDefaultFilter[] = u"BMP Files(*.bmp)\0*.bmp\0DIB Files(*.dib)\0*.dib\0All Files(*.*)\0*.*\0";
// The array size counts the literal's closing null too, so the filter built from it ends in two
// nulls, by which the file dialog finds its end.
constexpr std::size_t kDefaultFilterChars = sizeof(kDefaultFilter) / sizeof(kDefaultFilter[0]);
constexpr char16_t kDefaultExtension[] = u"bmp";

// No resources, id 0 and a failed load all give an empty string, which the callers take as the cue
// for their fallback.
std::u16string UIString(IUIResource* resources, UINT id)
{
    WCHAR buffer[kNameChars] = {};
    if (!resources || id == 0 || !resources->GetString(id, buffer, kNameChars))
        return {};
    return buffer;
}

// A resource filter separates its strings with '|'; the dialog wants them
// ended by nulls, with an empty string at the end.
std::u16string FilterFromResource(const std::u16string& text)
{
    std::u16string filter = text;
    std::replace(filter.begin(), filter.end(), u'|', u'\0');
    // Either way the list ends in two nulls: "a|*.a|" already ends in one after the replacement
    // and gets one more below, while "a|*.a" gets both.
    if (filter.empty() || filter.back() != u'\0')
        filter.push_back(u'\0');
    filter.push_back(u'\0');
    return filter;
}

bool StampIsAdminLocked(CDialogStamp& dialog, DWORD id)
{
    // The new-stamp id is never treated as locked, whatever the choice function would say about
    // it.
    return id != StampId::NewStamp && dialog.ElementIsAdminLocked(dialog.Functions().choice, id);
}

} // namespace

void CStampTypeRadio::LoadValue()
{
    CDialogStamp* dialog = StampDialog();
    if (dialog && dialog->StampType() == StampType::BuiltInText && GetElementID() == StampType::Text) {
        CheckDlgButton(GetParent(GetHwnd()), static_cast<int>(GetCtrlID()), BST_CHECKED);
        return;
    }
    CStampRadio::LoadValue();
}

int CStampTypeRadio::IsValueChanged()
{
    CDialogStamp* dialog = StampDialog();
    // Must be the same condition as in LoadValue: the radio is then checked for a type that is not
    // its own element, and that mismatch is not a change by the user.
    if (dialog && dialog->StampType() == StampType::BuiltInText && GetElementID() == StampType::Text)
        return 0;
    return CStampRadio::IsValueChanged();
}

int CStampTypeRadio::AdjustState(int state)
{
    // The base result is only ever tightened here: a hidden state stays, and mode 1 of a user
    // stamp dialog or an administrator lock on the current stamp turns the rest to disabled.
    const int own = CStampRadio::AdjustState(state);
    CDialogStamp* dialog = StampDialog();
    if (!dialog || own == ControlState::Hidden)
        return own;
    if (dialog->IsUserStampDialog() && dialog->GetMode() == 1)
        return ControlState::Disabled;
    return StampIsAdminLocked(*dialog, dialog->GetCurrentStampId()) ? ControlState::Disabled : own;
}

int CStampTypeRadio::OnInit()
{
    // Comes first so that the base OnInit runs on an initialised dialog.
    if (CDialogStamp* dialog = StampDialog())
        dialog->EnsureInitialized();
    return CStampRadio::OnInit();
}

int CStampTypeRadio::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    // The dialog is told before the base class stores, so it hears of the attempt even when the
    // store then fails.
    if (CDialogStamp* dialog = StampDialog())
        dialog->OnStampTypeStored();
    return CStampRadio::StoreValue(mode, messages, optionA, optionB, extra);
}

int CStampPositionCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    CDialogStamp* dialog = StampDialog();
    const DWORD element = GetStoreValue();
    const bool tile = std::find(std::begin(kTilePositions), std::end(kTilePositions), element) !=
                      std::end(kTilePositions);
    // The type is written before the position, and its result is ignored, so the position is
    // stored in either case. A built-in text stamp keeps its type, being text already.
    if (dialog && tile && dialog->StampType() != StampType::BuiltInText)
        StoreStampValue(GetDataManager(), dialog->Functions().type, StampType::Text, mode, messages, optionA, optionB);
    return CStampCombo::StoreValue(mode, messages, optionA, optionB, extra);
}

void CStampStyleList::LoadValue()
{
    CDialogStamp* dialog = StampDialog();
    IUIDataManager* data = GetDataManager();
    if (!dialog || !data)
        return;
    Stamp::CStampManager* stamps = GetStampManager();
    const bool style23 = stamps && stamps->IsTextStyle2Or3();
    const auto& styles = dialog->Functions().styles;
    // Each load fills the list from scratch; without the reset a second load would double the
    // rows.
    SendMessageW(GetHwnd(), LB_RESETCONTENT, 0, 0);
    for (const SStyleCandidate& candidate : kStyleCandidates) {
        if (style23 && !candidate.tileStyles)
            continue;
        const auto at = std::find(styles.begin(), styles.end(), candidate.fid);
        if (candidate.fid == 0 || at == styles.end())
            continue;
        // The place in the slot's style table also picks the name: a function at place 2 takes the
        // string FirstStyleName + 2, so the table and the name ids must keep the same order.
        const auto position = static_cast<std::size_t>(at - styles.begin());
        std::u16string name = UIString(data->GetUIResource(),
                                       dialog->DialogIdOf(StampDialogId::FirstStyleName + position));
        if (name.empty() && data->GetUIResource())
            data->GetUIResource()->GetFunctionName(candidate.fid, name);
        const auto index = SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // The list box reports failure as a negative index, and then there is no row to attach the
        // function id to.
        if (index < 0)
            continue;
        // The row carries its function id as item data for OnSelChange to read back. The index
        // comes from the list box because a sorted one may insert a row anywhere.
        SetItemData(static_cast<int>(index), candidate.fid);
        SetSel(static_cast<int>(index), data->GetItemValue(candidate.fid, 0) == 1);
    }
}

// The switches are stored here at once, which is why IsValueChanged answers 0 for this list.
int CStampStyleList::OnSelChange()
{
    UICore::CUICore* engine = Engine();
    IUIDataManager* data = GetDataManager();
    CDialogStamp* dialog = StampDialog();
    if (!engine || !data || !dialog)
        return 0;
    bool written = false;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const DWORD fid = GetItemData(i);
        const DWORD selected = GetSel(i) > 0 ? 1 : 0;
        // Only rows that differ from the stored value are written, so a click that changes one row
        // writes one function, and a click that changes none causes no refresh.
        if (data->GetItemValue(fid, 0) == selected)
            continue;
        if (engine->SetCurrentElement(fid, selected, nullptr, 0, 0, 0, 1, nullptr, 0, 0) >= 0)
            written = true;
    }
    if (written)
        dialog->RefreshControls(nullptr);
    return 1;
}

int CStampBrowseButton::AdjustState(int state)
{
    const int own = CStampCtrl::AdjustState(state);
    CDialogStamp* dialog = StampDialog();
    if (!dialog || own == ControlState::Hidden)
        return own;
    return dialog->StampType() == StampType::Picture ? own : ControlState::Disabled;
}

int CStampBrowseButton::OnClick()
{
    CDialogStamp* dialog = StampDialog();
    UICore::CUICore* engine = Engine();
    IUIDataManager* data = GetDataManager();
    // Without a path function there is nowhere to store the choice, so the file dialog is not even
    // opened.
    if (!dialog || !engine || !data || dialog->Functions().path == 0)
        return 0;
    const std::u16string resourceFilter = UIString(data->GetUIResource(),
                                                   dialog->DialogIdOf(StampDialogId::FileFilter));
    const std::u16string filter = resourceFilter.empty() ? std::u16string(kDefaultFilter, kDefaultFilterChars)
                                                         : FilterFromResource(resourceFilter);
    const std::u16string title = UIString(data->GetUIResource(), dialog->DialogIdOf(StampDialogId::FileTitle));
    WCHAR file[kStampPathMax] = {};
    // The structure holds raw pointers into filter, title and file, so these must be named locals
    // that live until GetOpenFileNameW returns.
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = dialog->GetHwnd();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kStampPathMax;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = kDefaultExtension;
    // Cancelling and a failure both give zero, and the stored path stays as it was.
    if (!GetOpenFileNameW(&ofn))
        return 0;
    const std::u16string chosen(file);
    // Checked before it is stored, so a refused picture leaves the old path in place.
    if (!dialog->CheckStampEntry(this, StampEntryCheck::Path, &chosen, true, nullptr))
        return 0;
    // The length passed on counts the terminating null.
    if (engine->SetStringValue(dialog->Functions().path, chosen.c_str(), static_cast<DWORD>(chosen.size() + 1), nullptr,
                               0) < 0)
        return 0;
    dialog->MarkModified();
    dialog->RefreshControls(nullptr);
    return 1;
}

int CStampOKButton::OnInit()
{
    if (auto* dialog = dynamic_cast<CDialogStamp*>(GetDialog()))
        dialog->CheckStampEntry(this, StampEntryCheck::Stamp, nullptr, true, nullptr);
    return COKButton::OnInit();
}

int CStampOKButton::OnClick()
{
    auto* dialog = dynamic_cast<CDialogStamp*>(GetDialog());
    if (!dialog || !dialog->CheckStampEntry(this, StampEntryCheck::Stamp, nullptr, true, nullptr))
        return 0;
    // A user stamp keeps what was edited here, and so do the presets using it.
    const DWORD stamp = dialog->CurrentElement(dialog->Functions().choice);
    // A stamp of any other kind skips both writes and goes straight to the base click.
    if (Stamp::GetStampKind(static_cast<LONG>(stamp)) == kUserStampKind) {
        SStampRecordFlags flags;
        flags.adminData = dialog->RecordsAdministratorData();
        StoreStampSettings(dialog->Engine(), UICore::CNodeDataAccessor::Element(dialog->Functions().choice, stamp),
                           dialog->Functions(), flags);
        UpdatePresetsUsingStamp(dialog->Engine(), stamp, dialog->Functions());
    }
    return COKButton::OnClick();
}

} // namespace UIProc
