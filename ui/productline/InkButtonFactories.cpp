/*
 * Binds control type numbers to the functions that make the controls, separately for the ink line
 * and the page line. RegisterInkButtonFactories copies each table into the factory object of its
 * line, so supporting another control type takes only a new row.
 */
#include "ui/productline/InkButtonFactories.h"

#include <span>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/ColorMenuCombo.h"
#include "ui/pages/ColorStaticText.h"
#include "ui/pages/QualityModeCombo.h"
#include "ui/productline/ButtonHeadPowerCleaning.h"
#include "ui/productline/ExtendSettingButton.h"
#include "ui/productline/ExtendSettingButtonPage.h"
#include "ui/productline/IJPUtilButton.h"
#include "ui/productline/InkLevelsButton.h"
#include "ui/productline/InkOrderButton.h"
#include "ui/productline/PrinterSettingButton.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/StaticHeadPowerCleaning.h"
#include "ui/productline/StatusMonitorButton.h"

namespace UIProc {
namespace {

// clang-format off
const SControlTableRow kInkRows[] = {
    {385, MakeControl<CExtendSettingButton>},
    {205, MakeControl<CInkLevelsButton>},
    {210, MakeControl<CIJPUtilButton>},
    {211, MakeControl<CStatusMonitorButton>},
    {216, MakeControl<CInkOrderButton>},
    {532, MakeControl<CButtonHeadPowerCleaning>},
    {533, MakeControl<CStaticHeadPowerCleaning>},
    // Setting-page controls every line shows, answered by the ink line
    // first as its sub-manager is asked before the common tables.
    {473, MakeControl<CQualityModeComboInternalCIJ>},
    {481, MakeControl<CColorMenuCombo>},
    {513, MakeControl<CColorStaticText>},
};

// Type 385 stands in both tables with different classes: the ink line makes CExtendSettingButton,
// the page line CExtendSettingButtonPage. The two tables must therefore go to their own factories.
const SControlTableRow kPageRows[] = {
    {385, MakeControl<CExtendSettingButtonPage>},
    {492, MakeControl<CPrinterSettingButton>},
};
// clang-format on

void AddRows(CProductLineFactories& factories, std::span<const SControlTableRow> rows)
{
    // Both maker fields are carried over, though the rows above give just one maker after the
    // type.
    for (const SControlTableRow& row : rows)
        factories.AddControl(row.type, SControlRow{row.make, row.makeExtended});
}

} // namespace

// The argument order counts: both parameters have the same type, so swapped arguments would
// compile and give each line the other's controls.
void RegisterInkButtonFactories(CProductLineFactories& ink, CProductLineFactories& page)
{
    AddRows(ink, kInkRows);
    AddRows(page, kPageRows);
}

} // namespace UIProc
