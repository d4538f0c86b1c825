#include "ui/productline/InkButtonFactories.h"

#include <span>

#include "ui/framework/FactoryRegistry.h"
#include "ui/productline/ExtendSettingButton.h"
#include "ui/productline/ExtendSettingButtonPage.h"
#include "ui/productline/PrinterSettingButton.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {
namespace {

// clang-format off
const SControlTableRow kInkRows[] = {
    {385, MakeControl<CExtendSettingButton>},
};

const SControlTableRow kPageRows[] = {
    {385, MakeControl<CExtendSettingButtonPage>},
    {492, MakeControl<CPrinterSettingButton>},
};
// clang-format on

void AddRows(CProductLineFactories& factories, std::span<const SControlTableRow> rows)
{
    for (const SControlTableRow& row : rows)
        factories.AddControl(row.type, SControlRow{row.make, row.makeExtended});
}

} // namespace

void RegisterInkButtonFactories(CProductLineFactories& ink, CProductLineFactories& page)
{
    AddRows(ink, kInkRows);
    AddRows(page, kPageRows);
}

} // namespace UIProc
