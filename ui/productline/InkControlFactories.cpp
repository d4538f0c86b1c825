/*
 * Connects the ink line's control numbers to the functions that build the matching control
 * objects. A constant table pairs each number with a maker, and the registration function copies
 * every row into the control table it is given. Registering builds no control: a maker does that
 * when it is called with a dialog, a resource node and a data package.
 */
#include "ui/productline/InkControlFactories.h"

#include "ui/framework/FactoryRegistry.h"
#include "ui/productline/CurrentSimplePreviewPictureCIJP.h"
#include "ui/productline/InkColorCombos.h"
#include "ui/productline/InkPaperSourceCombo.h"
#include "ui/productline/InkPaperTypeCombo.h"
#include "ui/productline/InkSliders.h"
#include "ui/productline/InkStoreCheckBoxes.h"
#include "ui/productline/PaperSizeComboCIJP.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/QuietModeCheckBox.h"
#include "ui/productline/QuietModeComboBox.h"
#include "ui/productline/ResQualityNameInk.h"
#include "ui/productline/StmCheck.h"

namespace UIProc {
namespace {

// The paper source combos take their mode from the row.
template <typename Combo, int Mode>
std::unique_ptr<CComCtrl> MakeSourceCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                          CUIDataPackageCommon* package, const SControlNodeValues&)
{
    // The mode is a template argument because a table entry is a plain function with a fixed
    // signature; rows 398 and 491 thus build the same class, one with mode 0 and one with mode 1.
    return std::make_unique<Combo>(dialog, node, package, Mode);
}

// clang-format off
const SControlTableRow kRows[] = {
    {206, MakeControl<CQuietModeCheckBox>},
    {366, MakeControl<CQuietModeComboBox>},
    {258, MakeControl<CStmCheck>},
    {259, MakeControl<CPaperThickCheck>},
    {260, MakeControl<CPaperWidthCheck>},
    {536, MakeControl<CSelectiveCompBkCheck>},
    {302, MakeSourceCombo<CPaperSourceComboInk, 0>},
    {398, MakeSourceCombo<CPaperSourceComboInkV2, 0>},
    {491, MakeSourceCombo<CPaperSourceComboInkV2, 1>},
    {313, MakeControl<CDensitySlider>},
    {461, MakeControl<CResLevelSlider>},
    {460, MakeControl<CResLevelStatic>},
    {466, MakeControl<CColorManagementMethodCombo>},
    {467, MakeControl<CTonalityTypeCombo>},
    {470, MakeControl<CPaperTypeComboRecommendInputBinAndPaperSize>},
    {490, MakeControl<CResQualityNameInk>},
    {454, MakeControl<CCurrentSimplePreviewPictureCIJP>},
    {482, MakeControl<CPaperSizeComboCIJP>},
};
// clang-format on

} // namespace

void RegisterInkControlFactories(CProductLineFactories& ink)
{
    // Both maker members are handed on, so a new row in the table needs no change here.
    for (const SControlTableRow& row : kRows)
        ink.AddControl(row.type, SControlRow{row.make, row.makeExtended});
}

} // namespace UIProc
