#include "ui/pages/PrintSettingCombosFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/MultiPageCombo.h"
#include "ui/pages/MultiPageIconCombo.h"
#include "ui/pages/PaperSizeCombo.h"
#include "ui/pages/PaperSourceCombo.h"
#include "ui/pages/PaperTypeCombo.h"
#include "ui/pages/QualityModeCombo.h"
#include "ui/pages/QualityModeStatic.h"
#include "ui/pages/ResElementName.h"
#include "ui/pages/ResQualityName.h"

namespace UIProc {
namespace {

// The row's first argument is the paper source combo's mode.
std::unique_ptr<CComCtrl> MakePaperSource(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                          CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CPaperSourceCombo>(dialog, node, package, values.arguments.first);
}

// The ink line's quality combo (473) has no other maker: both lines' sheets
// get it from here.
// clang-format off
const SControlTableRow kRows[] = {
    {201, MakeControl<CPaperSizeCombo>},
    {202, MakeControl<CMultiPageCombo>},
    {306, MakeControl<CPaperTypeComboInk>},
    {319, MakePaperSource},
    {322, MakePaperSource},
    {323, MakePaperSource},
    {328, MakeControl<CQualityModeCombo>},
    {329, MakeControl<CResElementName>},
    {330, MakeControl<CResQualityName>},
    {399, MakeControl<CPaperTypeComboV2>},
    {423, MakeControl<CQualityModeStatic>},
    {499, MakeControl<CMultiPageCombo>, MakeControl<CMultiPageIconCombo>},
    {473, MakeControl<CQualityModeComboInternalCIJ>},
};
// clang-format on

} // namespace

void RegisterPrintSettingCombosFactories(CFactoryRegistry& registry) { AddControlRows(registry, kRows); }

} // namespace UIProc
