// properties: opens the printer's document property sheet (its printing
// preferences) or, with --device, its device property sheet, the way the
// printer folder does: through the driver's UI module named by the driver
// information and the common property sheet, with the actions of `zqspool
// dialog` on the active page and --press on the sheet's own buttons. The
// topmost window is written as PNG and the sheet ends with Cancel, or with OK
// when --ok is given: the document sheet's DEVMODE then becomes the user's
// printing preferences, and the device sheet stores the device properties
// itself.
//
// screenshots: writes every page of both sheets and every dialog of the
// printer's style template that opens by id (and belongs to a function of
// the printer's model, and is not hidden on the printer by the template's
// condition) as PNG files, each on the user's stored printing preferences;
// nothing is stored. The custom message
// dialog shows only the message it is given: it is opened as the driver opens
// it, with a custom message of the style template (one that the printer's
// model raises first); without one that shows, it is left out and the reason
// is named on standard error.
// A control node of a page or dialog that made no control object (its type
// has no class) is named on standard error and the command fails, after the
// other pictures are written.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/WinSpoolDriver.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DialogScript.h"
#include "tools/zqspool/DriverModule.h"
#include "tools/zqspool/JobInterruption.h"
#include "tools/zqspool/KeptStores.h"
#include "tools/zqspool/PrinterUI.h"
#include "tools/zqspool/ScriptOptions.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/UIProcPaperInfo.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTControlInfo.h"
#include "uires/USTDialogInfo.h"

namespace {

using namespace zq::spool;

constexpr const char* kProperties = "properties";
constexpr const char* kScreenshots = "screenshots";
constexpr const char16_t kDevicePropertyValue[] = u"ZQDeviceProperty";

// Which sheet, its export and its name in files and messages.
struct SheetKind {
    bool device;
    const char* exportName;
    const char* name;
};
constexpr SheetKind kDocumentSheet{false, "DrvDocumentPropertySheets", "document"};
constexpr SheetKind kDeviceSheet{true, "DrvDevicePropertySheets", "device"};

// A record of the two-call size protocol; empty when refused.
template <typename Get>
std::vector<BYTE> ReadRecord(Get get)
{
    DWORD needed = 0;
    get(nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !get(buffer.data(), needed, &needed))
        buffer.clear();
    return buffer;
}

std::vector<BYTE> PrinterRecord(HANDLE printer, DWORD level)
{
    return ReadRecord([&](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinterW(printer, level, data, size, needed) != FALSE;
    });
}

// Every value of the printer's data by name.
std::map<std::u16string, std::vector<BYTE>> AllPrinterData(HANDLE printer)
{
    std::map<std::u16string, std::vector<BYTE>> values;
    for (DWORD index = 0;; ++index) {
        DWORD nameNeeded = 0;
        DWORD type = 0;
        DWORD dataNeeded = 0;
        const DWORD sized = EnumPrinterDataW(printer, index, nullptr, 0, &nameNeeded, &type, nullptr, 0, &dataNeeded);
        if (sized != ERROR_MORE_DATA && sized != ERROR_SUCCESS)
            break;
        std::vector<WCHAR> name(nameNeeded / sizeof(WCHAR) + 1);
        std::vector<BYTE> data(dataNeeded);
        if (EnumPrinterDataW(printer, index, name.data(), static_cast<DWORD>(name.size() * sizeof(WCHAR)), &nameNeeded,
                             &type, data.data(), dataNeeded, &dataNeeded) != ERROR_SUCCESS)
            break;
        data.resize(dataNeeded);
        values[std::u16string(name.data())] = std::move(data);
    }
    return values;
}

// The DEVMODE a printer-information level carries (8 the printer's default,
// 9 the user's printing preferences); empty when none.
std::vector<BYTE> LevelDevMode(HANDLE printer, DWORD level)
{
    const std::vector<BYTE> record = PrinterRecord(printer, level);
    const DEVMODEW* devMode = record.size() >= sizeof(PRINTER_INFO_8W)
                                  ? reinterpret_cast<const PRINTER_INFO_8W*>(record.data())->pDevMode
                                  : nullptr;
    if (devMode == nullptr)
        return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
    return std::vector<BYTE>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
}

// What a sheet run may write: the printer's data, its default settings and
// the user's printing preferences.
struct StoredState {
    std::map<std::u16string, std::vector<BYTE>> data;
    std::vector<BYTE> printerDefaults;
    std::vector<BYTE> preferences;
};

StoredState ReadStoredState(HANDLE printer)
{
    return {AllPrinterData(printer), LevelDevMode(printer, 8), LevelDevMode(printer, 9)};
}

// The language the user chose on a sheet, as the driver's language module
// keeps it for the user under the driver's key; empty when none is kept.
std::vector<BYTE> KeptLanguage(HANDLE printer)
{
    const std::vector<BYTE> record = PrinterRecord(printer, 2);
    const auto* info = record.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(record.data());
    if (!info || !info->pDriverName)
        return {};
    const std::u16string key = std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + info->pDriverName;
    return ReadRecord([&](LPBYTE data, DWORD size, LPDWORD needed) {
        *needed = size;
        const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), u"LMWLanguage", RRF_RT_REG_DWORD, nullptr,
                                          data, needed);
        return read == ERROR_SUCCESS;
    });
}

