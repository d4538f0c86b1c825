/*
 * Edits stored stamps on top of the stamp dialog, with the driver's current settings as the
 * working copy. EnsureInitialized comes first: it records the opening values, finds the list and
 * works out the fallback stamp and the rights that later steps read. Picking an entry or typing a
 * known name copies that stamp's recorded values into the settings through ApplyStamp, and Save
 * records the settings as a stamp and reloads the list. Close then selects a stamp or puts the
 * opening values back. The steps share name_, pendingLock_, modified_ and the list selection,
 * which together say which stamp is being edited.
 */
#include "ui/dialogs/DialogUserStamp.h"

#include <string>

#include "settings/CoreBaseInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "ui/dialogs/DialogUserStampControls.h"
#include "ui/dialogs/StampControls.h"
#include "ui/dialogs/StampSettingsStore.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

// These are attribute numbers handed to GetAttribute, not the limits themselves; the limits read
// through them land in maxUser_ and maxAdmin_.
constexpr SHORT kAttrMaxEntry = 30, kAttrMaxAdminEntry = 95;
constexpr int kCancelled = 2;
constexpr DWORD kResourceChars = 512;
constexpr DWORD kSaveUser = 0, kSaveWithAdministrator = 1;
constexpr DWORD kApply = 1, kResolve = 1;
constexpr DWORD kNoStamp = 0;

// Widens the digits one by one for use in a message, so 30 becomes u"30"; digits are plain ASCII,
// which makes the cast exact.
std::u16string NumberText(DWORD value)
{
    std::u16string text;
    for (const char c : std::to_string(value))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

} // namespace

CDialogUserStamp::CDialogUserStamp(WORD dialogId, CUIDataPackageCommon* package, int mode, int slot)
    : CDialogStamp(dialogId, package, mode, slot)
{
}

int CDialogUserStamp::OnInitDialog()
{
    EnsureInitialized();
    return 1;
}

// Does its work once, but a call without an engine or data manager leaves initialized_ false so
// that a later call can try again. The controls call it from their own OnInit, so whichever comes
// first does the work.
void CDialogUserStamp::EnsureInitialized()
{
    UICore::CUICore* engine = Engine();
    IUIDataManager* data = DataManager();
    if (initialized_ || !engine || !data)
        return;
    // Raised before any setting is touched, so a nested call made while values are being set
    // returns at once.
    initialized_ = true;
    // The cast gives null for a control of another class, so each pointer ends up with the first
    // control of its kind.
    for (const auto& [type, control] : Controls()) {
        if (!list_)
            list_ = dynamic_cast<CStampMarkList*>(control.get());
        if (!lock_)
            lock_ = dynamic_cast<CStampAdminLockCheckBox*>(control.get());
    }
    const SStampFunctionIds& f = Functions();
    const CNodeDataAccessor choice = CNodeDataAccessor::Function(f.choice);
    engine->GetAttribute(choice, kAttrMaxEntry, &maxUser_);
    engine->GetAttribute(choice, kAttrMaxAdminEntry, &maxAdmin_);

    // Read before the block below changes choice, type and text; read later, they would hold the
    // new stamp's values and a cancel would restore those.
    openId_ = CurrentElement(f.choice);
    openType_ = StampType();
    openLayout_ = CurrentElement(f.layout);
    openText_ = ReadString(f.text, kStampTextMax);
    openPath_ = ReadString(f.path, kStampPathMax);
    // Presence is kept apart from the value, because RestoreOpeningValues must tell an attribute
    // that was absent from one that was there with the value 0.
    openRscidPresent_ = engine->GetAttribute(CNodeDataAccessor::Element(f.text, 0), UICore::EngineAttr::DataRscid,
                                             &openRscid_) == S_OK;
    if (!openRscidPresent_)
        openRscid_ = 0;

    // An opening id below the first user id is no stored stamp, so editing starts on the new-stamp
    // element with the type Text. If the opening text came from a resource, its words become the
    // editable text.
    if (openId_ < StampId::FirstUser) {
        if (!data->SetItemValue(f.choice, StampId::NewStamp, kApply, nullptr, 0, kResolve, 0) ||
            !SetStampType(StampType::Text))
            return;
        WCHAR text[kResourceChars] = {};
        IUIResource* resources = data->GetUIResource();
        if (openRscid_ != 0 && resources && resources->GetString(openRscid_, text, kResourceChars))
            SetText(f.text, text);
    }

    // The new-stamp element's state decides what replaces a deleted stamp: not found or hidden
    // gives 0, no stamp; any other state gives the new stamp.
    const LONG state = engine->GetElementState(CNodeDataAccessor::Element(f.choice, StampId::NewStamp), 0, nullptr);
    fallback_ = state == UICore::NodeState::NotFound || state == UICore::NodeState::Hidden ? kNoStamp
                                                                                           : StampId::NewStamp;
    // An element that is there but cannot be selected makes the dialog read-only; one that is
    // missing or hidden does not.
    readOnly_ = fallback_ == StampId::NewStamp && state != UICore::NodeState::Selectable;
    administrator_ = data->GetItemValue(kFunctionMayAdminister, 0) != 0;
}

