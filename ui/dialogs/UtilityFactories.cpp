/*
 * Maps control type numbers to the functions that create the utility page's controls.
 * RegisterUtilityFactories hands the whole table to the registry, and a row's function runs when a
 * control of its type is made. Rows use the shared MakeControl template unless the constructor
 * takes more than dialog, node and package.
 */
#include "ui/dialogs/UtilityFactories.h"

#include <memory>

#include "ui/dialogs/LanguageCombo.h"
#include "ui/dialogs/ListBoxPrinterInfo.h"
#include "ui/dialogs/UtilityButtons.h"
#include "ui/framework/FactoryRegistry.h"

namespace UIProc {
namespace {

// Types 304 and 305 hand the device-operation tool option in their row's
// first argument.
std::unique_ptr<CComCtrl> MakeRetryConnectButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                 CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // The fourth constructor argument is why these two types cannot use MakeControl.
    return std::make_unique<CRetryConnectPrinterButton>(dialog, node, package, values.arguments.first);
}

// clang-format off
const SControlTableRow kRows[] = {
    {212, MakeControl<CPrintQueueButton>},
    {213, MakeControl<CDriverUpdateButton>},
    {214, MakeControl<CLanguageCombo>},
    {215, MakeControl<CTechnicalSupportButton>},
    {217, MakeControl<CTarvexLiteButton>},
    {304, MakeRetryConnectButton},
    {305, MakeRetryConnectButton},
    {311, MakeControl<CListBoxPrinterInfo>},
    {349, MakeControl<CPrinterAndOptionInfoButton>},
    {359, MakeControl<CChangeDestPrinterButton>},
    {360, MakeControl<CRemotePrintLogButton>},
    {480, MakeControl<CSoftwareUpdateButton>},
    {483, MakeControl<CExtendSettingCommonButton>},
};
// clang-format on

} // namespace

// The table is static, so its rows remain valid after this call.
void RegisterUtilityFactories(CFactoryRegistry& registry) { AddControlRows(registry, kRows); }

} // namespace UIProc
