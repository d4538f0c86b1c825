/*
 * Runs the job password dialog around a caller's record, using virtual hooks for access to the
 * dialog and its items. ShowForRecord checks that the object is ready, makes the dialog, sets the
 * switch item and copies the record into the items before the modal run. The run's result then
 * decides whether the items are read back, a given password is kept, or the record stays as it
 * was.
 */
#include "api/uiexp/PasswordDialogCommon.h"

#include <type_traits>

#include "api/uiexp/JobUserName.h"

namespace UIExpFunc {

namespace {

constexpr int kModeFromOutsideFirst = 1;
constexpr int kModeFromOutsideSecond = 0;
constexpr INT_PTR kDialogConfirmed = 1;
constexpr INT_PTR kDialogNotRun = -1;

// Ties an item id to a byte range of the record, so both copy directions walk one table and use
// the same pairing.
struct RecordField {
    DWORD PasswordItemIds::*item;
    std::size_t offset;
    std::size_t size;
};

// In the order the fields go into the items.
// clang-format off
constexpr RecordField kRecordFields[] = {
    {&PasswordItemIds::userName,    offsetof(SJobPasswordRecord, userName),    sizeof(SJobPasswordRecord::userName)},
    {&PasswordItemIds::jobName,     offsetof(SJobPasswordRecord, jobName),     sizeof(SJobPasswordRecord::jobName)},
    {&PasswordItemIds::jobPassword, offsetof(SJobPasswordRecord, jobPassword), sizeof(SJobPasswordRecord::jobPassword)},
};
// clang-format on

template <class Record>
auto* FieldOf(Record& record, const RecordField& field)
{
    using Byte = std::conditional_t<std::is_const_v<Record>, const char, char>;
    return reinterpret_cast<Byte*>(&record) + field.offset;
}

} // namespace

LONG CPasswordDialogCommon::ShowForRecord(SJobPasswordRecord* record)
{
    if (record == nullptr || !ready_ || !HasSettings())
        return ZQ_PASSWORD_REFUSED;
    std::unique_ptr<IPasswordDialog> dialog = CreateDialog(GetDialogId());
    if (dialog == nullptr)
        return ZQ_PASSWORD_REFUSED;
    dialog->SetModeFlags(kModeFromOutsideFirst, kModeFromOutsideSecond);
    SwitchOn(items_.switchItem);
    if (CopyRecordIntoItems(*record) == 0)
        return ZQ_PASSWORD_REFUSED;
    const INT_PTR shown = dialog->DoModal();
    if (shown == kDialogConfirmed)
        return TakeConfirmedItems(*record);
    if (shown == kDialogNotRun)
        return KeepGivenPassword(*record);
    return static_cast<LONG>(shown);
}

int CPasswordDialogCommon::CopyRecordIntoItems(const SJobPasswordRecord& record)
{
    // A field that did not reach its item would be lost on confirmation, so
    // any failed copy refuses the dialog rather than only the last one.
    for (const RecordField& field : kRecordFields) {
        // An empty field is skipped, so its item keeps the value it already had.
        const char* text = FieldOf(record, field);
        if (text[0] != '\0' && SetItemFromAnsi(items_.*field.item, text, field.size) == 0)
            return 0;
    }
    return 1;
}

LONG CPasswordDialogCommon::TakeConfirmedItems(SJobPasswordRecord& record)
{
    int passwordTaken = 0;
    for (const RecordField& field : kRecordFields) {
        const int taken = GetItemAsAnsi(items_.*field.item, FieldOf(record, field), field.size);
        // Only the password's result counts; a user or job name that could not be taken does not
        // refuse the record.
        if (field.item == &PasswordItemIds::jobPassword)
            passwordTaken = taken;
    }
    // A confirmed dialog without a password hands nothing usable back.
    return passwordTaken != 0 ? ZQ_PASSWORD_CONFIRMED : ZQ_PASSWORD_REFUSED;
}

LONG CPasswordDialogCommon::KeepGivenPassword(SJobPasswordRecord& record)
{
    if (record.jobPassword[0] == '\0')
        return ZQ_PASSWORD_REFUSED;
    // Binds by reference to an array of exactly 16 chars, so a resized userName stops the build
    // here.
    SetDefaultJobUserName(record.userName);
    return ZQ_PASSWORD_CONFIRMED;
}

} // namespace UIExpFunc
