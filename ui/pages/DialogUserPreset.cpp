/*
 * Runs the dialog that adds, overwrites, recaptures, deletes and stores user presets. OnInitDialog
 * has to succeed first: it fetches the engine, opens an edit level and finds the list and text
 * controls that the other methods work through. Adding, overwriting and recapturing all go through
 * WritePreset, which copies the typed texts, the date and the current settings into an engine
 * element; SaveUserPresets then has the engine store the user data. The current selection and the
 * list of selected ids steer these operations and are updated by them, so that they follow a new,
 * deleted or renumbered preset. OnDestroy undoes and closes the edit level.
 */
#include "ui/pages/DialogUserPreset.h"

#include <algorithm>
#include <array>

#include "platform/LastError.h"
#include "platform/Time.h"
#include "platform/WinError.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinUser.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogUserPresetControls.h"
#include "ui/pages/ListViewUserPresetIcon.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPresetFunction = 111;
constexpr int kDateFields = 8;

// Widening char by char is enough here, since std::to_string gives nothing but ASCII digits and a
// minus sign.
std::u16string Decimal(int value)
{
    std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

} // namespace

CDialogUserPreset::CDialogUserPreset(WORD dialogId, CUIDataPackageCommon* package) : CDialogCommon(dialogId, package) {}

int CDialogUserPreset::OnInitDialog()
{
    IUIDataManager* data = DataManager();
    CUIProcManagerCommon* manager = UIManager();
    if (!GetPackage() || !data)
        return 0;
    engine_ = data->GetUICore();
    if (!engine_ || !data->GetFilePathManager() || !manager)
        return 0;
    DataMgr::ILogPrinterSummary* log = data->GetLogPrinter();
    if (!log)
        return 0;
    noIcons_ = (log->GetUIFlags() & kNoPresetIconsFlag) != 0;
    presetLevel_ = GetEditLevel() + 1;
    // The level is opened before the controls are checked, so a return of 0 further down can leave
    // it open; levelOpen_ records that, and OnDestroy closes it.
    levelOpen_ = manager->BeginEditLevel(presetLevel_, 0) != 0;
    // The later control of a kind wins, as the dialog's controls are walked in order.
    for (const auto& entry : Controls()) {
        CComCtrl* control = entry.second.get();
        if (auto* list = dynamic_cast<CIconListViewUserPreset*>(control))
            list_ = list;
        else if (auto* name = dynamic_cast<CTextUserPresetName*>(control))
            name_ = name;
        else if (auto* comment = dynamic_cast<CTextUserPresetComment*>(control))
            comment_ = comment;
        else if (auto* date = dynamic_cast<CTextUserPresetDate*>(control))
            date_ = date;
        else if (auto* icons = dynamic_cast<CListViewUserPresetIcon*>(control); icons && !noIcons_)
            icons_ = icons;
    }
    // The icon chooser is not required here: icons_ stays unset when the printer's flags rule out
    // preset icons, and its users test it for null.
    if (!list_ || !name_ || !comment_ || !date_)
        return 0;
    LONG maxEntry = 0;
    // When the engine has no such attribute, maximum_ keeps the value it had before.
    if (engine_->GetAttribute(CNodeDataAccessor::Function(kPresetFunction), PresetAttr::MaxEntry, &maxEntry) == S_OK)
        maximum_ = static_cast<DWORD>(maxEntry);
    // Counted in the engine, hidden presets included: the preset cache may
    // not know every user preset before the list's first refresh.
    std::vector<UICore::CCoreBaseInfo*> elements;
    engine_->GetElementNodes(kPresetFunction, &elements);
    userPresetCount_ = 0;
    for (UICore::CCoreBaseInfo* element : elements) {
        LONG eid = 0;
        if (element && element->GetAttribute(UICore::kSelfKind, UICore::NodeAttr::Eid, &eid) &&
            engine_->IsUserDefinedElement(CNodeDataAccessor::Element(kPresetFunction, static_cast<DWORD>(eid))))
            ++userPresetCount_;
    }
    selectedIds_.clear();
    return 1;
}

// Runs the common refresh, then updates the icon chooser and the comment a second time, so that
// they are drawn after the other controls have settled. While the refresh lock is held the second
// pass is left out, and a control listed in skip is left alone in it too.
int CDialogUserPreset::RefreshControls(const ControlIdSet* skip)
{
    const int result = CDialogCommon::RefreshControls(skip);
    if (GetRefreshLock())
        return result;
    for (CComCtrl* follower : {static_cast<CComCtrl*>(icons_), static_cast<CComCtrl*>(comment_)}) {
        if (follower && !(skip && skip->count(follower->GetCtrlID())))
            follower->Update();
    }
    return result;
}

// Undo has to come before End, while the level still exists. Clearing levelOpen_ makes a second
// call harmless to the levels.
int CDialogUserPreset::OnDestroy()
{
    CUIProcManagerCommon* manager = UIManager();
    if (manager && levelOpen_) {
        manager->UndoEditLevel(presetLevel_);
        manager->EndEditLevel(presetLevel_);
        levelOpen_ = false;
    }
    return 1;
}

