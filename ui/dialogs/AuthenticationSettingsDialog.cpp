/*
 * Implements the authentication dialog in its two uses, on the property sheet and at print time,
 * told apart by the dialog id. Its controls take their first values from the engine or from a
 * record stored with the printer, depending on the mode. Two controls share the user name: the
 * text field acts when NameTyped is 1 and the login name when it is 0, so on OK one of them at
 * most writes it. The user records are saved after that write, when mode and product line call for
 * it.
 */
#include "ui/dialogs/AuthenticationSettingsDialog.h"

#include <array>
#include <cstring>

#include "datamgr/StoredUserData.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/WinUser.h"
#include "services/CommonHelpers.h"
#include "services/Scramble.h"
#include "ui/dialogs/AuthenticationUserRecords.h"
#include "ui/dialogs/CommExPasswordText.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

namespace {

using namespace AuthFunction;

// The stored authentication record: three words, then the inverted UTF-8
// name and its end in the remaining bytes.
constexpr std::size_t kRecordBytes = 96;
// The words at offsets 0 and 8 are not read here.
constexpr std::size_t kNameTypedOffset = 4;
constexpr std::size_t kNameOffset = 12;
// This is 96 - 12 = 84 bytes including the end, so a name has at most 83 bytes of UTF-8, and fewer
// characters when some take several bytes.
constexpr std::size_t kNameBytes = kRecordBytes - kNameOffset;
constexpr int kInvertBytes = 2;
constexpr char16_t kStoredRecord[] = u"Data002";
constexpr char16_t kEmfDespooling[] = u"EMFDespoolingSetting";
constexpr DWORD kEmfDespoolingOn = 1;
// The system versions from which the one-time mode and the store-job box
// apply.
constexpr DWORD kMinorWindows8 = 2;
// Both are minor numbers under major version 6: 6.1 is Windows 7 and 6.2 is Windows 8.
constexpr DWORD kMinorWindows7 = 1;
constexpr DWORD kNameTyped = 1;

// The printer of the data manager, opened by name for one read.
class CPrinterByName {
public:
    // Without printer information or a printer name the handle stays null, and the reader takes
    // that as a failure.
    explicit CPrinterByName(IUIDataManager* data)
    {
        const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
        if (info && info->pPrinterName)
            OpenPrinterW(info->pPrinterName, &handle_, nullptr);
    }
    ~CPrinterByName()
    {
        if (handle_)
            ClosePrinter(handle_);
    }
    // A copy would close the same handle a second time.
    CPrinterByName(const CPrinterByName&) = delete;
    CPrinterByName& operator=(const CPrinterByName&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// The printer is open just for this call. After false the buffer must not be relied on.
bool ReadPrinterData(IUIDataManager* data, const char16_t* name, BYTE* buffer, DWORD size)
{
    CPrinterByName printer(data);
    DWORD type = 0;
    DWORD needed = 0;
    return printer.Get() &&
           GetPrinterDataW(printer.Get(), const_cast<LPWSTR>(name), &type, buffer, size, &needed) == ERROR_SUCCESS;
}

DWORD Item(CComCtrl& control, DWORD id) { return PasswordText::ItemValue(control, id); }

// Asks the button itself, so the answer is what the user sees and not what the engine holds.
bool IsButtonChecked(CComCtrl& control) { return SendMessageW(control.GetHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

} // namespace

// The outputs count only when the result is true: the word is written before the name is checked,
// so a record without an end of name changes nameTyped and leaves name alone.
bool ReadStoredAuthentication(IUIDataManager* data, DWORD* nameTyped, std::u16string* name)
{
    std::array<BYTE, kRecordBytes> record{};
    // A value longer than the buffer makes the read fail. A shorter one leaves zeros behind it, so
    // a record that stops before the name gives an empty name and still succeeds.
    if (!ReadPrinterData(data, kStoredRecord, record.data(), kRecordBytes))
        return false;
    std::memcpy(nameTyped, record.data() + kNameTypedOffset, sizeof(DWORD));
    const BYTE* field = record.data() + kNameOffset;
    // The end is searched before the bytes are turned back. That works because only 0xFF inverts
    // to zero, and 0xFF does not occur in UTF-8.
    const auto* end = static_cast<const BYTE*>(std::memchr(field, 0, kNameBytes));
    if (!end)
        return false;
    std::string utf8(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
    UnscrambleStringA(utf8.data(), kInvertBytes);
    *name = zq::Utf8ToWide(utf8);
    return true;
}

bool StoresUserRecords(CComCtrl& control)
{
    return Item(control, Mode) == kAuthModeAskAtPrint &&
           (PasswordText::LogPrinterItem80(control.GetDataManager()) & PasswordText::Item80::StoreJobUserRecord);
}

// Receives the data manager and not the text, so the callers write the name to the engine first.
void StoreUserRecordsAfterOK(CComCtrl& control)
{
    if (StoresUserRecords(control))
        SaveUserAuthRecords(control.GetDataManager(), DataMgr::kSaveFromAuthenticationDialog);
}

// ---- Dialog ----

CAuthenticationSettingsDialog::CAuthenticationSettingsDialog(WORD dialogId, CUIDataPackageCommon* package)
    : CCommExPasswordDialog(dialogId, package, 0)
{
}

int CAuthenticationSettingsDialog::OnInitDialog()
{
    if (!HasSettings())
        return 0;
    CheckLoginName(UserName, NameTyped);
    CollectCheckedControls({UserName, Mode});
    // Just the print-time dialog in the ask-at-print mode is moved to the front; on the sheet the
    // window stays where it is.
    if (GetDialogId() == kAuthenticationPrintDialog &&
        PasswordText::ItemValue(DataManager(), Mode) == kAuthModeAskAtPrint)
        StandInFront();
    return 1;
}

void CAuthenticationSettingsDialog::StandInFront()
{
    RECT window{};
    GetWindowRect(GetHwnd(), &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // The position used when there is no foreground window or its monitor cannot be queried.
    POINT at{0, 0};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    const HWND foreground = GetForegroundWindow();
    if (foreground && GetMonitorInfoW(MonitorFromWindow(foreground, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // Centres the window in the work area of the foreground window's monitor. With a work area
        // from 1920 to 3840 and a width of 400, x is 1920 + (1920 - 400) / 2 = 2680.
        at.x = work.left + (work.right - work.left - width) / 2;
        at.y = work.top + (work.bottom - work.top - height) / 2;
    }
    // The two zero sizes are ignored because of SWP_NOSIZE.
    SetWindowPos(GetHwnd(), HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE);
}

// ---- User name and login name ----

int CTextAuthenticationDlgUserName::OnInit()
{
    std::u16string* remembered = Remembered();
    const DWORD mode = Item(*this, Mode);
    const bool typed = Item(*this, NameTyped) == kNameTyped;
    // On the sheet the engine's name counts in the stored mode alone; elsewhere any mode from
    // stored to ask-at-print will do. Both need a typed name.
    const bool fromEngine = GetDialog() && GetDialog()->GetDialogId() == kAuthenticationSheetDialog
                                ? mode == kAuthModeStored && typed
                                : typed && mode >= kAuthModeStored && mode <= kAuthModeAskAtPrint;
    if (remembered && fromEngine) {
        *remembered = PasswordText::FunctionString(GetDataManager(), GetFid());
    } else if (remembered && GetDialog() && GetDialog()->GetDialogId() == kAuthenticationSheetDialog) {
        // The sheet falls back to the printer's record when the engine's name does not count. If
        // that cannot be read either, the remembered name stays as it was.
        DWORD storedTyped = 0;
        std::u16string stored;
        if (ReadStoredAuthentication(GetDataManager(), &storedTyped, &stored))
            *remembered = stored;
    }
    // Comes last so that the base class starts with the remembered name already settled.
    return CCommExPasswordNameInputControl::OnInit();
}

int CTextAuthenticationDlgUserName::OnOK()
{
    // The login name is in use, so there is nothing to write here, and that counts as success.
    if (Item(*this, NameTyped) != kNameTyped)
        return 1;
    const int written = PasswordText::WriteFunctionString(*this, GetFid(), PasswordText::WindowText(*this));
    StoreUserRecordsAfterOK(*this);
    return written;
}

int CTextAuthenticationDlgUserName::IsInputValid()
{
    if (Item(*this, NameTyped) != kNameTyped)
        return 1;
    const bool sheet = GetDialog() && GetDialog()->GetDialogId() == kAuthenticationSheetDialog;
    // On the sheet a name matters just in the stored mode, so its length must not block OK in the
    // others.
    if (sheet && Item(*this, Mode) != kAuthModeStored)
        return 1;
    return IsLengthValid(PasswordText::WindowText(*this));
}

// The name goes into the user records at print time and wherever they are
// stored, where an empty name would not stand for the login name.
int CStaticAuthenticationDlgLoginName::OnOK()
{
    if (Item(*this, NameTyped) != 0)
        return 1;
    const bool atPrintTime = GetDialog() && GetDialog()->GetDialogId() == kAuthenticationPrintDialog;
    const int written = WriteLoginName(atPrintTime || StoresUserRecords(*this));
    StoreUserRecordsAfterOK(*this);
    return written;
}

// ---- Radios, check box ----

CRadioAuthenticationDlgLoginName::CRadioAuthenticationDlgLoginName(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                                   CUIDataPackageCommon* package, DWORD value)
    : CRadio(dialog, node, package), value_(value)
{
}

// Covers the modes that LoadValue leaves out: the printer's record then chooses the radio. With a
// stored word of 1 the radio of value 1 is checked, and the one of value 0 returns 0.
int CRadioAuthenticationDlgLoginName::OnInit()
{
    if (Item(*this, Mode) == kAuthModeStored)
        return 1;
    DWORD storedTyped = 0;
    std::u16string name;
    if (!ReadStoredAuthentication(GetDataManager(), &storedTyped, &name))
        return 1;
    if (storedTyped != value_)
        return 0;
    SendMessageW(GetHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    return 1;
}

void CRadioAuthenticationDlgLoginName::LoadValue()
{
    if (Item(*this, Mode) == kAuthModeStored)
        CRadio::LoadValue();
}

int CRadioAuthenticationDlgLoginName::AdjustState(int state)
{
    if (state == ControlState::Hidden)
        return state;
    auto* dialog = dynamic_cast<CCommExPasswordDialog*>(GetDialog());
    // A login name with non-ASCII characters locks the choice between login name and typed name.
    // In a dialog of another class the state passes unchanged.
    return dialog && dialog->HasNonAsciiLoginName() ? ControlState::Disabled : state;
}

int CRadioAuthenticationDlgOneTime::OnInit()
{
    IUIDataManager* data = GetDataManager();
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    // The restriction concerns shared printers from Windows 8 on; elsewhere the radio stays usable
    // and the printer's setting is not read.
    if (!IsWindowsVersion6OrLater(kMinorWindows8) || !info || !(info->Attributes & PRINTER_ATTRIBUTE_SHARED))
        return 1;
    DWORD despooling = 0;
    if (!ReadPrinterData(data, kEmfDespooling, reinterpret_cast<BYTE*>(&despooling), sizeof(despooling)))
        return 0;
    if (despooling == kEmfDespoolingOn) {
        Enable(FALSE);
        // Remembered because AdjustState and IsInputValid must give the same answer later without
        // reading the printer again.
        disabled_ = true;
    }
    return 1;
}

int CRadioAuthenticationDlgOneTime::AdjustState(int state)
{
    if (state == ControlState::Hidden)
        return state;
    return disabled_ ? ControlState::Disabled : state;
}

// A disabled radio can still be the checked one, for instance from loaded settings. While
// authentication is enabled, that combination is rejected.
int CRadioAuthenticationDlgOneTime::IsInputValid()
{
    if (Item(*this, Enabled) != 1)
        return 1;
    return IsButtonChecked(*this) && disabled_ ? 0 : 1;
}

int CCheckAuthenticationDlgStoreJobPC::OnInit()
{
    // Set before the base class runs, so that an AdjustState call during its initialisation would
    // already find the answer. Before Windows 7 the box stays hidden whatever state is asked for.
    shown_ = IsWindowsVersion6OrLater(kMinorWindows7);
    return CCheckBox::OnInit();
}

int CCheckAuthenticationDlgStoreJobPC::AdjustState(int state) { return shown_ ? state : ControlState::Hidden; }

} // namespace UIProc
