/*
 * Loads, shows and stores the diagnostic mode, its output file and the folder for temporary spool
 * files, and pauses or resumes the printer's queue to suit the mode. LoadSettings fills the
 * dialog's strings and mode once, from the settings store and the spooler, whichever of the folder
 * text's OnInit and the dialog's OnInitDialog asks first. The browse buttons change only those
 * strings in memory, through the references the dialog hands out. Update and OK both go through
 * StoreSettings, which reads the radios afresh and writes the result.
 */
#include "ui/dialogs/DialogSpoolFile.h"

#include <iterator>
#include <memory>
#include <optional>

#include "platform/Com.h"
#include "platform/FileApi.h"
#include "platform/Process.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/ShellBrowse.h"
#include "services/AUDFCtrl.h"
#include "services/PrinterDataHelpers.h"
#include "ui/dialogs/SaveFileDialog.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

constexpr std::array<DWORD, 4> kDiagnosticModes = {0, 1, 2, 3};
constexpr char16_t kPrinterRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr DWORD kStoreChars = MAX_PATH;

// Label and pattern alternate, each closed by a null. The explicit null at the end and the
// literal's implicit one together close the list, so neither may be dropped.
constexpr char16_t kRsnFilter[] = u"rsn files(*.rsn)\0*.rsn\0all files(*.*)\0*.*\0";
constexpr char16_t kSaveTitle[] = u"Save";
constexpr char16_t kRsnExtension[] = u"rsn";
constexpr char16_t kFolderVerb[] = u"explore";

// HANDLE is a void pointer, so a unique_ptr to void with this deleter closes the printer on each
// return path.
struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

// The name points into the data manager's printer record and is not a copy, so it must not be kept
// beyond that record. Null stands for a missing manager, record or name alike.
LPCWSTR PrinterName(IUIDataManager* data)
{
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    return info && info->pPrinterName ? info->pPrinterName : nullptr;
}

// Pausing and resuming need administer access; reading does not.
PrinterHandle OpenOwnPrinter(IUIDataManager* data)
{
    const LPCWSTR name = PrinterName(data);
    if (!name)
        return nullptr;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(const_cast<LPWSTR>(name), &printer, &administer))
        return PrinterHandle(printer);
    // A user without administer rights still gets a handle for reading, so the dialog can load.
    // With such a handle a pause or resume in MatchQueueToMode is refused, and StoreSettings then
    // fails.
    if (OpenPrinterW(const_cast<LPWSTR>(name), &printer, nullptr))
        return PrinterHandle(printer);
    return nullptr;
}