// Stricter than HasUsableNameLength: a name of three spaces has a usable length but is invalid
// here, because it holds nothing besides blanks and tabs.
bool CDialogUserPreset::IsNameInvalid(const std::u16string& name)
{
    if (name.empty() || name.size() > static_cast<std::size_t>(kPresetNameMaxChars))
        return true;
    return name.find_first_not_of(u" \t") == std::u16string::npos;
}

bool CDialogUserPreset::HasUsableNameLength(const std::u16string& name)
{
    return !name.empty() && name.size() <= static_cast<std::size_t>(kPresetNameMaxChars);
}

// Joins the eight SYSTEMTIME fields with slashes, unpadded and with the day of the week in third
// place: Friday 17 May 2024, 09:30 gives 2024/5/5/17/9/30/0/0. ParsePresetDate reads the same
// order, so the two must change together.
std::u16string CDialogUserPreset::FormatPresetDate(const SYSTEMTIME& t)
{
    const int fields[] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
    std::u16string text;
    for (int field : fields)
        text += (text.empty() ? u"" : u"/") + Decimal(field);
    return text;
}

// Splits at the slashes and accepts exactly eight numbers from 0 to 65535, the range of a WORD;
// whether they form a real date is not checked. The output is written only after every field has
// passed, so a failure leaves it untouched.
bool CDialogUserPreset::ParsePresetDate(const std::u16string& text, SYSTEMTIME* time)
{
    std::vector<long> fields;
    std::size_t start = 0;
    // The comparison includes the end of the text, so a trailing slash yields one more, empty
    // field and the text is refused; an empty text fails the same way.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(u'/', start), text.size());
        std::string field(text.begin() + static_cast<std::ptrdiff_t>(start),
                          text.begin() + static_cast<std::ptrdiff_t>(end));
        // A field may also be hexadecimal: 0x7E8 is read as 2024. A bare 0x is too short for this
        // and fails as a decimal, since strtol stops at the x.
        const bool hex = field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
        char* rest = nullptr;
        const long value = std::strtol(hex ? field.c_str() + 2 : field.c_str(), &rest, hex ? 16 : 10);
        if (field.empty() || !rest || *rest != '\0' || value < 0 || value > 0xFFFF)
            return false;
        fields.push_back(value);
        start = end + 1;
    }
    if (fields.size() != kDateFields || !time)
        return false;
    WORD* out[] = {&time->wYear, &time->wMonth,  &time->wDayOfWeek, &time->wDay,
                   &time->wHour, &time->wMinute, &time->wSecond,    &time->wMilliseconds};
    for (int i = 0; i < kDateFields; ++i)
        *out[i] = static_cast<WORD>(fields[static_cast<std::size_t>(i)]);
    return true;
}

// Counts up from the first user id and stops at the first one no user preset holds, so gaps left
// by deletions are filled: with the first and third ids taken, the second is returned.
DWORD CDialogUserPreset::FindFreePresetId()
{
    DWORD candidate = PresetId::FirstUser;
    while (engine_ && engine_->FindElementNode(kPresetFunction, candidate) &&
           engine_->IsUserDefinedElement(CNodeDataAccessor::Element(kPresetFunction, candidate)))
        ++candidate;
    return candidate;
}

std::u16string CDialogUserPreset::CurrentName() { return name_ ? name_->GetInputText() : std::u16string(); }

// Writes the name, icon, comment, date and current settings in that order and stops at the first
// failure. What was written before it stays in the element, so a caller that has just created the
// element must remove it again.
bool CDialogUserPreset::WritePreset(const CNodeDataAccessor& element)
{
    const std::u16string name = CurrentName().substr(0, kPresetNameStoredMax);
    // One character less than the stored maximum, which leaves room for the terminator counted in
    // the length passed below.
    const std::u16string comment = comment_ ? comment_->GetInputText().substr(0, kPresetCommentStoredMax - 1) : u"";
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::u16string date = FormatPresetDate(now);
    const DWORD nameMax = kPresetNameStoredMax;
    const DWORD commentMax = kPresetCommentStoredMax;
    const DWORD dateMax = kPresetDateStoredMax;
    // Models without preset icons store none; the others need the chooser's.
    const LONG iconId = noIcons_ ? 0 : icons_ ? icons_->GetSelectedIconId() : -1;
    // Tested before the first write, so a missing icon choice leaves an existing preset unchanged.
    if (iconId < 0)
        return false;
    return engine_->SetElementString(element, PresetAttr::NameChild, name.c_str(), static_cast<DWORD>(name.size() + 1),
                                     &nameMax) == S_OK &&
           engine_->SetAttribute(element, PresetAttr::IconId, iconId) == S_OK &&
           engine_->SetElementString(element, PresetAttr::CommentChild, comment.c_str(),
                                     static_cast<DWORD>(comment.size() + 1), &commentMax) == S_OK &&
           engine_->SetElementString(element, PresetAttr::DateChild, date.c_str(), static_cast<DWORD>(date.size() + 1),
                                     &dateMax) == S_OK &&
           engine_->SetRecommendFromCurrent(element, CIconListViewPreset::CollectPresetScope(*engine_), 0) == S_OK;
}

