#include "ui/dialogs/StampDialogFactories.h"

#include <memory>

#include "ui/dialogs/DialogStamp.h"
#include "ui/dialogs/SecurityString.h"
#include "ui/dialogs/StampControls.h"
#include "ui/dialogs/StampDialogControls.h"
#include "ui/dialogs/StampFontCombo.h"
#include "ui/dialogs/StampMarkPicture.h"
#include "ui/dialogs/StampStringText.h"
#include "ui/framework/FactoryRegistry.h"

namespace UIProc {
namespace {

constexpr int kStampSliderPages = 5;

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

std::unique_ptr<CComCtrl> MakeSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                     const SControlNodeValues&)
{
    return std::make_unique<CStampSlider>(dialog, node, package, kStampSliderPages);
}

std::unique_ptr<CComCtrl> MakeSliderText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CStampSliderText>(dialog, node, values.integrationId, package);
}

template <typename Button>
std::unique_ptr<CComCtrl> MakeSecurityButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                             CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<Button>(dialog, node, package, values.arguments.first);
}

std::unique_ptr<CDialogCommon> MakeSecurityStringDialog(const SDialogRequest& request)
{
    return std::make_unique<CSecurityStringAddDialog>(request.dialogId, request.package, request.arguments.first);
}

template <typename Dialog>
std::unique_ptr<CDialogCommon> MakeStampDialog(const SDialogRequest& request)
{
    return std::make_unique<Dialog>(request.dialogId, request.package, request.arguments.first,
                                    request.arguments.second);
}

struct SRow {
    DWORD type;
    ControlMaker make;
    ControlMaker makeExtended;
};

struct SDialogRow {
    DWORD type;
    DialogMaker make;
};

// clang-format off
const SRow kRows[] = {
    {268, Make<CStampMarkPicture>, nullptr},
    {270, Make<CStampMarkName>, nullptr},
    {271, Make<CStampTypeRadio>, nullptr},
    {272, Make<CStampPositionCombo>, nullptr},
    {274, Make<CStampStringText>, nullptr},
    {275, Make<CStampBrowseButton>, nullptr},
    {276, Make<CStampCombo>, Make<CStampColorComboEx>},
    {279, Make<CStampTextOrderCheck>, nullptr},
    {280, Make<CStampFontCombo>, nullptr},
    {281, Make<CStampStyleList>, nullptr},
    {282, Make<CStampOKButton>, nullptr},
    {333, Make<CStampRadio>, nullptr},
    {334, Make<CStampText>, nullptr},
    {335, Make<CStampCheckBox>, nullptr},
    {336, MakeSlider, nullptr},
    {337, Make<CStampCombo>, nullptr},
    {338, MakeSliderText, nullptr},
    {341, Make<CStampStatic>, nullptr},
    {342, Make<CStampStringTextTitle>, nullptr},
    {387, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {388, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {389, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {390, MakeSecurityButton<CSecurityStringAddButtonCOL>, nullptr},
    {391, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {392, MakeSecurityButton<CSecurityStringAddButton>, nullptr},
    {393, MakeSecurityButton<CSecurityStringAddButtonDOC>, nullptr},
    {394, Make<CStampSecurityStrDlgButton>, nullptr},
};

const SDialogRow kDialogRows[] = {
    {295, MakeStampDialog<CDialogStamp>},
    {371, MakeStampDialog<CDialogStamp>},
    {386, MakeSecurityStringDialog},
};
// clang-format on

} // namespace

void RegisterStampDialogFactories(CFactoryRegistry& registry)
{
    for (const SRow& row : kRows)
        registry.AddControl(row.type, SControlRow{row.make, row.makeExtended});
    for (const SDialogRow& row : kDialogRows)
        registry.AddDialog(row.type, row.make);
}

} // namespace UIProc
