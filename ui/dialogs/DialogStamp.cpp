/*
 * Answers questions about one stamp slot: which stamp and type are current, whether the stamp may
 * be edited, and whether its text or picture is acceptable. Values are read from the engine on
 * demand through the slot's function ids, so the answers follow what the controls have stored
 * there; only the record of dialog ids is cached. CheckStampEntry chooses the tests by variant and
 * passes faults to ReportFault, which decides about the message. Two free functions do similar
 * work for callers that hold a data manager or an engine but no dialog.
 */
#include "ui/dialogs/DialogStamp.h"

#include <vector>

#include "datamgr/UIInfoCommon.h"
#include "platform/FileApi.h"
#include "services/ZQFileCtrl.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "stamp/StampImage.h"
#include "stamp/StampManager.h"
#include "ui/dialogs/StampManagerSource.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

constexpr int kNotShown = 2;
constexpr DWORD kAdminModeEntry = 510;

} // namespace

// Any slot other than 1 becomes 0. The function and message ids are built from the corrected
// slot_, which works because slot_ is declared before them in the class; keep that order.
CDialogStamp::CDialogStamp(WORD dialogId, CUIDataPackageCommon* package, int mode, int slot)
    : CDialogCommon(dialogId, package), mode_(mode), slot_(slot == 1 ? 1 : 0), functions_(StampFunctions(slot_)),
      messages_(StampMessages(slot_))
{
}

CDialogStamp::~CDialogStamp() = default;

UICore::CUICore* CDialogStamp::Engine() const
{
    IUIDataManager* data = DataManager();
    return data ? data->GetUICore() : nullptr;
}

Stamp::CStampManager* StampManagerOfSlot(IUIDataManager* data, int slot)
{
    // A view that currently holds nothing falls through to the interface test below instead of
    // ending the search.
    if (auto* view = dynamic_cast<CDataManagerUIView*>(data); view && view->Get())
        return slot == 1 ? view->Get()->GetStampManager1() : view->Get()->GetStampManager0();
    if (auto* source = dynamic_cast<IStampManagerSource*>(data))
        return source->GetStampManagerOfSlot(slot);
    return nullptr;
}

Stamp::CStampManager* CDialogStamp::GetStampManager() { return StampManagerOfSlot(DataManager(), slot_); }

// Returns 0 both without an engine and when the engine reports a failure, which it does with a
// negative result.
DWORD CDialogStamp::CurrentElement(DWORD functionId)
{
    UICore::CUICore* engine = Engine();
    DWORD eid = 0;
    if (!engine || engine->GetCurrentElementId(functionId, &eid, 0) < 0)
        return 0;
    return eid;
}

DWORD CDialogStamp::GetCurrentStampId()
{
    if (!DataManager())
        return StampId::NewStamp;
    // Without a data manager the answer is NewStamp, but with a manager and no engine it is
    // CurrentElement's 0.
    return CurrentElement(functions_.choice);
}

DWORD CDialogStamp::StampType()
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return 0;
    // The type function can hold a plain integer or a chosen element. Both forms give a number
    // that is compared with the StampType constants, and a failed read gives 0.
    if (engine->GetFunctionType(functions_.type) == UICore::FunctionValueType::Integer) {
        LONG value = 0;
        return engine->GetIntValue(functions_.type, &value, nullptr, nullptr, 0) < 0 ? 0 : static_cast<DWORD>(value);
    }
    return CurrentElement(functions_.type);
}

std::u16string CDialogStamp::ReadString(DWORD functionId, DWORD capacity)
{
    UICore::CUICore* engine = Engine();
    if (!engine || functionId == 0)
        return {};
    // The capacity leaves out the closing null, so the buffer is one longer: a capacity of 10
    // makes 11 characters. A function id of 0 is answered with an empty string before this point.
    std::vector<WCHAR> buffer(capacity + 1, 0);
    if (engine->GetStringValue(functionId, buffer.data(), capacity + 1, nullptr, 0) < 0)
        return {};
    return std::u16string(buffer.data());
}

