// The job password dialog as DispPasswordDialog shows it for a caller's
// record: the record's texts go into the dialog's items, the dialog runs, and
// what the user confirmed comes back into the record. The page-line object
// (CPasswordDialogPage) binds the items to its UI data package; this class
// holds what every line shares.
#pragma once

#include <cstddef>
#include <memory>

#include "api/ZQDriverAPI.h"
#include "platform/WinTypes.h"

namespace UIExpFunc {

// The dialog as the show sequence drives it.
class IPasswordDialog {
public:
    virtual ~IPasswordDialog() = default;
    // The two mode flags of a call from outside the driver are (1, 0).
    virtual void SetModeFlags(int first, int second) = 0;
    // 1 confirmed, -1 the dialog could not run, anything else cancelled.
    virtual INT_PTR DoModal() = 0;
};

// The function ids of the dialog's items, in this order.
struct PasswordItemIds {
    DWORD switchItem;
    DWORD jobPassword;
    DWORD userName;
    DWORD jobName;
};

class CPasswordDialogCommon {
public:
    static constexpr PasswordItemIds kCommonItems = {443, 446, 444, 445};

    CPasswordDialogCommon() = default;
    CPasswordDialogCommon(const CPasswordDialogCommon&) = delete;
    CPasswordDialogCommon& operator=(const CPasswordDialogCommon&) = delete;
    virtual ~CPasswordDialogCommon() = default;

    // 1 when the object is bound to the printer and ready, else 0.
    virtual int Initialize(HANDLE printer) = 0;
    virtual LONG GetDialogId() const = 0;

    // ZQ_PASSWORD_CONFIRMED with the confirmed texts in the record,
    // ZQ_PASSWORD_REFUSED when nothing could be shown or handed back, or the
    // result of a cancelled dialog with the record untouched. No password is
    // ever made up: when the dialog cannot run, a password the caller gave is
    // kept and the user name filled in; without one the record stays as it is.
    LONG ShowForRecord(SJobPasswordRecord* record);

    const PasswordItemIds& Items() const { return items_; }
    bool IsReady() const { return ready_; }

protected:
    // The data manager, the UI manager and the settings engine are all there.
    virtual bool HasSettings() = 0;
    // Null when the UI manager's dialog factory makes none.
    virtual std::unique_ptr<IPasswordDialog> CreateDialog(LONG dialogId) = 0;
    // Sets the switch item to 1 when the UI manager has a data manager.
    virtual void SwitchOn(DWORD switchItem) = 0;
    // 1 when the field's text (up to its terminator, at most size bytes) was
    // written as the item's string value.
    virtual int SetItemFromAnsi(DWORD item, const char* field, std::size_t size) = 0;
    // 1 when the item's text was copied into the field; an empty or unreadable
    // item leaves the field alone and answers 0.
    virtual int GetItemAsAnsi(DWORD item, char* field, std::size_t size) = 0;

    void SetItems(const PasswordItemIds& items) { items_ = items; }
    void SetReady(bool ready) { ready_ = ready; }

private:
    // 1 when every non-empty field of the record reached its item.
    int CopyRecordIntoItems(const SJobPasswordRecord& record);
    LONG TakeConfirmedItems(SJobPasswordRecord& record);
    static LONG KeepGivenPassword(SJobPasswordRecord& record);

    PasswordItemIds items_ = kCommonItems;
    bool ready_ = false;
};

// The page-line object (CPasswordDialogPage) with the common item ids, not
// yet ready; null when it cannot be made. Defined by the password-dialog
// back end.
std::unique_ptr<CPasswordDialogCommon> CreatePasswordDialogPage();

} // namespace UIExpFunc
