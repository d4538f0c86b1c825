// The user stamp dialog: the stamp dialog with a list of the user's (and the
// administrator's) own stamps, a name, and buttons that save, overwrite,
// rename and delete them. A stored stamp is a run-time element of the stamp
// choice function whose Recommend entries hold its settings; user presets
// that use a stamp follow it when it changes or goes. The dialog always ends
// through OK so that the stamp dialog keeps what it chose; a cancel is played
// by putting the opening values back.
#pragma once

#include <string>
#include <vector>

#include "ui/dialogs/DialogStamp.h"

namespace UIProc {

class CStampMarkList;
class CStampAdminLockCheckBox;

// How the stamp name and the stamp text follow each other.
namespace NameTextLink {
inline constexpr int None = 0, TextFollowsName = 1, NameFollowsText = 2, Independent = 3;
} // namespace NameTextLink

class CDialogUserStamp : public CDialogStamp {
public:
    CDialogUserStamp(WORD dialogId, CUIDataPackageCommon* package, int mode, int slot);

    int OnInitDialog() override;
    int IsUserStampDialog() override { return 1; }
    // The selected list entry's stamp; 9999 without a selection or a list.
    DWORD GetCurrentStampId() override;
    int IsReadOnly() override { return readOnly_ ? 1 : 0; }
    std::u16string GetEditedName() override { return name_; }
    void EnsureInitialized() override;
    void MarkModified() override { modified_ = true; }
    void OnStampTextTyped(const std::u16string& text) override;
    void OnStampTypeStored() override;

    // The list of stored stamps and a selection in it.
    void LoadList(CStampMarkList& list);
    int OnListSelected(CStampMarkList& list);
    // The enable rule of the list and of the name.
    int ListState(int computed);

    void OnNameTyped(const std::u16string& name);
    bool IsWritingName() const { return writingName_; }

    bool PendingLock() const { return pendingLock_; }
    int LockState(int computed);
    int OnLockClicked(bool checked);

    int SaveState(int computed);
    int Save(CComCtrl* reporter);
    int DeleteState(int computed);
    int Delete(CComCtrl* reporter);
    // OK and Cancel alike; 0 while the dialog stays open.
    int Close(CComCtrl* reporter, bool ok);

    // 0 collects the user presets that select the chosen stamp; 1 selects the
    // fallback stamp and records it into the collected presets that still
    // exist. Whether any preset was collected or recorded.
    int CollectPresetsUsingStamp(int mode);

    bool IsModified() const { return modified_; }
    int GetNameTextLink() const { return link_; }
    DWORD GetFallbackStamp() const { return fallback_; }

private:
    // The first entries of the name without and with the administrator lock.
    void EntriesOfName(int* user, int* admin);
    // The entry of the name, chosen by the pending lock when both kinds exist.
    int FindEntry(bool apply, bool select);
    void ApplyStamp(DWORD id);
    void SelectStamp(DWORD id);
    void RestoreOpeningValues();
    DWORD FreeStampId(DWORD first);
    std::u16string StampName(DWORD id);
    // A new stamp's id, added and admitted by the list limits; 0 when refused.
    DWORD AddNewStamp(CComCtrl* reporter);
    bool MoveToLockKind(DWORD* id);
    // Name, settings, presets and the administrator's copy of the list.
    bool RecordStamp(DWORD id, bool newStamp);
    void ShareWithAdministratorChoice();
    void FocusList();
    int SetStampType(DWORD type);
    int SetText(DWORD functionId, const std::u16string& text);

    bool initialized_ = false;
    DWORD maxUser_ = 0, maxAdmin_ = 0;
    DWORD userCount_ = 0, adminCount_ = 0;
    CStampMarkList* list_ = nullptr;
    CStampAdminLockCheckBox* lock_ = nullptr;
    DWORD openId_ = 0, openType_ = 0, openLayout_ = 0;
    std::u16string openText_, openPath_;
    bool openRscidPresent_ = false;
    DWORD openRscid_ = 0;
    std::u16string name_;
    int link_ = NameTextLink::None;
    bool writingName_ = false;
    bool modified_ = false;
    std::vector<DWORD> collected_;
    DWORD fallback_ = 0;
    bool readOnly_ = false;
    bool administrator_ = false;
    bool pendingLock_ = false;
};

} // namespace UIProc