DWORD CDialogUserStamp::GetCurrentStampId()
{
    if (!list_)
        return StampId::NewStamp;
    const int selected = list_->GetCurSel();
    return selected < 0 ? StampId::NewStamp : list_->GetItemData(selected);
}

std::u16string CDialogUserStamp::StampName(DWORD id)
{
    IUIDataManager* data = DataManager();
    return StampElementName(Engine(), data ? data->GetUIResource() : nullptr, Functions().choice, id);
}

// Rebuilds the entries and recounts both kinds. AddNewStamp compares these counts with the limits,
// so the list has to be reloaded after a stamp is added or deleted.
void CDialogUserStamp::LoadList(CStampMarkList& list)
{
    UICore::CUICore* engine = Engine();
    list.Clear();
    userCount_ = adminCount_ = 0;
    UICore::AccessorList stamps;
    if (!engine || engine->GetElementList(Functions().choice, &stamps, 1) != S_OK)
        return;
    for (const CNodeDataAccessor& stamp : stamps) {
        const LONG state = engine->GetElementState(stamp, 0, nullptr);
        if (state == UICore::NodeState::NotFound || state == UICore::NodeState::Hidden)
            continue;
        // Such a stamp is still listed, but it turns the whole dialog read-only, and a later load
        // does not clear the flag.
        if (state != UICore::NodeState::Selectable)
            readOnly_ = true;
        // An entry the list box refuses is left out of the counts.
        if (list.AddEntry(StampName(stamp.id2), stamp.id2) < 0)
            continue;
        if (ElementIsAdminLocked(Functions().choice, stamp.id2))
            ++adminCount_;
        else
            ++userCount_;
    }
    // Only the selection follows the name here; applying the entry as well would overwrite the
    // settings being edited with recorded ones.
    FindEntry(false, true);
}

// Names are compared exactly. With the entries "A" (user), "B" and "A" (locked), the name "A"
// gives user 0 and admin 2; a kind without a match stays -1.
void CDialogUserStamp::EntriesOfName(int* user, int* admin)
{
    *user = *admin = -1;
    if (!list_ || name_.empty())
        return;
    for (int i = 0, count = list_->GetCount(); i < count && (*user < 0 || *admin < 0); ++i) {
        if (list_->EntryText(i) != name_)
            continue;
        int* kind = ElementIsAdminLocked(Functions().choice, list_->GetItemData(i)) ? admin : user;
        if (*kind < 0)
            *kind = i;
    }
}

