#include "ui/pages/PrintSettingCombosFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/MultiPageCombo.h"
#include "ui/pages/PaperSizeCombo.h"
#include "ui/pages/PaperSourceCombo.h"
#include "ui/pages/PaperTypeCombo.h"
#include "ui/pages/QualityModeCombo.h"
#include "ui/pages/QualityModeStatic.h"
#include "ui/pages/ResElementName.h"
#include "ui/pages/ResQualityName.h"

namespace UIProc {
namespace {

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

// The row's first argument is the paper source combo's mode.
std::unique_ptr<CComCtrl> MakePaperSource(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                          CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CPaperSourceCombo>(dialog, node, package, values.arguments.first);
}

struct SRow {
    DWORD type;
    ControlMaker make;
};

// The ink line's quality combo (473) has no other maker: both lines' sheets
// get it from here.
// clang-format off
const SRow kRows[] = {
    {201, Make<CPaperSizeCombo>},
    {202, Make<CMultiPageCombo>},
    {306, Make<CPaperTypeComboInk>},
    {319, MakePaperSource},
    {322, MakePaperSource},
    {323, MakePaperSource},
    {328, Make<CQualityModeCombo>},
    {329, Make<CResElementName>},
    {330, Make<CResQualityName>},
    {399, Make<CPaperTypeComboV2>},
    {423, Make<CQualityModeStatic>},
    {473, Make<CQualityModeComboInternalCIJ>},
};
// clang-format on

} // namespace

void RegisterPrintSettingCombosFactories(CFactoryRegistry& registry)
{
    for (const SRow& row : kRows)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
}

} // namespace UIProc
