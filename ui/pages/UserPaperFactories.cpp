/*
 * Connects control ids and one dialog id to the functions that build their objects. A control
 * class that needs nothing beyond dialog, node and package goes through the MakeControl template,
 * while the others have a small maker that adds arguments. Some of these come from the row's
 * values, others are fixed in the maker. RegisterUserPaperFactories hands the table and the dialog
 * maker to the registry, and nothing is built until a maker is called.
 */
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

// Width (1) or length (0) and the state in borderless mode come with the row.
std::unique_ptr<CComCtrl> MakeSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                   const SControlNodeValues& values)
{
    // The two arguments arrive as a plain pair, so their order matters: first is the width flag,
    // second the state in borderless mode. With 1 and 2 the row describes a width field that is
    // disabled in borderless mode.
    return std::make_unique<CSpinTextUserPaperSize>(dialog, node, values.buddyId, package, values.arguments.first,
                                                    values.arguments.second);
}

std::unique_ptr<CComCtrl> MakeLappedSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // Only the buddy id is taken from the row. The class itself fixes the width flag at 1 and the
    // borderless state at hidden, so arguments placed in this row would have no effect.
    return std::make_unique<CSpinTextUserPaperSizeLappedOver>(dialog, node, values.buddyId, package);
}

// The radio's value comes with the row.
std::unique_ptr<CComCtrl> MakeRadio(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                    const SControlNodeValues& values)
{
    // Both radio rows share this maker, so the row's first argument is what tells the two buttons
    // apart.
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
    // The state is fixed here, so the row's values are not read.
    return std::make_unique<CComboBorderlessWidthUserPaperSize>(dialog, node, package, ControlState::Disabled);
}

std::unique_ptr<CDialogCommon> MakeDialog(const SDialogRequest& request)
{
    // The id comes from the request, not from the constant used at registration.
    return std::make_unique<CDialogUserPaperSize>(request.dialogId, request.package);
}

// clang-format off
const SControlTableRow kRows[] = {
    {241, MakeControl<CListBoxUserPaperSize>},
    {242, MakeControl<CTextUserPaperSizeName>},
    {243, MakeSpin},
    {244, MakeSpin},
    {245, MakeControl<CUserPaperSizeRange>},
    {246, MakeControl<CButtonSaveUserPaperSize>},
    {247, MakeControl<CButtonDeleteUserPaperSize>},
    {248, MakeControl<COKButtonUserPaperSize>},
    {321, MakeControl<CCheckBoxAdminLockUserPaperSize>},
    {368, MakeControl<CCheckBoxAutoDuplexUserPaperSize>},
    {369, MakeControl<CStaticMessageUserPaperSize>},
    {412, MakeRadio},
    {413, MakeRadio},
    {414, MakeWidthCombo},
    {462, MakeCheck},
    {463, MakeLappedSpin},
    {464, MakeControl<CComboBorderlessWidthUserPaperSizeLappedOver>},
    {465, MakeControl<CUserPaperSizeRangeBorderless>},
};
// clang-format on

} // namespace

void RegisterUserPaperFactories(CFactoryRegistry& registry)
{
    // A control added to the dialog needs its own row in kRows, since this call passes on just
    // what the table holds.
    AddControlRows(registry, kRows);
    registry.AddDialog(kUserPaperSizeDialog, MakeDialog);
}

} // namespace UIProc