int CDialogUserStamp::FindEntry(bool apply, bool select)
{
    int user = -1, admin = -1;
    EntriesOfName(&user, &admin);
    // A single match is taken whatever the lock says; pendingLock_ only decides between two. With
    // user 3 and admin 5, a pending lock gives 5 and no lock gives 3. Without a match the result
    // is -1, which stands for the new stamp.
    int found = admin >= 0 ? admin : user;
    if (user >= 0 && admin >= 0)
        found = pendingLock_ ? admin : user;
    if (select && list_)
        list_->SetCurSel(found);
    if (apply)
        ApplyStamp(found >= 0 && list_ ? list_->GetItemData(found) : StampId::NewStamp);
    return found;
}

void CDialogUserStamp::ApplyStamp(DWORD id)
{
    UICore::CUICore* engine = Engine();
    IUIDataManager* data = DataManager();
    if (!engine || !data)
        return;
    const SStampFunctionIds& f = Functions();
    // A new stamp has no recorded values, so the settings stay as they are and modified_ is kept.
    // Only the lock is adjusted, and the order matters: mode 1 asks for it, then missing
    // administrator rights take it away again.
    if (id == StampId::NewStamp) {
        if (GetMode() == 1)
            pendingLock_ = true;
        if (!administrator_)
            pendingLock_ = false;
        return;
    }
    pendingLock_ = ElementIsAdminLocked(f.choice, id);
    UICore::AccessorList entries;
    if (engine->GetRecommendEntryList(CNodeDataAccessor::Element(f.choice, id), &entries) == S_OK) {
        // Type, text and path are copied and other entries are passed over. A path id of 0 means
        // there is no path function, and the extra test keeps an entry whose id1 is 0 from
        // matching it.
        for (const CNodeDataAccessor& entry : entries) {
            if (entry.id1 == f.type) {
                data->SetItemValue(f.type, entry.id2, 0, nullptr, 0, kResolve, 0);
                continue;
            }
            if (entry.id1 != f.text && (entry.id1 != f.path || f.path == 0))
                continue;
            // One buffer serves text and path. It is zeroed for every entry, so a read that writes
            // nothing stores an empty string and not the previous entry's words.
            WCHAR text[kStampPathMax + 1] = {};
            engine->GetValueString(entry, UICore::NodeKind::String, text, kStampPathMax + 1);
            SetText(entry.id1, text);
        }
    }
    // The settings now match the recorded stamp, so SaveState has nothing to offer until the next
    // edit.
    modified_ = false;
}

int CDialogUserStamp::OnListSelected(CStampMarkList& list)
{
    const int selected = list.GetCurSel();
    if (selected < 0)
        return 0;
    // Picking a stored stamp settles both name and text, so typing in one must no longer rewrite
    // the other.
    name_ = list.EntryText(selected);
    link_ = NameTextLink::Independent;
    ApplyStamp(list.GetItemData(selected));
    RefreshControls(nullptr);
    return 1;
}

// A hidden control stays hidden; otherwise mode 1 enables it even where the base class computed
// disabled.
int CDialogUserStamp::ListState(int computed)
{
    if (computed == ControlState::Hidden)
        return computed;
    return GetMode() == 1 ? ControlState::Normal : computed;
}

void CDialogUserStamp::OnNameTyped(const std::u16string& name)
{
    if (writingName_)
        return;
    name_ = name;
    // The name starts to drive the text only while the text is empty: typing "Draft" then makes
    // the text "Draft" too. Typing over a name that was following the text ends the link, and
    // neither typing handler leaves Independent again.
    if (link_ == NameTextLink::None && ReadString(Functions().text, kStampTextMax).empty())
        link_ = NameTextLink::TextFollowsName;
    else if (link_ == NameTextLink::NameFollowsText)
        link_ = NameTextLink::Independent;
    if (link_ == NameTextLink::TextFollowsName)
        SetText(Functions().text, name_);
    // Set before FindEntry on purpose: a name that matches a stored stamp loads it, and ApplyStamp
    // clears the flag again. Without a match the flag stays set.
    modified_ = true;
    FindEntry(true, true);
}

