#include "ui/productline/InkControlFactories.h"

#include "ui/framework/FactoryRegistry.h"
#include "ui/productline/InkStoreCheckBoxes.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/QuietModeCheckBox.h"
#include "ui/productline/QuietModeComboBox.h"
#include "ui/productline/StmCheck.h"

namespace UIProc {
namespace {

// clang-format off
const SControlTableRow kRows[] = {
    {206, MakeControl<CQuietModeCheckBox>},
    {366, MakeControl<CQuietModeComboBox>},
    {258, MakeControl<CStmCheck>},
    {259, MakeControl<CPaperThickCheck>},
    {260, MakeControl<CPaperWidthCheck>},
    {536, MakeControl<CSelectiveCompBkCheck>},
};
// clang-format on

} // namespace

void RegisterInkControlFactories(CProductLineFactories& ink)
{
    for (const SControlTableRow& row : kRows)
        ink.AddControl(row.type, SControlRow{row.make, row.makeExtended});
}

} // namespace UIProc
