// dialog: runs one dialog of the printer's UI style template as the driver's
// UI would, drives it with the actions given (clicks, selections, texts,
// keys, message-box answers) in order, writes the innermost open dialog as a
// PNG and cancels every open dialog (OK with --ok), so that a person or a
// script sees what a user would see. The printer's UI data package is made
// as the document sheet makes it, on the user's stored printing preferences;
// nothing is stored: its settings are thrown away at the end, and what its
// dialogs stored at once (user data, registry and printer data, the printer's
// own copies of the driver's files, the settings store, the trace log) is put
// back.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/zqspool/Command.h"
#include "tools/zqspool/DialogScript.h"
#include "tools/zqspool/JobInterruption.h"
#include "tools/zqspool/KeptQueueFiles.h"
#include "tools/zqspool/KeptStores.h"
#include "tools/zqspool/KeptUserData.h"
#include "tools/zqspool/PrinterUI.h"
#include "tools/zqspool/ScriptOptions.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIStyleTemplateManager.h"

namespace {

using namespace zq::spool;

constexpr const char* kDialogWhat = "dialog";

int RunDialogCommand(const Args& args)
{
    ScriptRequest request;
    std::string reason;
    if (!ParseScriptRequest(args, false, request, reason))
        return Fail(kDialogWhat, reason);
    DWORD dialogId = 0;
    if (request.positional.size() != 2)
        return Fail(kDialogWhat, CommandUsage(kDialogWhat));
    const std::string& printerName = request.positional[0];
    if (!ParseDword(request.positional[1], dialogId))
        return Fail(kDialogWhat, "malformed dialog id " + request.positional[1]);
    // Before the UI starts any thread: a signal during the run puts back what
    // the run stored.
    JobInterruption interruption;
    // What the run writes from here on to the registry, the settings store
    // and the trace log goes back when it ends, after every window and the
    // printer's UI are gone.
    const CKeptStores keptStores(interruption);
    // A change of model deletes the printer's copies of the driver's files,
    // which nothing makes again once the run put the printer's data back.
    CKeptQueueFiles keptCopies(interruption);
    PrinterHandle printer = OpenPrinterForUse(printerName, reason);
    if (!printer)
        return Fail(kDialogWhat, reason);
    std::unique_ptr<UIProc::CUIDataPackageUniv> package = OpenUIPackage(printer.get(), reason);
    if (!package)
        return Fail(kDialogWhat, printerName + ": " + reason);
    UIRes::CUIStyleTemplateManager* templates = package->GetDataManager()->GetStyleTemplateManager();
    if (!templates || !templates->FindDialogInfo(dialogId, 0))
        return Fail(kDialogWhat, printerName + ": the UI style template has no dialog " + std::to_string(dialogId));

    keptCopies.Keep(*package->GetDataManager(), printer.get());
    DialogDriver driver(request.script, dialogId);
    int result = 0;
    {
        // A dialog that stores at once (a saved paper size, a preset) is
        // taken back with the rest of the run.
        const CKeptUserData kept(*package->GetDataManager(), printer.get(), interruption);
        if (!kept.Ready(reason))
            return Fail(kDialogWhat, printerName + ": " + reason);
        result = RunScriptedDialog(*package, dialogId, driver);
    }
    if (!driver.Failure().empty())
        return Fail(kDialogWhat, driver.Failure());
    if (!driver.Ran())
        return Fail(kDialogWhat, printerName + ": dialog " + std::to_string(dialogId) +
                                     " cannot be shown for this printer (result " + std::to_string(result) + ")");
    if (const Action* untaken = driver.Untaken())
        return Fail(kDialogWhat, "the dialog was closed before " + untaken->option);
    PrintShownTexts(driver);
    PrintMessageBoxes();
    std::printf("result: %d\n", result);
    return 0;
}

const GroupRegistrar kDialogGroup(
    "dialog", {
                  {"dialog",
                   "dialog PRINTER DIALOG-ID [--click CTRLID]... [--select CTRLID=INDEX]... [--text CTRLID=TEXT]... "
                   "[--type CTRLID=TEXT]... [--spin CTRLID=up|down]... [--slide CTRLID=POS]... "
                   "[--key esc|enter|tab|f1|CHORD]... [--menu CTRLID=INDEX]... [--chord-click CTRLID=CHORD]... "
                   "[--click-at CTRLID=X,Y]... "
                   "[--drag CTRLID=X1,Y1:X2,Y2]... [--wait MS]... [--wait-idle MS]... [--show-text CTRLID]... "
                   "[--show-controls]... "
                   "[--answer ok|cancel|yes|no|ok+suppress]... "
                   "[--screenshot FILE] [--ok]",
                   "runs a dialog of the printer's UI with the actions given, in order, and cancels it (OK with --ok); "
                   "nothing it stores is kept: what it saved is put back when the run ends",
                   RunDialogCommand, true, ScriptOptions(false)},
              });

} // namespace