// The mirror of OnNameTyped: the text drives the name only while the name is empty, and editing a
// text that was following the name breaks the link.
void CDialogUserStamp::OnStampTextTyped(const std::u16string& text)
{
    modified_ = true;
    if (link_ == NameTextLink::TextFollowsName)
        link_ = NameTextLink::Independent;
    else if (link_ == NameTextLink::None && name_.empty())
        link_ = NameTextLink::NameFollowsText;
    // The text may be longer than a name, so the name is cut to kStampNameMax. The name control
    // picks it up through GetEditedName when it next loads.
    if (link_ == NameTextLink::NameFollowsText)
        name_ = text.substr(0, kStampNameMax);
}

// A type change drops the lock of a new stamp, so a lock ticked for a text stamp is not carried
// over to a picture, for which LockState disables the box. A selected stored stamp keeps its lock.
void CDialogUserStamp::OnStampTypeStored()
{
    modified_ = true;
    if (GetCurrentStampId() == StampId::NewStamp)
        pendingLock_ = false;
}

// The box can be used only by an administrator, in mode 0, with no stored stamp selected and a
// type other than picture.
int CDialogUserStamp::LockState(int computed)
{
    if (computed == ControlState::Hidden)
        return computed;
    const bool allowed = administrator_ && GetCurrentStampId() == StampId::NewStamp && GetMode() == 0 &&
                         StampType() != StampType::Picture;
    return allowed ? ControlState::Normal : ControlState::Disabled;
}

// The new lock is stored first because FindEntry reads it to choose between two entries of one
// name. If both kinds exist, a change switches to the other stamp and loads its values; otherwise
// the click counts as an edit.
int CDialogUserStamp::OnLockClicked(bool checked)
{
    const bool changed = pendingLock_ != checked;
    pendingLock_ = checked;
    int user = -1, admin = -1;
    EntriesOfName(&user, &admin);
    if (changed && user >= 0 && admin >= 0)
        FindEntry(true, true);
    else
        modified_ = true;
    RefreshControls(nullptr);
    return 1;
}

int CDialogUserStamp::SaveState(int computed)
{
    if (computed != ControlState::Normal)
        return computed;
    // Testing modified_ first skips the entry check when nothing has changed.
    return modified_ && CheckStampEntry(nullptr, StampEntryCheck::Save, nullptr, false, nullptr)
               ? ControlState::Normal
               : ControlState::Disabled;
}

// Counts up to the first id without an element: if first and first + 1 are taken, the result is
// first + 2. It knows no upper bound, so callers test whether a user's id has reached the
// administrators' range.
DWORD CDialogUserStamp::FreeStampId(DWORD first)
{
    UICore::CUICore* engine = Engine();
    DWORD id = first;
    while (engine && engine->FindElementNode(Functions().choice, id))
        ++id;
    return id;
}

// Relies on Save having checked the engine.
DWORD CDialogUserStamp::AddNewStamp(CComCtrl* reporter)
{
    const SStampMessageIds& m = Messages();
    const DWORD limit = pendingLock_ ? maxAdmin_ : maxUser_;
    const DWORD listed = pendingLock_ ? adminCount_ : userCount_;
    // Each kind has its own limit: with a limit of 30, a list of 29 admits one more, and a list of
    // 30 is refused with a message naming the 30.
    if (listed >= limit) {
        ShowStampMessage(reporter, pendingLock_ ? m.adminListFull : m.userListFull, {NumberText(limit)});
        return 0;
    }
    const DWORD id = FreeStampId(pendingLock_ ? StampId::FirstAdmin : StampId::FirstUser);
    // A user's stamp that ran into the administrators' ids would be locked.
    if (!pendingLock_ && id >= StampId::FirstAdmin)
        return 0;
    if (Engine()->AddCustomElement(Functions().choice, id, nullptr) != S_OK)
        return 0;
    return id;
}