// An attribute that cannot be read gives the same answer as an unlocked element.
bool CDialogStamp::ElementIsAdminLocked(DWORD functionId, DWORD eid)
{
    UICore::CUICore* engine = Engine();
    LONG lock = 0;
    return engine &&
           engine->GetAttribute(UICore::CNodeDataAccessor::Element(functionId, eid), UICore::EngineAttr::AdminLock,
                                &lock) >= 0 &&
           lock != 0;
}

int CDialogStamp::IsStampLocked()
{
    IUIDataManager* data = DataManager();
    if (!data)
        return 0;
    // Two locks count, the slot's own and kFunctionLock, which does not depend on the slot; a
    // value of 1 in either is enough.
    return data->GetItemValue(functions_.lock, 0) == 1 || data->GetItemValue(kFunctionLock, 0) == 1 ? 1 : 0;
}

// Stamps with ids below FirstUser pass at once. For the others an administrator lock demands the
// right to administer, and mode 1 accepts only locked stamps. So an unlocked user stamp is
// editable in mode 0 but not in mode 1, and a locked one with that right is editable in both.
int CDialogStamp::CanEditCurrentStamp()
{
    IUIDataManager* data = DataManager();
    if (!Engine() || !data)
        return 0;
    const DWORD id = GetCurrentStampId();
    if (id < StampId::FirstUser)
        return 1;
    const bool adminLocked = ElementIsAdminLocked(functions_.choice, id);
    if (adminLocked && data->GetItemValue(kFunctionMayAdminister, 0) == 0)
        return 0;
    if (mode_ == 1 && !adminLocked)
        return 0;
    return 1;
}

WORD CDialogStamp::DialogIdOf(std::size_t field)
{
    // The record is asked for once, on first use. Ids that were not filled in stay 0, which is
    // also the answer for a field beyond the record.
    if (!idsRead_) {
        if (CUIProcManagerCommon* manager = UIManager())
            manager->GetStampDialogIds(IdRecord(ids_.data(), ids_.size()), static_cast<DWORD>(slot_));
        idsRead_ = true;
    }
    return field < ids_.size() ? ids_[field] : 0;
}

int CDialogStamp::ShowStampMessage(CComCtrl* control, DWORD messageId, const std::vector<std::u16string>& arguments)
{
    if (!control && !Controls().empty())
        control = Controls().begin()->second.get();
    return control ? control->ShowFunctionMessage(messageId, arguments) : kNotShown;
}

// The tests run from cheap to costly: open, size, then the picture itself, so an oversized file is
// turned away before it is examined as a picture. Opening the file first proves that its contents
// can be read, which its attributes alone do not show.
DWORD CDialogStamp::CheckPictureFile(const std::u16string& path)
{
    CZQFileCtrl file;
    if (path.empty() || !file.Open(path.c_str(), FileOpenFlags::Read | FileOpenFlags::ShareRead |
                                                     FileOpenFlags::OpenExisting | FileOpenFlags::KeepContents))
        return messages_.fileUnreadable;
    file.Close();
    // The whole 64-bit size: a file past 4 GiB must not pass as a small one.
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info))
        return messages_.fileUnreadable;
    // A file of exactly 4 GiB has a high part of 1 and a low part of 0; the low part alone would
    // read as size 0. The limit itself, 15728640 bytes, still passes.
    const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kMaxStampPictureBytes)
        return messages_.fileTooLarge;
    if (!Stamp::CStampImage::IsReadablePicture(path))
        return messages_.fileNoPicture;
    return 0;
}

// Checks the one string the current type uses: the path for a picture, the text for the other
// types. With fileToo off, a picture's path need only be filled in and the file is not touched.
int CDialogStamp::CheckTextAndFile(CComCtrl* reporter, bool fileToo, bool withMessages, bool* shown)
{
    const bool picture = StampType() == StampType::Picture;
    const std::u16string entry = picture ? ReadString(functions_.path, kStampPathMax)
                                         : ReadString(functions_.text, kStampTextMax);
    DWORD fault = entry.empty() ? messages_.textMissing : 0;
    if (!fault && picture && fileToo)
        fault = CheckPictureFile(entry);
    return ReportFault(reporter, fault, withMessages, shown);
}

