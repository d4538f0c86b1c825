/*
 * Lets the user choose the trace-log mode and delete or copy the log file, and supplies helpers
 * for ids, radios and paths that the spool-file dialog uses as well. OnInitDialog turns the stored
 * mode into a checked radio; the update button gets the reverse from SelectedMode and stores it.
 * The delete and copy buttons act on the log file under the common application data folder,
 * whatever mode is selected.
 */
#include "ui/dialogs/DialogTraceLog.h"

#include <iterator>
#include <optional>

#include "platform/FileApi.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "services/AUDFCtrl.h"
#include "services/TraceLog.h"
#include "ui/dialogs/SaveFileDialog.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

// Trace-log radios, in the order of the id record, and the mode each stands for.
constexpr std::array<DWORD, 4> kTraceModes = {0, 3, 1, 19};
constexpr int kCancelAnswer = 2;

constexpr char16_t kTextFilter[] = u"txt files(*.txt)\0*.txt\0all files(*.*)\0*.*\0";
constexpr char16_t kSaveTitle[] = u"Save";
constexpr char16_t kTextExtension[] = u"txt";

CDialogOutputTraceLogSettings* TraceLogDialog(CComCtrl& control)
{
    return dynamic_cast<CDialogOutputTraceLogSettings*>(control.GetDialog());
}

} // namespace

// Without a manager all ids are 0, so callers need no null test of their own before they look up
// controls.
std::array<WORD, ExtendedSettingId::Count> ExtendedSettingIds(CUIProcManagerCommon* manager)
{
    std::array<WORD, ExtendedSettingId::Count> ids{};
    if (manager)
        manager->GetExtendedSettingsDialogIds(ids);
    return ids;
}

// A radio that is missing or has no window yet counts as unchecked.
bool IsRadioChecked(CComCtrl* radio)
{
    return radio && radio->GetHwnd() && SendMessageW(radio->GetHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK changes this one button and leaves the rest of its group alone, so callers go
// through all radios and clear the others themselves.
void SetRadioChecked(CComCtrl* radio, bool checked)
{
    if (radio && radio->GetHwnd())
        SendMessageW(radio->GetHwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The tail is appended as it stands and must begin with a backslash. TRUE creates the folder when
// it does not exist. An empty result means that the folder could not be had, and callers test for
// it before they use the path.
std::u16string CommonAppDataFile(const char16_t* tail)
{
    WCHAR folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, TRUE))
        return {};
    return std::u16string(folder) + tail;
}

// Stops at the first missing radio and leaves the later pointers as they were, so radios_ may be
// used only after a true answer.
bool CDialogOutputTraceLogSettings::FindRadios()
{
    const auto ids = ExtendedSettingIds(UIManager());
    for (std::size_t i = 0; i < radios_.size(); ++i) {
        radios_[i] = FindControl(ids[ExtendedSettingId::TraceRadios + i]);
        if (!radios_[i])
            return false;
    }
    return true;
}

int CDialogOutputTraceLogSettings::OnInitDialog()
{
    if (!FindRadios())
        return 0;
    // The stored mode is read once, and a missing store or value keeps the mode's initial value.
    // SelectedMode answers 0 until loaded_ is set.
    if (!loaded_) {
        IUIDataManager* data = DataManager();
        IAUDFCtrl* store = data ? data->GetAUDFController() : nullptr;
        DWORD stored = 0;
        if (store && store->QueryDWORDAtPath(kTraceModeKey, kTraceModeValue, &stored))
            mode_ = stored;
        loaded_ = true;
    }
    // A mode no radio stands for shows as off.
    std::size_t shown = 0;
    // Mode and radio index differ here: a stored 19 checks radio 3, and a stored 3 checks radio 1.
    for (std::size_t i = 0; i < kTraceModes.size(); ++i)
        if (kTraceModes[i] == mode_)
            shown = i;
    for (std::size_t i = 0; i < radios_.size(); ++i)
        SetRadioChecked(radios_[i], i == shown);
    return 1;
}

DWORD CDialogOutputTraceLogSettings::SelectedMode()
{
    if (!loaded_ || !FindRadios())
        return 0;
    // Runs from the last radio down to index 1 and translates the index back through the table, so
    // radio 1 gives mode 3. Radio 0 is covered by the final return.
    for (std::size_t i = radios_.size(); i-- > 1;)
        if (IsRadioChecked(radios_[i]))
            return kTraceModes[i];
    return 0;
}

// The incoming state has no influence; only the presence of a dialog counts.
int CDiagnosticButton::AdjustState(int state) { return GetDialog() ? 0 : 2; }

int CButtonUpdateOutputTraceLog::OnClick()
{
    CDialogOutputTraceLogSettings* dialog = TraceLogDialog(*this);
    IUIDataManager* data = GetDataManager();
    IAUDFCtrl* store = data ? data->GetAUDFController() : nullptr;
    const DWORD mode = dialog ? dialog->SelectedMode() : 0;
    // A missing store and a refused write end in the same message.
    if (!store || !store->SetDWORDAtPath(kTraceModeKey, kTraceModeValue, mode)) {
        ShowFunctionMessage(DiagnosticMessage::NotStored, {});
        return 0;
    }
    ShowFunctionMessage(DiagnosticMessage::Stored, {});
    return 1;
}

int CButtonDeleteOutputTraceLogFile::OnClick()
{
    // Cancelling is a finished click and not a failure, hence the 1, and it comes before the file
    // is touched.
    if (ShowFunctionMessage(DiagnosticMessage::ConfirmDelete, {}) == kCancelAnswer)
        return 1;
    const std::u16string log = CommonAppDataFile(kTraceLogTail);
    // The empty test must come first, so that no deletion is tried without a folder.
    if (log.empty() || !DeleteTraceLogFile(log.c_str())) {
        ShowFunctionMessage(DiagnosticMessage::NotDeleted, {});
        return 0;
    }
    return 1;
}

int CButtonRenameCopyOutputTraceLogFile::OnClick()
{
    const std::u16string log = CommonAppDataFile(kTraceLogTail);
    if (log.empty())
        return 0;
    // The save dialog can open without an owner window. As in the spool-file dialog, the filter's
    // length leaves out only the implicit null.
    const std::optional<std::u16string> chosen = AskSaveFileName({GetDialog() ? GetDialog()->GetHwnd() : nullptr,
                                                                  {kTextFilter, std::size(kTextFilter) - 1},
                                                                  kSaveTitle,
                                                                  kTextExtension,
                                                                  {}});
    if (!chosen)
        return 0;
    // FALSE lets the copy replace an existing file of the chosen name.
    if (CopyFileW(log.c_str(), chosen->c_str(), FALSE))
        return 1;
    // The user chose where the copy goes: a copy that did not get there says
    // so, and why.
    ShowFunctionMessage(DiagnosticMessage::NotCopied, {*chosen, SaveFailureText(GetLastError())});
    return 0;
}

} // namespace UIProc