// The lock kind goes with the id range, so changing it gives the element a new id as well as
// setting or removing the lock attribute. On success *id holds the new id, which the caller must
// use from then on.
bool CDialogUserStamp::MoveToLockKind(DWORD* id)
{
    UICore::CUICore* engine = Engine();
    const DWORD choice = Functions().choice;
    if (pendingLock_ == ElementIsAdminLocked(choice, *id))
        return true;
    const DWORD moved = FreeStampId(pendingLock_ ? StampId::FirstAdmin : StampId::FirstUser);
    if (!pendingLock_ && moved >= StampId::FirstAdmin)
        return false;
    if (engine->SetAttribute(CNodeDataAccessor::Element(choice, *id), UICore::NodeAttr::Eid,
                             static_cast<LONG>(moved)) != S_OK)
        return false;
    // Built after the id change, because the element can no longer be reached under the old id.
    const CNodeDataAccessor element = CNodeDataAccessor::Element(choice, moved);
    const HRESULT locked = pendingLock_ ? engine->SetAttributeBool(element, UICore::EngineAttr::AdminLock, 1)
                                        : engine->RemoveAttribute(element, UICore::EngineAttr::AdminLock);
    if (locked != S_OK)
        return false;
    // List entries carry stamp ids, so the moved stamp's entry is updated or GetCurrentStampId
    // would report an id that is gone.
    if (list_) {
        for (int i = 0, count = list_->GetCount(); i < count; ++i) {
            if (list_->GetItemData(i) == *id)
                list_->SetItemData(i, moved);
        }
    }
    *id = moved;
    return true;
}

bool CDialogUserStamp::RecordStamp(DWORD id, bool newStamp)
{
    UICore::CUICore* engine = Engine();
    const SStampFunctionIds& f = Functions();
    const CNodeDataAccessor element = CNodeDataAccessor::Element(f.choice, id);
    const DWORD maxLength = kStampNameMax;
    const std::u16string name = name_.substr(0, kStampNameMax);
    // The length passed includes the terminating zero.
    if (engine->SetElementString(element, UICore::NodeKind::Name, name.c_str(), static_cast<DWORD>(name.size() + 1),
                                 &maxLength) != S_OK)
        return false;
    SStampRecordFlags flags;
    flags.adminData = RecordsAdministratorData();
    flags.newStamp = newStamp;
    if (!StoreStampSettings(engine, element, f, flags))
        return false;
    // Presets come last, so a stamp whose name or settings could not be stored does not reach
    // them.
    UpdatePresetsUsingStamp(engine, id, f);
    return true;
}

// Save and Delete call this after changing the stamps, so that the administrator's choice function
// has the same elements. Where the engine lacks that function there is nothing to share.
void CDialogUserStamp::ShareWithAdministratorChoice()
{
    UICore::CUICore* engine = Engine();
    if (engine && engine->HasFunction(Functions().adminChoice))
        engine->ShareElements(Functions().choice, Functions().adminChoice, 0);
}

void CDialogUserStamp::FocusList()
{
    if (list_ && list_->GetHwnd())
        SetFocus(list_->GetHwnd());
}

int CDialogUserStamp::Save(CComCtrl* reporter)
{
    UICore::CUICore* engine = Engine();
    if (!engine || !DataManager() || !CheckStampEntry(reporter, StampEntryCheck::Save, nullptr, true, nullptr))
        return 0;
    DWORD id = GetCurrentStampId();
    const bool newStamp = id == StampId::NewStamp;
    if (newStamp) {
        id = AddNewStamp(reporter);
        if (id == 0)
            return 0;
    } else {
        // Nothing to save counts as success, so Close can call Save for a stored stamp without
        // asking whether it was edited.
        if (!modified_)
            return 1;
        if (!CanEditCurrentStamp() || ShowStampMessage(reporter, Messages().confirmOverwrite, {}) == kCancelled)
            return 0;
        // The stamp may get another id here, so it has to happen before anything is recorded under
        // the id.
        if (!MoveToLockKind(&id))
            return 0;
    }
    if (!RecordStamp(id, newStamp)) {
        // No half-made stamp stays behind.
        if (newStamp)
            engine->DeleteElement(Functions().choice, id);
        return 0;
    }
    ShareWithAdministratorChoice();
    // The reload selects the saved stamp again by name_ and pendingLock_, as its position may have
    // changed.
    if (list_)
        LoadList(*list_);
    FocusList();
    modified_ = false;
    RefreshControls(nullptr);
    return 1;
}

