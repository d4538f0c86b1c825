// The stamp dialog: edits the stamp functions of one stamp slot (which stamp,
// text or picture, its text or file, font, style switches, place, size, angle
// and colour) with a live preview. It knows whether the administrator locked
// the stamp settings and whether the chosen stamp may be edited; the stamp
// controls ask it before they enable themselves. The user stamp dialog
// derives from it.
#pragma once

#include <array>
#include <string>

#include "platform/WinTypes.h"
#include "ui/dialogs/StampTables.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/StampSlotOwner.h"

namespace Stamp {
class CStampManager;
}
namespace UICore {
class CUICore;
}

namespace UIProc {

// Where each id sits in the UI manager's record of the stamp dialogs' ids.
namespace StampDialogId {
inline constexpr std::size_t MultiLineText = 0, UserCancel = 1, UserOK = 2, FileFilter = 3, FileTitle = 4;
inline constexpr std::size_t FirstStyleName = 5, Count = 10;
} // namespace StampDialogId

// The faults the entry check can find, in the order it reports them.
enum class StampEntryCheck { Stamp, Path, Save, UserOK };

class CDialogStamp : public CDialogCommon, public IStampSlotOwner {
public:
    // mode: 1 opened from the device property sheets, else 0.
    CDialogStamp(WORD dialogId, CUIDataPackageCommon* package, int mode, int slot);
    ~CDialogStamp() override;

    int OnInitDialog() override { return 1; }
    int OnDestroy() override { return 1; }
    int CanOpen() override { return 1; }
    int GetStampSlot() const override { return slot_; }

    virtual int IsUserStampDialog() { return 0; }
    virtual Stamp::CStampManager* GetStampManager();
    // The stamp the controls' edit rights are judged by: here the stamp
    // function's value; 9999 without a data manager.
    virtual DWORD GetCurrentStampId();
    // The user stamp dialog is read-only when the user may not change stamps.
    virtual int IsReadOnly() { return 0; }

    int IsStampLocked();
    int CanEditCurrentStamp();
    // The shown message's fault check of the entry being edited. Answers 1
    // when it passes; with messages off nothing is shown. shown (optional)
    // tells whether a message was shown.
    // reporter: the control whose function chooses the message's variant.
    int CheckStampEntry(CComCtrl* reporter, StampEntryCheck variant, const std::u16string* path, bool withMessages,
                        bool* shown);
    // Checks a picture file: opens, size and readable picture. 0 (passes) or
    // the slot's message id of the fault.
    DWORD CheckPictureFile(const std::u16string& path);

    int GetMode() const { return mode_; }
    const SStampFunctionIds& Functions() const { return functions_; }
    const SStampMessageIds& Messages() const { return messages_; }
    // The ids of the UI manager's stamp record (control, button and string ids).
    WORD DialogIdOf(std::size_t field);
    UICore::CUICore* Engine() const;
    DWORD StampType();
    // Shows the message through the control (the dialog's first control when
    // it is null); the button answered, 2 when nothing was shown.
    int ShowStampMessage(CComCtrl* control, DWORD messageId, const std::vector<std::u16string>& arguments);
    // The user stamp dialog's name being edited; empty here.
    virtual std::u16string GetEditedName() { return {}; }
    // What the user stamp dialog hears of its base's controls; nothing here.
    virtual void EnsureInitialized() {}
    virtual void MarkModified() {}
    virtual void OnStampTextTyped(const std::u16string&) {}
    virtual void OnStampTypeStored() {}
    // Whether a recording also goes into the administrator data: the UI
    // information entry 510 is neither 0 nor 1.
    bool RecordsAdministratorData();
    // Reads a string function (at most the given number of characters).
    std::u16string ReadString(DWORD functionId, DWORD capacity);
    DWORD CurrentElement(DWORD functionId);
    bool ElementIsAdminLocked(DWORD functionId, DWORD eid);

private:
    int CheckTextAndFile(CComCtrl* reporter, bool fileToo, bool withMessages, bool* shown);
    // 1 without a fault; otherwise 0, with the fault's message when asked.
    int ReportFault(CComCtrl* reporter, DWORD fault, bool withMessages, bool* shown);

    int mode_;
    int slot_;
    SStampFunctionIds functions_;
    SStampMessageIds messages_;
    std::array<WORD, StampDialogId::Count> ids_{};
    bool idsRead_ = false;
};

// Empties the string function the current stamp type does not use: the text
// for a picture stamp, the bitmap path otherwise. 1 when emptied or the slot
// has no such function.
int ClearUnusedStampString(UICore::CUICore* engine, const SStampFunctionIds& functions);

// The stamp manager of a stamp slot (0 or 1) that the UI data manager holds;
// null where it holds none.
Stamp::CStampManager* StampManagerOfSlot(IUIDataManager* data, int slot);

// The biggest picture file a stamp takes.
inline constexpr ULONGLONG kMaxStampPictureBytes = 0xF00000;

} // namespace UIProc
