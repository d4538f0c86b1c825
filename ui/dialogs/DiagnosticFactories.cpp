#include "ui/dialogs/DiagnosticFactories.h"

#include <memory>

#include "ui/dialogs/DialogOutputSettings.h"
#include "ui/dialogs/DialogSpoolFile.h"
#include "ui/dialogs/DialogTraceLog.h"
#include "ui/framework/FactoryRegistry.h"

namespace UIProc {
namespace {

// clang-format off
const SControlTableRow kControls[] = {
    {290, MakeControl<COutputFileRadio>},
    {402, MakeControl<CButtonRenameCopyOutputTarceLogFile>},
    {403, MakeControl<CButtonDeleteOutputTarceLogFile>},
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

} // namespace

void RegisterDiagnosticFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kControls);
    AddDialogRows(registry, kDialogs);
}

} // namespace UIProc