// One sheet to show: the printer, its driver's module and the header the
// sheet function reads; for the document sheet the DEVMODE buffers.
class SheetSession {
public:
    SheetSession(const SheetKind& kind, HANDLE printer, HMODULE module, const std::string& printerName)
        : kind_(kind), printer_(printer), module_(module), name_(Wide(printerName))
    {
    }

    // Binds the sheet function and prepares the header; false with the reason.
    bool Prepare(std::string& reason)
    {
        if (!BindExport(module_, kind_.exportName, function_, reason))
            return false;
        if (kind_.device) {
            device_ = DEVICEPROPERTYHEADER{sizeof(DEVICEPROPERTYHEADER), 0, printer_, name_.data()};
            return true;
        }
        in_ = StartingDevMode(printer_);
        document_ = DOCUMENTPROPERTYHEADER{};
        document_.cbSize = sizeof(DOCUMENTPROPERTYHEADER);
        document_.hPrinter = printer_;
        document_.pszPrinterName = name_.data();
        // The size query, as the spooler asks before it gives the buffers.
        const LONG size = function_(nullptr, reinterpret_cast<LPARAM>(&document_));
        if (size <= 0) {
            reason = std::string("the driver's ") + kind_.exportName + " does not give the size of its DEVMODE";
            return false;
        }
        out_.assign(static_cast<std::size_t>(size), 0);
        document_.pdmIn = in_.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in_.data());
        document_.pdmOut = reinterpret_cast<DEVMODEW*>(out_.data());
        document_.cbOut = static_cast<DWORD>(out_.size());
        document_.fMode = DM_OUT_BUFFER | DM_PROMPT | (in_.empty() ? 0 : DM_IN_BUFFER);
        return true;
    }

    // Shows the sheet with the script; CPSUI_OK, CPSUI_CANCEL or
    // ERR_CPSUI_GETLASTERROR.
    LONG Show(std::function<void(HWND)> script)
    {
        zq::ui::ClearScripts();
        zq::ui::QueuePropertySheetScript(std::move(script));
        const LPARAM header = kind_.device ? reinterpret_cast<LPARAM>(&device_) : reinterpret_cast<LPARAM>(&document_);
        DWORD result = 0;
        const LONG shown = CommonPropertySheetUIW(nullptr, function_, header, &result);
        zq::ui::ClearScripts();
        return shown;
    }

    // The DEVMODE the document sheet left for the caller; null when none.
    const DEVMODEW* Output() const
    {
        const auto* devMode = reinterpret_cast<const DEVMODEW*>(out_.data());
        return out_.size() >= sizeof(DEVMODEW) && devMode->dmSize != 0 ? devMode : nullptr;
    }

private:
    const SheetKind& kind_;
    HANDLE printer_;
    HMODULE module_;
    std::u16string name_;
    PFNPROPSHEETUI function_ = nullptr;
    DEVICEPROPERTYHEADER device_{};
    DOCUMENTPROPERTYHEADER document_{};
    std::vector<BYTE> in_;
    std::vector<BYTE> out_;
};

