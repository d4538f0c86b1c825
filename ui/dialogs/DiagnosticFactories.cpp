/*
 * Maps the ids of the diagnostic controls and dialogs to the functions that create them.
 * RegisterDiagnosticFactories adds both tables to the registry it is given and one further dialog
 * to the ink line's own factories.
 */
#include "ui/dialogs/DiagnosticFactories.h"

#include <memory>

#include "ui/dialogs/DialogOutputSettings.h"
#include "ui/dialogs/DialogSpoolFile.h"
#include "ui/dialogs/DialogTraceLog.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {
namespace {

// clang-format off
const SControlTableRow kControls[] = {
    {288, MakeControl<COutputMyselfRadio>},
    {289, MakeControl<COutputSelectPrinterRadio>},
    {290, MakeControl<COutputFileRadio>},
    {402, MakeControl<CButtonRenameCopyOutputTraceLogFile>},
    {403, MakeControl<CButtonDeleteOutputTraceLogFile>},
    {404, MakeControl<CButtonUpdateOutputTraceLog>},
    {405, MakeControl<CButtonSelectOutputRSNFilePath>},
    {406, MakeControl<CButtonOpenEMFFilePathFolder>},
    {407, MakeControl<CButtonSelectOutputTMPFilePath>},
    {408, MakeControl<CButtonUpdateOutputSpoolFile>},
    {409, MakeControl<COKButtonOutputSpoolFile>},
    {410, MakeControl<CTextEMFFilePathFolder>},
    {495, MakeControl<COutputPrintSettingsFileButton>},
};

const SDialogTableRow kDialogs[] = {
    {298, MakeDialog<CDialogOutputSettings>},
    {400, MakeDialog<CDialogOutputTraceLogSettings>},
    {401, MakeDialog<CDialogOutputSpoolFileSettings>},
};
// clang-format on

// The ink line's output dialog names the quality by its level.
constexpr DWORD kInkOutputSettingsDialog = 415;

// The last argument sets useQualityNameTable to 1, whereas the row for 298 builds the same class
// with the default 0; that is why this dialog needs a maker of its own.
std::unique_ptr<CDialogCommon> MakeInkOutputSettings(const SDialogRequest& request)
{
    return std::make_unique<CDialogOutputSettings>(request.dialogId, request.package, 1);
}

} // namespace

void RegisterDiagnosticFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kControls);
    AddDialogRows(registry, kDialogs);
    // Dialog 415 goes into the ink line's table, not into the registry passed in.
    InkLineFactories().AddDialog(kInkOutputSettingsDialog, MakeInkOutputSettings);
}

} // namespace UIProc
