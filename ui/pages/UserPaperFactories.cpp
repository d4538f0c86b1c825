#include "ui/pages/UserPaperFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/BorderlessSelectUserPaperSize.h"
#include "ui/pages/ButtonDeleteUserPaperSize.h"
#include "ui/pages/ButtonSaveUserPaperSize.h"
#include "ui/pages/CheckBoxAdminLockUserPaperSize.h"
#include "ui/pages/CheckBoxAutoDuplexUserPaperSize.h"
#include "ui/pages/ComboBorderlessWidthUserPaperSizeLappedOver.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/ListBoxUserPaperSize.h"
#include "ui/pages/OKButtonUserPaperSize.h"
#include "ui/pages/SpinTextUserPaperSizeLappedOver.h"
#include "ui/pages/StaticMessageUserPaperSize.h"
#include "ui/pages/TextUserPaperSizeName.h"
#include "ui/pages/UserPaperSizeRangeBorderless.h"

namespace UIProc {
namespace {

constexpr DWORD kUserPaperSizeDialog = 292;

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

// Width (1) or length (0) and the state in borderless mode come with the row.
std::unique_ptr<CComCtrl> MakeSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                   const SControlNodeValues& values)
{
    return std::make_unique<CSpinTextUserPaperSize>(dialog, node, values.buddyId, package, values.arguments.first,
                                                    values.arguments.second);
}

std::unique_ptr<CComCtrl> MakeLappedSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CSpinTextUserPaperSizeLappedOver>(dialog, node, values.buddyId, package);
}

// The radio's value comes with the row.
std::unique_ptr<CComCtrl> MakeRadio(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                    const SControlNodeValues& values)
{
    return std::make_unique<CRadioBorderlessSelectUserPaperSize>(dialog, node, package,
                                                                 static_cast<DWORD>(values.arguments.first));
}

std::unique_ptr<CComCtrl> MakeCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                    const SControlNodeValues&)
{
    return std::make_unique<CCheckBorderlessSelectUserPaperSize>(dialog, node, package, 0);
}

std::unique_ptr<CComCtrl> MakeWidthCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CComboBorderlessWidthUserPaperSize>(dialog, node, package, ControlState::Disabled);
}

std::unique_ptr<CDialogCommon> MakeDialog(const SDialogRequest& request)
{
    return std::make_unique<CDialogUserPaperSize>(request.dialogId, request.package);
}

struct SRow {
    DWORD type;
    ControlMaker make;
};

// clang-format off
const SRow kRows[] = {
    {241, Make<CListBoxUserPaperSize>},
    {242, Make<CTextUserPaperSizeName>},
    {243, MakeSpin},
    {244, MakeSpin},
    {245, Make<CUserPaperSizeRange>},
    {246, Make<CButtonSaveUserPaperSize>},
    {247, Make<CButtonDeleteUserPaperSize>},
    {248, Make<COKButtonUserPaperSize>},
    {321, Make<CCheckBoxAdminLockUserPaperSize>},
    {368, Make<CCheckBoxAutoDuplexUserPaperSize>},
    {369, Make<CStaticMessageUserPaperSize>},
    {412, MakeRadio},
    {413, MakeRadio},
    {414, MakeWidthCombo},
    {462, MakeCheck},
    {463, MakeLappedSpin},
    {464, Make<CComboBorderlessWidthUserPaperSizeLappedOver>},
    {465, Make<CUserPaperSizeRangeBorderless>},
};
// clang-format on

} // namespace

void RegisterUserPaperFactories(CFactoryRegistry& registry)
{
    for (const SRow& row : kRows)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
    registry.AddDialog(kUserPaperSizeDialog, MakeDialog);
}

} // namespace UIProc
