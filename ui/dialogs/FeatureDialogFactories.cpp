/*
 * Fills a factory registry with what the feature dialogs need: a table tying control ids to
 * control classes, the maker of the custom message dialog, and the rows of five further
 * registering functions. Installing only hands the registering function to the framework; the rows
 * are added when that function is called with a registry.
 */
#include "ui/dialogs/FeatureDialogFactories.h"

#include <memory>

#include "ui/dialogs/AuthDialogFactories.h"
#include "ui/dialogs/ButtonResetDefault.h"
#include "ui/dialogs/CancelButtonCustomMsgDlg.h"
#include "ui/dialogs/CopyrightText.h"
#include "ui/dialogs/DiagnosticFactories.h"
#include "ui/dialogs/DialogCustomMessage.h"
#include "ui/dialogs/ManualPrinterInfoFactories.h"
#include "ui/dialogs/NotShowCheckBox.h"
#include "ui/dialogs/OKButtonCustomMsgDlg.h"
#include "ui/dialogs/ProductNameText.h"
#include "ui/dialogs/StampDialogFactories.h"
#include "ui/dialogs/UtilityFactories.h"
#include "ui/dialogs/VersionText.h"
#include "ui/framework/FactoryRegistry.h"

namespace UIProc {
namespace {

// Has the form the registry's custom message hook takes. The caller owns the dialog returned;
// message and package go in as plain pointers, with no ownership passed here.
std::unique_ptr<CDialogCommon> MakeCustomMessage(WORD dialogId, CMessageDlg* message, CUIDataPackageCommon* package)
{
    return std::make_unique<CDialogCustomMessage>(dialogId, message, package);
}

// clang-format off
const SControlTableRow kRows[] = {
    {218, MakeControl<CVersionText>},
    {219, MakeControl<CCopyrightText>},
    {220, MakeControl<CButtonResetDefault>},
    {284, MakeControl<CNotShowCheckBox>},
    {351, MakeControl<CProductNameText>},
    {364, MakeControl<COKButtonCustomMsgDlg>},
    {365, MakeControl<CCancelButtonCustomMsgDlg>},
};
// clang-format on

} // namespace

void RegisterFeatureDialogFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kRows);
    // Message dialogs go through this hook and not through kRows, whose entries make controls
    // only.
    registry.SetCustomMessageMaker(MakeCustomMessage);
    RegisterStampDialogFactories(registry);
    RegisterAuthDialogFactories(registry);
    RegisterUtilityFactories(registry);
    RegisterDiagnosticFactories(registry);
    RegisterManualPrinterInfoFactories(registry);
}

void InstallFeatureDialogFactories() { AddFactoryExtension(RegisterFeatureDialogFactories); }

} // namespace UIProc