bool IsPaused(HANDLE printer)
{
    DWORD needed = 0;
    // The first call has no buffer and is meant to fail; it only reports the size. That size
    // covers the strings behind the structure too, so sizeof(PRINTER_INFO_2W) would be too small.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    // A status that cannot be read gives the same answer as a running queue.
    if (needed == 0 || !GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return false;
    return (reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->Status & PRINTER_STATUS_PAUSED) != 0;
}

// Mode 3 keeps the queue paused, any other mode lets it run; true when the
// queue is as the mode wants it.
bool MatchQueueToMode(HANDLE printer, DWORD mode)
{
    const bool wantPaused = mode == kPausedDiagnosticMode;
    // A queue already in the wanted state needs no SetPrinterW call, so mode 0 on a running queue
    // succeeds even with a read-only handle. Mode 3 on a running queue pauses it, and mode 1 on a
    // paused one resumes it.
    if (IsPaused(printer) == wantPaused)
        return true;
    return SetPrinterW(printer, 0, nullptr, wantPaused ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME) != FALSE;
}

bool IsFolder(const std::u16string& path)
{
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so without the first
    // test a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CDialogOutputSpoolFileSettings* SpoolFileDialog(CComCtrl& control)
{
    return dynamic_cast<CDialogOutputSpoolFileSettings*>(control.GetDialog());
}

// The found flag tells an absent value from an empty one, which the returned string alone cannot;
// the choice between manual and automatic folder rests on it.
std::u16string ReadStoreString(IAUDFCtrl& store, LPCWSTR printer, bool& found)
{
    WCHAR text[kStoreChars] = {};
    DWORD length = kStoreChars;
    found = store.QueryStringValue(kPrinterRoot, printer, nullptr, kManualTempValue, text, &length) != FALSE;
    // Stored strings need not end in a null, so one is forced here before the array is read as a
    // string.
    text[kStoreChars - 1] = 0;
    return found ? std::u16string(text) : std::u16string();
}

// The printer's spool folder: the printer's own DefaultSpoolDirectory when its
// data holds one, else the print server's. A printer handle answers only
// what the printer's data holds; the spooler answers the folder every
// printer spools to for a handle of the server.
std::u16string SpoolFolderOf(HANDLE printer)
{
    WCHAR text[kStoreChars] = {};
    if (GetPrinterDataString(printer, kSpoolDirectoryValue, text, kStoreChars) == ERROR_SUCCESS && text[0] != 0)
        return text;
    HANDLE server = nullptr;
    // A null printer name opens the local print server instead of a printer.
    if (!OpenPrinterW(nullptr, &server, nullptr))
        return {};
    // The first read may have left text behind, which must not pass for the server's answer.
    text[0] = 0;
    const bool read = GetPrinterDataString(server, kSpoolDirectoryValue, text, kStoreChars) == ERROR_SUCCESS;
    ClosePrinter(server);
    return read ? std::u16string(text) : std::u16string();
}

int CALLBACK SelectStartFolder(HWND browser, UINT message, LPARAM, LPARAM data)
{
    // The browser can take a selection only once it is initialised. TRUE says that data is a path
    // string and not an item list.
    if (message == BFFM_INITIALIZED && data)
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

} // namespace

// Looks the controls up again on each call, so the methods that read the radios call it first and
// never work with pointers from an earlier lookup. One missing control makes the whole answer
// false.
bool CDialogOutputSpoolFileSettings::FindControls()
{
    const auto ids = ExtendedSettingIds(UIManager());
    // The radio ids lie next to each other in the id record from SpoolRadios on, and radio i
    // stands for kDiagnosticModes[i]; both orders must stay in step.
    for (std::size_t i = 0; i < modeRadios_.size(); ++i)
        modeRadios_[i] = FindControl(ids[ExtendedSettingId::SpoolRadios + i]);
    folderText_ = FindControl(ids[ExtendedSettingId::SpoolFolderText]);
    automaticRadio_ = FindControl(ids[ExtendedSettingId::AutomaticTempRadio]);
    manualRadio_ = FindControl(ids[ExtendedSettingId::ManualTempRadio]);
    for (CComCtrl* radio : modeRadios_)
        if (!radio)
            return false;
    return folderText_ && automaticRadio_ && manualRadio_;
}

int CDialogOutputSpoolFileSettings::LoadSettings()
{
    // A second read would overwrite a file or folder the user has picked since. After a failure
    // loaded_ stays false, so the next call tries again.
    if (loaded_)
        return 1;
    IUIDataManager* data = DataManager();
    IAUDFCtrl* store = data ? data->GetAUDFController() : nullptr;
    const LPCWSTR printerName = PrinterName(data);
    PrinterHandle printer = OpenOwnPrinter(data);
    if (!store || !printerName || !printer)
        return 0;
    diagnosticFile_.clear();
    spoolFolder_.clear();
    manualFolder_.clear();
    WCHAR text[kStoreChars] = {};
    // A value that is not stored is no failure: the file name stays empty here, and the mode below
    // keeps its initial 0.
    if (store->QueryStringAtPath(kDiagnosticKey, kDiagnosticFileValue, text, kStoreChars))
        diagnosticFile_ = text;
    manualFolder_ = ReadStoreString(*store, printerName, manualChosen_);
    spoolFolder_ = SpoolFolderOf(printer.get());
    DWORD mode = 0;
    if (store->QueryDWORDAtPath(kDiagnosticKey, kDiagnosticModeValue, &mode))
        mode_ = mode;
    loaded_ = true;
    return 1;
}

int CDialogOutputSpoolFileSettings::OnInitDialog()
{
    if (!FindControls() || !LoadSettings())
        return 0;
    // A stored mode without a radio shows as the first one: 2 gives index 2, while 7 matches
    // nothing and leaves 0.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < kDiagnosticModes.size(); ++i)
        if (kDiagnosticModes[i] == mode_)
            shown = i;
    for (std::size_t i = 0; i < modeRadios_.size(); ++i)
        SetRadioChecked(modeRadios_[i], i == shown);
    // The value's presence alone decides, so a stored but empty manual folder still shows as
    // manual.
    SetRadioChecked(automaticRadio_, !manualChosen_);
    SetRadioChecked(manualRadio_, manualChosen_);
    return 1;
}

DWORD CDialogOutputSpoolFileSettings::GetSelectedMode()
{
    if (!loaded_ || !FindControls())
        return 0;
    // The test comes before the decrement, so i runs 3, 2, 1. Radio 0 needs no test, because the
    // fall-through answer is its mode, 0.
    for (std::size_t i = modeRadios_.size(); i-- > 1;)
        if (IsRadioChecked(modeRadios_[i]))
            return kDiagnosticModes[i];
    return 0;
}

bool CDialogOutputSpoolFileSettings::IsManualFolderChosen()
{
    return loaded_ && FindControls() && IsRadioChecked(manualRadio_);
}

// Works in a fixed order: mode, queue, diagnostic file, temporary folder. The first failing step
// ends it, and steps already done are not undone, so false does not mean that nothing changed.
bool CDialogOutputSpoolFileSettings::StoreSettings(CComCtrl& reporter, bool fromOK)
{
    IUIDataManager* data = DataManager();
    IAUDFCtrl* store = data ? data->GetAUDFController() : nullptr;
    const LPCWSTR printerName = PrinterName(data);
    PrinterHandle printer = OpenOwnPrinter(data);
    if (!store || !printerName || !printer)
        return false;
    const DWORD mode = GetSelectedMode();
    const bool manual = IsManualFolderChosen();
    if (!store->SetDWORDAtPath(kDiagnosticKey, kDiagnosticModeValue, mode))
        return false;
    // A queue left running in mode 3 would print away the files the mode keeps.
    if (!MatchQueueToMode(printer.get(), mode))
        return false;
    // Only OK fills in a file; Update stores the empty name as it is. The chosen path stays in
    // diagnosticFile_, so a second OK after a later failure neither chooses nor reports it again.
    if (fromOK && mode == 1 && diagnosticFile_.empty()) {
        diagnosticFile_ = CommonAppDataFile(kDiagnosticFileTail);
        if (diagnosticFile_.empty())
            return false;
        reporter.ShowFunctionMessage(DiagnosticMessage::DiagnosticFileChosen, {diagnosticFile_});
    }
    // The length counts the closing null, so an empty name is stored with length 1.
    if (!store->SetStringAtPath(kDiagnosticKey, kDiagnosticFileValue, diagnosticFile_.c_str(),
                                static_cast<DWORD>(diagnosticFile_.size() + 1)))
        return false;
    if (manual)
        return store->SetStringValue(kPrinterRoot, printerName, nullptr, kManualTempValue, manualFolder_.c_str(),
                                     static_cast<DWORD>(manualFolder_.size() + 1)) != FALSE;
    // The automatic folder is the absence of the value, not an empty one.
    store->DeleteValueOf(kPrinterRoot, printerName, nullptr, kManualTempValue);
    // Reading back decides success instead of the delete call's answer, so a value that was never
    // there counts as removed.
    bool stillThere = false;
    ReadStoreString(*store, printerName, stillThere);
    return !stillThere;
}

int CButtonUpdateOutputSpoolFile::OnClick()
{
    CDialogOutputSpoolFileSettings* dialog = SpoolFileDialog(*this);
    if (!dialog || !dialog->StoreSettings(*this, false)) {
        ShowFunctionMessage(DiagnosticMessage::NotStored, {});
        return 0;
    }
    ShowFunctionMessage(DiagnosticMessage::Stored, {});
    return 1;
}

int COKButtonOutputSpoolFile::OnClick()
{
    CDialogOutputSpoolFileSettings* dialog = SpoolFileDialog(*this);
    if (!dialog)
        return 0;
    // A choice that could not be stored keeps the dialog open instead of
    // closing as if it had been.
    if (!dialog->StoreSettings(*this, true)) {
        ShowFunctionMessage(DiagnosticMessage::NotStored, {});
        return 0;
    }
    // The base class's click comes last, after the choices are stored, and its answer is narrowed
    // to 1 or 0.
    return COKButton::OnClick() ? 1 : 0;
}

int CButtonSelectOutputRSNFilePath::OnClick()
{
    CDialogOutputSpoolFileSettings* dialog = SpoolFileDialog(*this);
    if (!dialog)
        return 0;
    // The filter's length is its size less the implicit null, which keeps the embedded nulls that
    // a plain string length would stop at. The chosen path only goes into the dialog's string;
    // StoreSettings writes it later.
    const std::optional<std::u16string> chosen = AskSaveFileName(
        {dialog->GetHwnd(), {kRsnFilter, std::size(kRsnFilter) - 1}, kSaveTitle, kRsnExtension, {}});
    if (!chosen)
        return 0;
    dialog->DiagnosticFile() = *chosen;
    return 1;
}

int CButtonOpenEMFFilePathFolder::OnClick()
{
    CDialogOutputSpoolFileSettings* dialog = SpoolFileDialog(*this);
    // The folder comes from printer data anyone with access to the queue can
    // set: it is opened only when it is an existing folder, and as a folder.
    if (!dialog || !IsFolder(dialog->SpoolFolder()))
        return 0;
    ShellExecuteW(dialog->GetHwnd(), kFolderVerb, dialog->SpoolFolder().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return 1;
}

int CButtonSelectOutputTMPFilePath::OnClick()
{
    CDialogOutputSpoolFileSettings* dialog = SpoolFileDialog(*this);
    if (!dialog)
        return 0;
    BROWSEINFOW info{};
    info.hwndOwner = dialog->GetHwnd();
    info.lpszTitle = u"";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = SelectStartFolder;
    // This pointer must stay valid until the browser closes, so the manual folder may be assigned
    // only after SHBrowseForFolderW has returned.
    info.lParam = reinterpret_cast<LPARAM>(dialog->ManualFolder().c_str());
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    if (!list)
        return 1; // cancelled: the manual folder stays as it was
    WCHAR path[MAX_PATH] = {};
    // An item without a file system path leaves the manual folder unchanged.
    if (SHGetPathFromIDListW(list, path))
        dialog->ManualFolder() = path;
    // The item list belongs to the caller and has to be freed on this path whether or not the
    // conversion worked.
    CoTaskMemFree(list);
    return 1;
}

int CTextEMFFilePathFolder::OnInit()
{
    auto* dialog = dynamic_cast<CDialogOutputSpoolFileSettings*>(GetDialog());
    // Loading here makes the folder available even when this control is set up before the dialog's
    // own OnInitDialog has run.
    if (!dialog || !dialog->LoadSettings())
        return 0;
    const int initialised = CText::OnInit();
    SetDlgItemTextW(dialog->GetHwnd(), static_cast<int>(GetCtrlID()), dialog->SpoolFolder().c_str());
    return initialised;
}

} // namespace UIProc
