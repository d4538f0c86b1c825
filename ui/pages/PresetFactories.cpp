/*
 * Ties control-type numbers to the functions that build the user-preset controls, and registers
 * the preset dialog under a type number of its own. There are two tables with two destinations:
 * kRows goes into the general registry along with the dialog, while kInkRows goes row by row into
 * the ink line's factories. The makers hand back a unique_ptr, so the caller owns the new control
 * or dialog.
 */
#include "ui/pages/PresetFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/DialogUserPreset.h"
#include "ui/pages/DialogUserPresetControls.h"
#include "ui/pages/IconListViewPreset.h"
#include "ui/pages/IconListViewPresetButtons.h"
#include "ui/pages/ListViewUserPresetIcon.h"
#include "ui/pages/ListViewUserPresetSettings.h"
#include "ui/pages/UserPresetCombo.h"
#include "ui/productline/ListViewUserPresetSettingsCIJP.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {
namespace {

std::unique_ptr<CComCtrl> MakePageList(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CIconListViewPreset>(dialog, node, package, PresetListMode::Page);
}

// The template argument becomes the list's last constructor argument, so one maker serves both
// tables: 0 for type 237 and 1 for type 357. Fixing it at compile time gives each instantiation
// the same signature as MakePageList, which is what lets it stand in a table row.
template <DWORD QualityNamesFromTable>
std::unique_ptr<CComCtrl> MakeSettingsList(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                           CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CListViewUserPresetSettings>(dialog, node, package, QualityNamesFromTable);
}

std::unique_ptr<CDialogCommon> MakeUserPresetDialog(const SDialogRequest& request)
{
    return std::make_unique<CDialogUserPreset>(request.dialogId, request.package);
}

constexpr DWORD kUserPresetDialogType = 291;

// clang-format off
const SControlTableRow kRows[] = {
    {229, MakePageList},
    {230, MakeControl<CIconButtonPresetListUp>},
    {231, MakeControl<CIconButtonPresetListDown>},
    {232, MakeControl<CButtonPresetListReset>},
    {233, MakeControl<CIconListViewUserPreset>},
    {234, MakeControl<CListViewUserPresetIcon>},
    {237, MakeSettingsList<0>},
    {235, MakeControl<CTextUserPresetName>},
    {236, MakeControl<CTextUserPresetComment>},
    {238, MakeControl<CTextUserPresetDate>},
    {239, MakeControl<CButtonSaveUserPreset>},
    {240, MakeControl<CButtonDeleteUserPreset>},
    {339, MakeControl<CIconButtonPresetListShow>},
    {340, MakeControl<CIconButtonPresetListHide>},
};
// clang-format on

// The ink line's own forms of the preset controls.
// clang-format off
const SControlTableRow kInkRows[] = {
    {357, MakeSettingsList<1>},
    {474, MakeControl<CListViewUserPresetSettingsCIJP>},
    {475, MakeControl<CUserPresetCombo>},
};
// clang-format on

} // namespace

void RegisterPresetFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kRows);
    registry.AddDialog(kUserPresetDialogType, MakeUserPresetDialog);
}

void RegisterPresetInkFactories(CProductLineFactories& ink)
{
    // Both maker members of the row are handed over, so the ink factories get the same choice of
    // maker as the table holds.
    for (const SControlTableRow& row : kInkRows)
        ink.AddControl(row.type, SControlRow{row.make, row.makeExtended});
}

} // namespace UIProc