// What the confirmed sheet stored, printed as one line.
bool StoreDocumentOutput(HANDLE printer, const SheetSession& session, std::string& stored, std::string& reason)
{
    const DEVMODEW* output = session.Output();
    if (!output) {
        stored = "nothing";
        return true;
    }
    PRINTER_INFO_9W preferences{const_cast<DEVMODEW*>(output)};
    if (!SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&preferences), 0)) {
        reason = "the printing preferences cannot be stored: " + ErrorText(GetLastError());
        return false;
    }
    stored = "printing preferences";
    return true;
}

int RunProperties(const Args& args)
{
    ScriptRequest request;
    std::string reason;
    if (!ParseScriptRequest(args, true, request, reason))
        return Fail(kProperties, reason);
    if (request.positional.size() != 1)
        return Fail(kProperties, CommandUsage(kProperties));
    const std::string& printerName = request.positional[0];
    const SheetKind& kind = request.device ? kDeviceSheet : kDocumentSheet;
    PrinterHandle printer;
    ModuleHandle module;
    const ACCESS_MASK access = request.device ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE;
    if (!OpenDriverModule(printerName, printer, module, reason, access))
        return Fail(kProperties, reason);
    SheetSession session(kind, printer.get(), module.get(), printerName);
    if (!session.Prepare(reason))
        return Fail(kProperties, printerName + ": " + reason);
    WarnOfUnusableUserDataFile(printer.get());
    const StoredState before = ReadStoredState(printer.get());
    const std::vector<BYTE> languageBefore = KeptLanguage(printer.get());

    DialogDriver driver(request.script, 0);
    PrepareMessageBoxes(request.script);
    std::string titles;
    std::string pageFailure;
    const LONG shown = session.Show([&](HWND sheet) {
        const int pages = SheetPageCount(sheet);
        for (int i = 0; i < pages; ++i)
            titles += "page " + std::to_string(i + 1) + ": " + SheetPageTitle(sheet, i) + "\n";
        if (request.page > pages) {
            pageFailure = "page " + std::to_string(request.page) + " is beyond the sheet's " + std::to_string(pages) +
                          " pages";
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return;
        }
        driver.RunSheet(sheet, request.page);
    });
    if (!pageFailure.empty())
        return Fail(kProperties, pageFailure);
    if (!driver.Failure().empty())
        return Fail(kProperties, driver.Failure());
    if (!driver.Ran() || shown == ERR_CPSUI_GETLASTERROR)
        return Fail(kProperties, printerName + ": the " + std::string(kind.name) + " property sheet cannot be shown");
    if (const Action* untaken = driver.Untaken())
        return Fail(kProperties, "the sheet was closed before " + untaken->option);

    std::string documentStored = "nothing";
    if (shown == CPSUI_OK && !kind.device && !StoreDocumentOutput(printer.get(), session, documentStored, reason))
        return Fail(kProperties, printerName + ": " + reason);
    // Everything the run wrote, whoever wrote it: the device sheet and its
    // dialogs write the printer's records themselves (at once, on Apply or
    // on OK), even when the sheet is then cancelled.
    const StoredState after = ReadStoredState(printer.get());
    std::vector<std::string> written;
    if (documentStored != "nothing" || after.preferences != before.preferences)
        written.push_back("printing preferences");
    if (after.printerDefaults != before.printerDefaults)
        written.push_back("printer defaults");
    // The other values of the printer's data the run wrote (the model name
    // and configuration a printer-information dialog resets, the status
    // monitor's setting an ink sheet takes over...), by name.
    std::string otherData;
    for (const auto& [name, value] : after.data) {
        const auto old = before.data.find(name);
        if (old != before.data.end() && old->second == value)
            continue;
        if (name == kDevicePropertyValue)
            written.push_back("device properties");
        else
            otherData += " " + Narrow(name);
    }
    for (const auto& [name, value] : before.data) {
        if (after.data.find(name) == after.data.end())
            otherData += " " + Narrow(name) + " (deleted)";
    }
    // The language chosen on either sheet is kept for the user at OK, apart
    // from the printer's records.
    if (KeptLanguage(printer.get()) != languageBefore)
        written.push_back("language");
    std::string stored;
    for (const std::string& item : written)
        stored += (stored.empty() ? "" : ", ") + item;
    if (stored.empty())
        stored = "nothing";
    std::fputs(titles.c_str(), stdout);
    PrintShownTexts(driver);
    PrintMessageBoxes();
    std::printf("result: %s\nstored: %s\n", shown == CPSUI_OK ? "ok" : "cancel", stored.c_str());
    if (!otherData.empty())
        std::printf("printer data written:%s\n", otherData.c_str());
    return 0;
}