int CDialogUserStamp::DeleteState(int computed)
{
    if (computed != ControlState::Normal)
        return computed;
    return GetCurrentStampId() == StampId::NewStamp ? ControlState::Disabled : computed;
}

int CDialogUserStamp::Delete(CComCtrl* reporter)
{
    UICore::CUICore* engine = Engine();
    IUIDataManager* data = DataManager();
    const DWORD id = GetCurrentStampId();
    // Ids up to the new stamp's are not stored stamps and are refused before the question is
    // asked.
    if (!engine || !data || id <= StampId::NewStamp ||
        ShowStampMessage(reporter, Messages().confirmDelete, {}) == kCancelled)
        return 0;
    const SStampFunctionIds& f = Functions();
    // Must come before the deletion, since it looks for presets using the stamp still selected.
    // With the new stamp as fallback the presets are switched at once; otherwise the collected ids
    // wait for Close.
    CollectPresetsUsingStamp(0);
    if (fallback_ == StampId::NewStamp)
        CollectPresetsUsingStamp(1);
    if (engine->DeleteElement(f.choice, id) != S_OK)
        return 0;
    // When the stamp the dialog opened with goes, the fallback takes its place as what a cancel
    // returns to. If that is no stamp, it is selected first, and the choice is then set back to
    // the new stamp so that editing can go on.
    const bool wasOpening = id == openId_;
    if (wasOpening)
        openId_ = fallback_;
    if (wasOpening || openId_ == kNoStamp) {
        SelectStamp(openId_);
        if (openId_ == kNoStamp)
            data->SetItemValue(f.choice, StampId::NewStamp, kApply, nullptr, 0, kResolve, 0);
    }
    ShareWithAdministratorChoice();
    engine->SaveUserData(f.choice, administrator_ ? kSaveWithAdministrator : kSaveUser);
    // Emptied before the reload, so that FindEntry matches nothing and no remaining stamp is
    // selected.
    name_.clear();
    if (list_)
        LoadList(*list_);
    FocusList();
    SetStampType(StampType::Text);
    SetText(f.text, u"");
    RefreshControls(nullptr);
    return 1;
}

int CDialogUserStamp::CollectPresetsUsingStamp(int mode)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return 0;
    if (mode == 0) {
        collected_ = PresetsUsingStamp(engine, GetCurrentStampId(), Functions(), nullptr);
        return collected_.empty() ? 0 : 1;
    }
    bool recorded = false;
    SStampRecordFlags flags;
    flags.onlyChoice = fallback_ == StampId::NewStamp;
    for (DWORD preset : collected_) {
        // A preset may have gone since it was collected.
        if (!engine->FindElementNode(kFunctionPreset, preset))
            continue;
        // Recording takes the current settings, so the fallback is selected before the first
        // preset is written, and not at all if no preset is left.
        if (!recorded)
            SelectStamp(fallback_);
        recorded = true;
        StoreStampSettings(engine, CNodeDataAccessor::Element(kFunctionPreset, preset), Functions(), flags);
    }
    collected_.clear();
    return recorded ? 1 : 0;
}

// In mode 1 the selection goes to the administrator's choice function where the engine has one,
// otherwise to the ordinary choice.
void CDialogUserStamp::SelectStamp(DWORD id)
{
    IUIDataManager* data = DataManager();
    UICore::CUICore* engine = Engine();
    if (!data || !engine)
        return;
    const SStampFunctionIds& f = Functions();
    const DWORD fid = GetMode() == 1 && engine->HasFunction(f.adminChoice) ? f.adminChoice : f.choice;
    data->SetItemValue(fid, id, kApply, nullptr, 0, kResolve, 0);
}

