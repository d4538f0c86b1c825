/*
 * Maps control numbers to the factories that build the manual printer-information controls.
 * Registration adds the shared table's rows to the registry it is given and puts the ink update
 * button into the ink line's own factories. Two function templates bake extra constructor
 * arguments into a factory, so a row stays a plain number and function.
 */
#include "ui/dialogs/ManualPrinterInfoFactories.h"

#include <memory>

#include "ui/dialogs/ManualPrinterInfoControls.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {
namespace {

constexpr DWORD kInkUpdateButton = 522;

// The filter is a template argument because the factory's parameters have no room for it; rows 317
// and 485 differ only in passing 0 or 1.
template <int RegionFilter>
std::unique_ptr<CComCtrl> MakeModelCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CPrinterInfoManualModelSelectCombo>(dialog, node, package, RegionFilter);
}

template <int ElementFunctionFlag, int MaskMode>
std::unique_ptr<CComCtrl> MakeOptionList(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CListBoxManualSetOptionBin>(dialog, node, package, ElementFunctionFlag, MaskMode);
}

// clang-format off
const SControlTableRow kRows[] = {
    {312, MakeControl<CPrinterInfoManualUpdateButton>},
    {314, MakeControl<COKButtonManualSetPrinterInfo>},
    {315, MakeOptionList<0, 1>},
    {316, MakeOptionList<1, 0>},
    {317, MakeModelCombo<0>},
    {361, MakeControl<CPrinterInfoManualCategorySelectCombo>},
    {484, MakeControl<CPrinterInfoManualCategoryWithMarketSeriesSelectCombo>},
    {485, MakeModelCombo<1>},
};
// clang-format on

} // namespace

void RegisterManualPrinterInfoFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kRows);
    InkLineFactories().AddControl(kInkUpdateButton, {MakeControl<CPrinterInfoManualUpdateButtonInk>});
}

} // namespace UIProc
