/*
 * Maps control and dialog numbers to the functions that build them, and hands both tables to a
 * factory registry. A row pairs a number with a maker, and the makers written here choose which
 * parts of the request or the node values reach the constructor. A new control or dialog therefore
 * needs a row, and a maker of its own only if its constructor takes something different. The
 * makers return a freshly built object that the caller owns.
 */
#include "ui/dialogs/StampDialogFactories.h"

#include <memory>

#include "ui/dialogs/DialogStamp.h"
#include "ui/dialogs/DialogUserStamp.h"
#include "ui/dialogs/DialogUserStampControls.h"
#include "ui/dialogs/SecurityString.h"
#include "ui/dialogs/StampChoiceControls.h"
#include "ui/dialogs/StampControls.h"
#include "ui/dialogs/StampDialogControls.h"
#include "ui/dialogs/StampFontCombo.h"
#include "ui/dialogs/StampMarkPicture.h"
#include "ui/dialogs/StampStringText.h"
#include "ui/framework/FactoryRegistry.h"

namespace UIProc {
namespace {

constexpr int kStampSliderPages = 5;

// The node values are left unused, since every slider built here gets the same page argument, 5.
std::unique_ptr<CComCtrl> MakeSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                     const SControlNodeValues&)
{
    return std::make_unique<CStampSlider>(dialog, node, package, kStampSliderPages);
}

std::unique_ptr<CComCtrl> MakeSliderText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // The integration id goes between node and package here, while the security buttons take their
    // extra value last.
    return std::make_unique<CStampSliderText>(dialog, node, values.integrationId, package);
}

// One template serves rows 387 to 393: the class is the only difference between them, with
// variants at 390 and 393, and each button gets the first of the node's arguments.
template <typename Button>
std::unique_ptr<CComCtrl> MakeSecurityButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                             CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<Button>(dialog, node, package, values.arguments.first);
}

// Passes on only the first argument of the request, where the stamp dialogs below take both.
std::unique_ptr<CDialogCommon> MakeSecurityStringDialog(const SDialogRequest& request)
{
    return std::make_unique<CSecurityStringAddDialog>(request.dialogId, request.package, request.arguments.first);
}

// Works for any dialog class whose constructor takes these four values in this order; a class with
// another signature fails to compile in the table.
template <typename Dialog>
std::unique_ptr<CDialogCommon> MakeStampDialog(const SDialogRequest& request)
{
    return std::make_unique<Dialog>(request.dialogId, request.package, request.arguments.first,
                                    request.arguments.second);
}

// clang-format off
const SControlTableRow kRows[] = {
    {268, MakeControl<CStampMarkPicture>, nullptr},
    {269, MakeControl<CStampMarkList>, nullptr},
    {270, MakeControl<CStampMarkName>, nullptr},
    {271, MakeControl<CStampTypeRadio>, nullptr},
    {272, MakeControl<CStampPositionCombo>, nullptr},
    {273, MakeControl<CStampUserNameText>, nullptr},
    {274, MakeControl<CStampStringText>, nullptr},
    {275, MakeControl<CStampBrowseButton>, nullptr},
    {276, MakeControl<CStampCombo>, MakeControl<CStampColorComboEx>},
    {277, MakeControl<CStampSaveButton>, nullptr},
    {278, MakeControl<CStampDeleteButton>, nullptr},
    {279, MakeControl<CStampTextOrderCheck>, nullptr},
    {280, MakeControl<CStampFontCombo>, nullptr},
    {281, MakeControl<CStampStyleList>, nullptr},
    {282, MakeControl<CStampOKButton>, nullptr},
    {283, MakeControl<CStampUserOKCancelButton>, nullptr},
    {325, MakeControl<CStampAdminLockCheckBox>, nullptr},
    {326, MakeControl<CStampAdminLockCombo>, nullptr},
    {327, MakeControl<CStampAdminLockSettingButton>, nullptr},
    {333, MakeControl<CStampRadio>, nullptr},
    {334, MakeControl<CStampText>, nullptr},
    {335, MakeControl<CStampCheckBox>, nullptr},
    {336, MakeSlider, nullptr},
    {337, MakeControl<CStampCombo>, nullptr},
    {338, MakeSliderText, nullptr},
    {341, MakeControl<CStampStatic>, nullptr},
    {342, MakeControl<CStampStringTextTitle>, nullptr},
    {387, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {388, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {389, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {390, MakeSecurityButton<CSecurityStringAddButtonCOL>, nullptr},
    {391, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {392, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {393, MakeSecurityButton<CSecurityStringAddButtonDOC>, nullptr},
    {394, MakeControl<CStampSecurityStrDlgButton>, nullptr},
    {514, MakeControl<CStampmarkCombo>, nullptr},
};

// Two numbers can share a class: 294 and 370 both build CDialogUserStamp, 295 and 371 both build
// CDialogStamp. The makers hand the request's dialogId to the constructor, so the object can still
// tell which one was asked for.
const SDialogTableRow kDialogRows[] = {
    {294, MakeStampDialog<CDialogUserStamp>},
    {295, MakeStampDialog<CDialogStamp>},
    {370, MakeStampDialog<CDialogUserStamp>},
    {371, MakeStampDialog<CDialogStamp>},
    {386, MakeSecurityStringDialog},
};
// clang-format on

} // namespace

// The registry can build from these tables only after this call; nothing registers them by itself
// at start-up.
void RegisterStampDialogFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kRows);
    AddDialogRows(registry, kDialogRows);
}

} // namespace UIProc