int CDialogStamp::ReportFault(CComCtrl* reporter, DWORD fault, bool withMessages, bool* shown)
{
    if (!fault)
        return 1;
    if (withMessages) {
        ShowStampMessage(reporter, fault, {});
        if (shown)
            *shown = true;
    }
    return 0;
}

int CDialogStamp::CheckStampEntry(CComCtrl* reporter, StampEntryCheck variant, const std::u16string* path,
                                  bool withMessages, bool* shown)
{
    // ReportFault only ever sets the flag to true, so it is cleared here before the first check.
    if (shown)
        *shown = false;
    const DWORD type = StampType();
    switch (variant) {
    case StampEntryCheck::Stamp: {
        if (type == StampType::BuiltInText)
            return 1;
        if (!CheckTextAndFile(reporter, true, withMessages, shown))
            return 0;
        // Only a picture that passed reaches the stamp manager, so a faulty path does not replace
        // the image path it holds.
        if (type == StampType::Picture) {
            if (Stamp::CStampManager* stamps = GetStampManager())
                stamps->SetItem(Stamp::CStampDataValue::FromText(ReadString(functions_.path, kStampPathMax).c_str()),
                                Stamp::ImagePath);
        }
        return 1;
    }
    // Checks the path the caller hands over, not the one stored in the engine. A null path becomes
    // an empty one and fails as unreadable. Built-in text skips the check, except in the user
    // stamp dialog.
    case StampEntryCheck::Path: {
        if (type == StampType::BuiltInText && !IsUserStampDialog())
            return 1;
        return ReportFault(reporter, CheckPictureFile(path ? *path : std::u16string()), withMessages, shown);
    }
    // UserOK speaks up in any case, Save only when asked to.
    case StampEntryCheck::Save:
    case StampEntryCheck::UserOK: {
        const bool messages = variant == StampEntryCheck::UserOK || withMessages;
        const std::u16string name = GetEditedName();
        const bool picture = type == StampType::Picture;
        const std::u16string entry = picture ? ReadString(functions_.path, kStampPathMax)
                                             : ReadString(functions_.text, kStampTextMax);
        // When both name and entry are empty the check fails without a message, and shown stays
        // false.
        if (name.empty() && entry.empty())
            return 0;
        if (name.empty())
            return ReportFault(reporter, messages_.nameMissing, messages, shown);
        // The message switch also decides whether the picture file is examined: a silent Save asks
        // only whether the path is filled in, while UserOK opens and tests the file.
        return CheckTextAndFile(reporter, messages, messages, shown);
    }
    }
    return 0;
}

bool CDialogStamp::RecordsAdministratorData()
{
    IUIDataManager* data = DataManager();
    DWORD state = 0;
    if (!data || !data->GetUIInfo() || !data->GetUIInfo()->GetSubFunctionState(kAdminModeEntry, &state))
        return false;
    return state != 0 && state != 1;
}

int ClearUnusedStampString(UICore::CUICore* engine, const SStampFunctionIds& functions)
{
    if (!engine)
        return 0;
    LONG type = 0;
    DWORD eid = 0;
    // Reads the type in the same two forms as CDialogStamp::StampType, but from the engine alone,
    // so no dialog is needed.
    if (engine->GetFunctionType(functions.type) == UICore::FunctionValueType::Integer)
        engine->GetIntValue(functions.type, &type, nullptr, nullptr, 0);
    else if (engine->GetCurrentElementId(functions.type, &eid, 0) >= 0)
        type = static_cast<LONG>(eid);
    const DWORD unused = type == static_cast<LONG>(StampType::Picture) ? functions.text : functions.path;
    // A slot without such a function has nothing to empty, which counts as success.
    if (unused == 0 || !engine->HasFunction(unused))
        return 1;
    return engine->SetStringValue(unused, u"", 1, nullptr, 0) >= 0 ? 1 : 0;
}

} // namespace UIProc