// Works only while the entry for a new preset is selected. On success the selection moves to the
// created id, so calling it again at once returns 0 instead of adding a duplicate.
int CDialogUserPreset::AddUserPreset()
{
    if (selection_ != static_cast<LONG>(PresetId::New) || !engine_ || !list_ || !name_ || !comment_ || !date_)
        return 0;
    // A name some preset already shows (the default settings' among them)
    // would make a second preset of that name.
    if (list_->HasPresetNamed(CurrentName()))
        return 0;
    const DWORD id = FindFreePresetId();
    CNodeDataAccessor element;
    // The engine's element comes first: a list item never names a preset the engine does not hold.
    if (engine_->AddCustomElement(kPresetFunction, id, &element) != S_OK)
        return 0;
    if (!WritePreset(CNodeDataAccessor::Element(kPresetFunction, id))) {
        // No half preset may reach the user data file with the next save.
        engine_->DeleteElement(kPresetFunction, id);
        return 0;
    }
    list_->AddPresetItem(id, CurrentName());
    ++userPresetCount_;
    selection_ = static_cast<LONG>(id);
    selectedIds_.assign(1, id);
    return 1;
}

int CDialogUserPreset::OverwriteUserPreset()
{
    if (selection_ < static_cast<LONG>(PresetId::FirstUser) || !engine_ || !list_ || !name_ || !comment_ || !date_)
        return 0;
    if (!WritePreset(CNodeDataAccessor::Element(kPresetFunction, static_cast<DWORD>(selection_))))
        return 0;
    selectedIds_.assign(1, static_cast<DWORD>(selection_));
    return 1;
}

// Rewrites the selected preset with the settings as they are once the dialog's own level is
// undone, where OverwriteUserPreset takes them as they stand.
int CDialogUserPreset::RecaptureUserPreset()
{
    CUIProcManagerCommon* manager = UIManager();
    if (selection_ < static_cast<LONG>(PresetId::FirstUser) || !engine_ || !manager || !list_)
        return 0;
    // The second level is opened before the first is undone, so that undoing it after the write
    // can bring back the settings in use until then.
    const int second = presetLevel_ + 1;
    if (!manager->BeginEditLevel(second, 0))
        return 0;
    manager->UndoEditLevel(presetLevel_);
    const bool written = WritePreset(CNodeDataAccessor::Element(kPresetFunction, static_cast<DWORD>(selection_)));
    // These three calls run even when the write failed; only the kept result tells the caller, and
    // the levels end up as they were on entry, with the dialog's own level open.
    manager->BeginEditLevel(presetLevel_, 0);
    manager->UndoEditLevel(second);
    manager->EndEditLevel(second);
    return written ? 1 : 0;
}

// For a multiple selection, ids the engine refuses are passed over: with three selected and one
// refused, the count drops by two and the result is still 1. A single refused preset returns 0 and
// keeps the selection.
int CDialogUserPreset::DeleteUserPresets()
{
    if (!engine_)
        return 0;
    auto deleteOne = [&](DWORD id) {
        if (engine_->DeleteElement(kPresetFunction, id) != S_OK)
            return false;
        if (userPresetCount_ > 0)
            --userPresetCount_;
        return true;
    };
    if (selection_ == static_cast<LONG>(PresetId::Several)) {
        for (DWORD id : selectedIds_)
            deleteOne(id);
    } else if (!deleteOne(static_cast<DWORD>(selection_))) {
        return 0;
    }
    selectedIds_.clear();
    selection_ = static_cast<LONG>(PresetId::None);
    return 1;
}

// On failure the selection is kept, so the user can try again after the message. On success the
// ids are brought in line with those stored and the focus goes to the list.
int CDialogUserPreset::SaveUserPresets()
{
    if (!engine_)
        return 0;
    if (engine_->SaveUserData(kPresetFunction, 0) != S_OK) {
        // The error code is read straight after the failed store, before another call can replace
        // it.
        ShowNotStored(GetLastError());
        return 0;
    }
    // A preset added here whose id another program's preset took meanwhile
    // was stored under the next free one.
    for (DWORD& id : selectedIds_)
        id = engine_->SavedEid(kPresetFunction, id);
    if (selection_ >= static_cast<LONG>(PresetId::FirstUser))
        selection_ = static_cast<LONG>(engine_->SavedEid(kPresetFunction, static_cast<DWORD>(selection_)));
    if (list_)
        SetFocus(list_->GetHwnd());
    return 1;
}

void CDialogUserPreset::ShowNotStored(DWORD error)
{
    constexpr int kTitleCapacity = 256;
    WCHAR title[kTitleCapacity] = {};
    GetWindowTextW(GetHwnd(), title, kTitleCapacity);
    // Windows reports a full disk with either of two codes; every other error gets the message
    // about the file.
    const bool full = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    const WCHAR* text = full ? u"The presets were not stored: the disk is full. Make room on the disk and try again."
                             : u"The presets were not stored: the driver's user data file cannot be written.";
    MessageBoxW(GetHwnd(), text, title, MB_OK | MB_ICONERROR);
}

} // namespace UIProc