void CDialogUserStamp::RestoreOpeningValues()
{
    UICore::CUICore* engine = Engine();
    IUIDataManager* data = DataManager();
    if (!engine || !data)
        return;
    const SStampFunctionIds& f = Functions();
    // The stamp goes first and the single values follow, so they overwrite whatever selecting it
    // changed.
    SelectStamp(openId_);
    SetStampType(openType_);
    data->SetItemValue(f.layout, openLayout_, 0, nullptr, 0, kResolve, 0);
    SetText(f.text, openText_);
    if (f.path != 0 && engine->HasFunction(f.path))
        SetText(f.path, openPath_);
    const CNodeDataAccessor textElement = CNodeDataAccessor::Element(f.text, 0);
    // Done after the text is set. An attribute that was absent at opening is removed, not set to
    // 0.
    if (openRscidPresent_)
        engine->SetAttribute(textElement, UICore::EngineAttr::DataRscid, static_cast<LONG>(openRscid_));
    else
        engine->RemoveAttribute(textElement, UICore::EngineAttr::DataRscid);
}

int CDialogUserStamp::Close(CComCtrl* reporter, bool ok)
{
    UICore::CUICore* engine = Engine();
    if (readOnly_) {
        EndDialog(GetHwnd(), kCancelled);
        return 1;
    }
    if (!engine)
        return 0;
    bool checked = false;
    // In mode 1 a stamp that may not be edited is neither checked nor saved; checked stays false,
    // and the opening stamp becomes the target.
    if (ok && (GetMode() != 1 || CanEditCurrentStamp())) {
        checked = true;
        bool shown = false;
        // A failed check that showed a message keeps the dialog open; one that showed none lets it
        // close without saving.
        if (CheckStampEntry(reporter, StampEntryCheck::UserOK, nullptr, true, &shown)) {
            if (!Save(reporter))
                return 0;
        } else if (shown) {
            return 0;
        }
    }
    if (!ClearUnusedStampString(engine, Functions()))
        return 0;
    // Read after Save, because saving a new stamp reloads the list and selects it. With nothing
    // selected this is 9999, and the target is the opening stamp.
    const DWORD selected = GetCurrentStampId();
    const DWORD target = checked && selected != StampId::NewStamp ? selected : openId_;
    // Runs before the final selection because it selects the fallback stamp itself to record it
    // into the presets.
    const bool presetsUpdated = fallback_ != StampId::NewStamp && CollectPresetsUsingStamp(1);
    const bool okChoseStored = checked && target > StampId::NewStamp;
    if (GetMode() == 1 && target == StampId::NewStamp) {
        SelectStamp(kNoStamp);
    } else if (fallback_ == StampId::NewStamp && target == StampId::NewStamp) {
        RestoreOpeningValues();
    } else if (openId_ == kNoStamp || okChoseStored || fallback_ == StampId::NewStamp) {
        SelectStamp(target);
    } else if (presetsUpdated) {
        EndDialog(GetHwnd(), kCancelled);
        return 1;
    } else {
        RestoreOpeningValues();
    }
    if (OnOK())
        EndDialog(GetHwnd(), IDOK);
    return 1;
}

int CDialogUserStamp::SetStampType(DWORD type)
{
    return StoreStampValue(DataManager(), Functions().type, type, 0, nullptr, 0, kResolve);
}

// A function id of 0 gives 0 without touching the engine. The length includes the terminating
// zero, and any result that is not negative counts as success.
int CDialogUserStamp::SetText(DWORD functionId, const std::u16string& text)
{
    UICore::CUICore* engine = Engine();
    return engine && functionId != 0 &&
                   engine->SetStringValue(functionId, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0) >=
                       0
               ? 1
               : 0;
}

} // namespace UIProc