// ---- screenshots ----

bool SaveWindow(HWND window, const std::filesystem::path& file, std::string& reason)
{
    return SaveWindowPicture(window, file.string(), reason);
}

// The control nodes of the dialog's style-template node that made no control
// object, as "control ID (type T)".
std::vector<std::string> MissingControls(UIProc::CDialogCommon* dialog)
{
    std::vector<std::string> missing;
    UIRes::CUSTDialogInfo* node = dialog ? dialog->GetNode() : nullptr;
    if (!node)
        return missing;
    std::vector<const UIRes::CUSTControlInfo*> made;
    for (const auto& [type, control] : dialog->Controls())
        made.push_back(control->GetNode());
    for (const auto& control : node->GetControls()) {
        if (std::find(made.begin(), made.end(), control.get()) != made.end())
            continue;
        DWORD id = 0;
        DWORD type = 0;
        control->GetAttribute(UIRes::USTAttr::CtrlId, &id);
        control->GetAttribute(UIRes::USTAttr::Type, &type);
        missing.push_back("control " + std::to_string(id) + " (type " + std::to_string(type) + ")");
    }
    return missing;
}

// Names each missing control of a written window on standard error; false
// when there was one.
bool ReportMissing(const std::string& what, const std::vector<std::string>& missing)
{
    for (const std::string& control : missing)
        ErrorLine(std::string(kScreenshots) + ": " + what + ": " + control + " has no class and is missing");
    return missing.empty();
}

