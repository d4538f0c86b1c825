#include "ui/pages/PresetFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/DialogUserPreset.h"
#include "ui/pages/DialogUserPresetControls.h"
#include "ui/pages/IconListViewPreset.h"
#include "ui/pages/IconListViewPresetButtons.h"

namespace UIProc {
namespace {

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

std::unique_ptr<CComCtrl> MakePageList(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CIconListViewPreset>(dialog, node, package, PresetListMode::Page);
}

std::unique_ptr<CDialogCommon> MakeUserPresetDialog(const SDialogRequest& request)
{
    return std::make_unique<CDialogUserPreset>(request.dialogId, request.package);
}

constexpr DWORD kUserPresetDialogType = 291;

struct SRow {
    DWORD type;
    ControlMaker make;
};

// clang-format off
const SRow kRows[] = {
    {229, MakePageList},
    {230, Make<CIconButtonPresetListUp>},
    {231, Make<CIconButtonPresetListDown>},
    {232, Make<CButtonPresetListReset>},
    {233, Make<CIconListViewUserPreset>},
    {235, Make<CTextUserPresetName>},
    {236, Make<CTextUserPresetComment>},
    {238, Make<CTextUserPresetDate>},
    {239, Make<CButtonSaveUserPreset>},
    {240, Make<CButtonDeleteUserPreset>},
    {339, Make<CIconButtonPresetListShow>},
    {340, Make<CIconButtonPresetListHide>},
};
// clang-format on

} // namespace

void RegisterPresetFactories(CFactoryRegistry& registry)
{
    for (const SRow& row : kRows)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
    registry.AddDialog(kUserPresetDialogType, MakeUserPresetDialog);
}

} // namespace UIProc
