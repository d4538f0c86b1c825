/*
 * Fills the tables of one CProductLineFactories object with the makers for the page line's
 * controls, dialogs and property page. A row pairs a numeric type with a function that builds the
 * object, so the tables decide which class a type gets. The local makers exist for constructors
 * that take an extra argument or the page's own argument list; the other rows use the shared
 * MakeControl and MakeDialog templates.
 */
#include "ui/productline/PageLineFactories.h"

#include <memory>

#include "ui/dialogs/PassWordDlg.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/CurrentSettingsPicture.h"
#include "ui/pages/PreviewPictures.h"
#include "ui/productline/DialogStatusSheet.h"
#include "ui/productline/PagePaperSizeCombo.h"
#include "ui/productline/PagePaperSourceCombo.h"
#include "ui/productline/PageStatusMonitorButton.h"
#include "ui/productline/PaperTypeComboV2Page.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/PropertySheetPage.h"
#include "ui/productline/UserPaperSizePage.h"

namespace UIProc {
namespace {

// The mode is a template argument because the table's maker signature has no room for it. Types
// 434, 436 and 437 thus build the same combo class with modes 0, 1 and 2.
template <int Mode>
std::unique_ptr<CComCtrl> MakeSourceCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                          CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CPaperSourceComboSizeAndMediaPriority>(dialog, node, package, Mode);
}

// Types 352 and 432 share one dialog class and differ only in the last constructor argument, 0 and
// 1. The dialog ID comes from the request, not from the row's type.
template <int UserAndJobCheck>
std::unique_ptr<CDialogCommon> MakePasswordDialog(const SDialogRequest& request)
{
    return std::make_unique<CPassWordDlgPage>(request.dialogId, request.package, UserAndJobCheck);
}

std::unique_ptr<CPropertySheetCommon> MakePage(PFNCOMPROPSHEET callback, HANDLE sheet, WORD pageId,
                                               CUIDataPackageCommon* package)
{
    return std::make_unique<CPropertySheetPage>(callback, sheet, pageId, package);
}

// 385 and 492 come with the extended-setting buttons.
// clang-format off
const SControlTableRow kControlRows[] = {
    {211, MakeControl<CStatusMonitorButtonPage>},
    {245, MakeControl<CUserPaperSizeRangePage>},
    {285, MakeControl<CCurrentSettingsPicturePage>},
    {318, MakeControl<CTonerLevelsButton>},
    {331, MakeControl<CCurrentSimplePreviewPicturePage>},
    {433, MakeControl<CPaperTypeComboV2Page>},
    {434, MakeSourceCombo<0>},
    {435, MakeControl<CPaperSizeComboPage>},
    {436, MakeSourceCombo<1>},
    {437, MakeSourceCombo<2>},
    {438, MakeControl<COKButtonUserPaperSizePage>},
};

const SDialogTableRow kDialogRows[] = {
    {292, MakeDialog<CDialogUserPaperSizePage>},
    {324, MakeDialog<CDialogPrintSTS>},
    {352, MakePasswordDialog<0>},
    {432, MakePasswordDialog<1>},
};
// clang-format on

constexpr DWORD kPageLinePageType = 303;

} // namespace

void RegisterPageLineFactories(CProductLineFactories& page)
{
    // The rows above name only the first maker, but makeExtended is passed on too, so a row that
    // sets it later needs no change here.
    for (const SControlTableRow& row : kControlRows)
        page.AddControl(row.type, SControlRow{row.make, row.makeExtended});
    for (const SDialogTableRow& row : kDialogRows)
        page.AddDialog(row.type, row.make);
    page.AddPage(kPageLinePageType, MakePage);
}

} // namespace UIProc