// Every page of one sheet, activated in turn and written; the sheet is
// cancelled. False with the reason; a page written with controls missing
// clears complete instead.
bool WriteSheetPages(const SheetKind& kind, HANDLE printer, HMODULE module, const std::string& printerName,
                     const std::filesystem::path& folder, bool& complete, std::string& reason)
{
    SheetSession session(kind, printer, module, printerName);
    if (!session.Prepare(reason))
        return false;
    std::string failure;
    bool ran = false;
    session.Show([&](HWND sheet) {
        ran = true;
        const int pages = SheetPageCount(sheet);
        for (int i = 0; i < pages && failure.empty(); ++i) {
            const std::filesystem::path file = folder /
                                               (std::string(kind.name) + "-page-" + std::to_string(i + 1) + ".png");
            const std::string page = "page " + std::to_string(i + 1) + " of the " + kind.name + " sheet";
            if (!SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0)) {
                failure = page + " cannot be activated";
                break;
            }
            const auto window = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (!ReportMissing(page, MissingControls(DialogObject(window))))
                complete = false;
            if (SaveWindow(sheet, file, failure))
                std::printf("%s\n", file.string().c_str());
        }
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    if (!ran && failure.empty())
        failure = "the " + std::string(kind.name) + " property sheet cannot be shown";
    reason = failure;
    return failure.empty();
}

// The custom messages of the style template, which the custom message dialog
// shows: those an element of the printer's model raises first, then the
// others, each in template order. Messages shown only through a case are left
// out.
std::vector<DWORD> CustomMessages(UIRes::CUIStyleTemplateManager& templates, const UICore::CUICore* engine)
{
    std::vector<DWORD> functions;
    if (engine)
        engine->GetFunctionIdList(&functions, 0, 0);
    std::vector<DWORD> raised;
    for (DWORD fid : functions) {
        UICore::CCoreFunction* function = engine->FindFunction(fid);
        if (!function || !function->EnsureElements())
            continue;
        for (const auto& element : function->Elements()) {
            LONG mid = 0;
            if (element && element->GetAttribute(UICore::kSelfKind, UICore::NodeAttr::Mid, &mid) && mid > 0)
                raised.push_back(static_cast<DWORD>(mid));
        }
    }
    std::vector<DWORD> messages;
    std::vector<DWORD> others;
    for (const auto& node : templates.Messages()) {
        DWORD mid = 0;
        DWORD flag = 0;
        if (!node || !node->GetAttribute(UIRes::USTAttr::Mid, &mid))
            continue;
        node->GetAttribute(UIRes::USTAttr::Flag, &flag);
        if (!(flag & UIRes::USTFlag::MessageCustomDialog) || (flag & UIRes::kMessageOffByIdAlone))
            continue;
        (std::find(raised.begin(), raised.end(), mid) != raised.end() ? messages : others).push_back(mid);
    }
    messages.insert(messages.end(), others.begin(), others.end());
    return messages;
}

// Shows one message through the UI manager, as the driver does, with the
// driver's script on the dialog that shows it.
void ShowScriptedMessage(UIProc::CUIDataPackageCommon& package, DWORD messageId, DialogDriver& driver)
{
    zq::ui::ClearScripts();
    PrepareMessageBoxes(driver.GetScript());
    zq::ui::QueueModalScript([&driver](HWND dialog) { driver.RunLevel(dialog); });
    package.GetUIProcManager()->ShowMessage(messageId, nullptr, &package, {}, 0, 0, nullptr, nullptr);
    zq::ui::ClearScripts();
}

// The kind of the paper mismatch alert's dialog node.
constexpr DWORD kPaperAlertKind = 446;

// Whether the printer reports paper other than the job's, which is what the
// paper mismatch alert is raised for.
bool PaperDiffers(UIProc::CUIDataPackageCommon& package)
{
    const DWORD check = UIProc::CUIProcPaperInfo(&package).CheckPaper();
    return (check & UIProc::PaperMismatch::NotChecked) == 0 && (check & UIProc::PaperMismatch::Both) != 0;
}

// Every dialog of the style template that opens by id, run as `zqspool
// dialog` runs it; a dialog that does not open, and a missing control of one
// that does, is named on standard error.
bool WriteDialogs(HANDLE printer, const std::filesystem::path& folder, std::string& reason)
{
    std::unique_ptr<UIProc::CUIDataPackageUniv> package = OpenUIPackage(printer, reason);
    if (!package)
        return false;
    UIRes::CUIStyleTemplateManager* templates = package->GetDataManager()->GetStyleTemplateManager();
    if (!templates) {
        reason = "the printer's UI style template cannot be loaded";
        return false;
    }
    // The pages' own dialogs show only inside their sheets.
    std::vector<DWORD> pages;
    for (const auto* sheet : {&templates->DocumentPages(), &templates->DevicePages()}) {
        for (const auto& node : *sheet) {
            WORD did = 0;
            if (node->GetDialogID(&did))
                pages.push_back(did);
        }
    }
    // So does the current-settings popup beside the document sheet.
    std::array<WORD, UIProc::CurrentSettingsField::Count> current{};
    if (UIProc::CUIProcManagerCommon* manager = package->GetUIProcManager())
        manager->GetCurrentSettingsIds(current);
    if (current[UIProc::CurrentSettingsField::DialogId] != 0)
        pages.push_back(current[UIProc::CurrentSettingsField::DialogId]);
    // A dialog node that names the function it belongs to (the stamp
    // dialogs of each line's stamp slot) is for printers whose model has
    // that function: on the others it would open with none of its controls.
    const UICore::CUICore* engine = package->GetDataManager()->GetUICore();
    std::vector<DWORD> ids;
    for (const auto& node : templates->Dialogs()) {
        DWORD did = 0;
        DWORD function = 0;
        if (!node->GetAttribute(UIRes::USTAttr::Did, &did) || did == 0 ||
            std::find(pages.begin(), pages.end(), did) != pages.end())
            continue;
        if (node->GetAttribute(UIRes::USTAttr::Fid, &function) && function != 0 && engine &&
            !engine->HasFunction(function))
            continue;
        // A dialog the template hides on the printer (one only the other
        // product line offers) is not offered here.
        if (UIProc::CUIProcManagerCommon* owner = package->GetUIProcManager();
            owner && owner->IsHiddenByCondition(node.get()))
            continue;
        ids.push_back(did);
    }
    UIProc::CUIProcManagerCommon* manager = package->GetUIProcManager();
    const DWORD messageDialog = manager ? manager->GetCustomMessageDialogID() : 0;
    bool all = true;
    for (DWORD id : ids) {
        const std::filesystem::path file = folder / ("dialog-" + std::to_string(id) + ".png");
        Script script;
        script.screenshot = file.string();
        std::vector<std::string> missing;
        script.inspect = [&missing](HWND window) { missing = MissingControls(DialogObject(window)); };
        DialogDriver driver(script, id);
        UIRes::CUSTDialogInfo* node = templates->FindDialogInfo(id, 0);
        DWORD kind = 0;
        if (node && node->GetAttribute(UIRes::USTAttr::Type, &kind) && kind == kPaperAlertKind &&
            !PaperDiffers(*package)) {
            // Opened on paper that matches, it would claim a difference and
            // offer no tray to take paper from: the sheet never raises it so.
            continue;
        }
        if (id == messageDialog) {
            // Without a message it would be an empty box: the first custom
            // message that shows (one the user switched off does not) fills it.
            for (DWORD message : CustomMessages(*templates, engine)) {
                ShowScriptedMessage(*package, message, driver);
                if (driver.Ran() || !driver.Failure().empty())
                    break;
            }
            if (!driver.Ran() && driver.Failure().empty()) {
                ErrorLine(std::string(kScreenshots) + ": dialog " + std::to_string(id) +
                          " is left out: it shows only the message it is given, and no custom message of the "
                          "printer's style template shows");
                continue;
            }
        } else {
            RunScriptedDialog(*package, id, driver);
        }
        std::string failure = driver.Failure();
        if (!ReportMissing("dialog " + std::to_string(id), missing))
            all = false;
        if (driver.Ran() && failure.empty()) {
            std::printf("%s\n", file.string().c_str());
            continue;
        }
        // A picture of a dialog that did not run through is not kept.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        ErrorLine(std::string(kScreenshots) + ": dialog " + std::to_string(id) + " does not open" +
                  (failure.empty() ? "" : ": " + failure));
        all = false;
    }
    if (!all)
        reason.clear();
    return all;
}

int RunScreenshots(const Args& args)
{
    Options options;
    std::string reason;
    if (!ParseOptions(args, {}, options, reason))
        return Fail(kScreenshots, reason);
    if (options.positional.size() != 2)
        return Fail(kScreenshots, CommandUsage(kScreenshots));
    const std::string& printerName = options.positional[0];
    const std::filesystem::path folder = options.positional[1];
    // What opening the sheets and dialogs stores at once (printer data a
    // page takes over, the settings store) goes back when the run ends, also
    // on a signal: the pictures store nothing.
    JobInterruption interruption;
    const CKeptStores keptStores(interruption);
    PrinterHandle printer;
    ModuleHandle module;
    if (!OpenDriverModule(printerName, printer, module, reason, PRINTER_ACCESS_USE))
        return Fail(kScreenshots, reason);
    // Nothing, not even the empty folder, is left where the pictures may not go.
    if (!MayWriteThere(folder.string(), reason))
        return Fail(kScreenshots, reason);
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder))
        return Fail(kScreenshots,
                    "the folder " + folder.string() + " cannot be created" + (code ? ": " + code.message() : ""));
    bool complete = true;
    for (const SheetKind* kind : {&kDocumentSheet, &kDeviceSheet}) {
        if (!WriteSheetPages(*kind, printer.get(), module.get(), printerName, folder, complete, reason))
            return Fail(kScreenshots, printerName + ": " + reason);
    }
    if (!WriteDialogs(printer.get(), folder, reason)) {
        if (!reason.empty())
            return Fail(kScreenshots, printerName + ": " + reason);
        return 1;
    }
    return complete ? 0 : 1;
}

const GroupRegistrar kPropertiesGroup(
    "properties",
    {
        {kProperties,
         "properties PRINTER [--device] [--page N] [--press ok|apply|cancel]... "
         "[--answer ok|cancel|yes|no|ok+suppress]... [--screenshot FILE] [--popup-screenshot FILE] [--ok]",
         "opens the printer's printing preferences (--device: its device properties) with the actions given and "
         "cancels it (OK with --ok: stores what the sheet gives)",
         RunProperties, true, ScriptOptions(true)},
        {kScreenshots, "screenshots PRINTER DIR",
         "writes every page of both property sheets and every dialog of the printer's UI as PNG files in DIR",
         RunScreenshots},
    });

} // namespace
