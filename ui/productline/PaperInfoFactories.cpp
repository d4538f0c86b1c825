/*
 * Registers the makers for the paper source information and paper mismatch controls, their two
 * dialogs and the ink property page in the tables it is given. Controls come from a row table,
 * while the dialogs and the page are added one by one.
 */
#include "ui/productline/PaperInfoFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/productline/DialogPaperSourceInfo.h"
#include "ui/productline/DialogPaperSourceInfoControls.h"
#include "ui/productline/DialogPaperUnMatchAlert.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/PropertySheetInk.h"

namespace UIProc {
namespace {

// The variant is fixed at compile time because the maker signature cannot carry it. Type 511 gets
// variant 1 and type 512 variant 0, so swapping the rows' arguments would swap the two texts'
// behaviour.
template <DWORD Variant>
std::unique_ptr<CComCtrl> MakePriorityText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                           CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CPaperUnMatchPriorityStaticText>(dialog, node, package, Variant);
}

// The page type 301 selects this maker; pageId is a separate value handed on to the page.
std::unique_ptr<CPropertySheetCommon> MakeInkPage(PFNCOMPROPSHEET callback, HANDLE sheet, WORD pageId,
                                                  CUIDataPackageCommon* package)
{
    return std::make_unique<CPropertySheetInk>(callback, sheet, pageId, package);
}

constexpr DWORD kInkPageType = 301;
constexpr DWORD kPaperSourceInfoDialogType = 441;
constexpr DWORD kPaperUnMatchAlertType = 446;

// clang-format off
const SControlTableRow kRows[] = {
    {442, MakeControl<CPaperSourceInfoCombo>},
    {444, MakeControl<CCheckPaperInfoButton>},
    {445, MakeControl<CSetPrinterPaperInfoButton>},
    {447, MakeControl<CClosePaperUnMatchAlertButton>},
    {510, MakeControl<CSetPrinterPaperInfoRearButton>},
    {511, MakePriorityText<1>},
    {512, MakePriorityText<0>},
};
// clang-format on

} // namespace

void RegisterPaperInfoFactories(CProductLineFactories& ink)
{
    for (const SControlTableRow& row : kRows)
        ink.AddControl(row.type, SControlRow{row.make, row.makeExtended});
    ink.AddDialog(kPaperSourceInfoDialogType, MakeDialog<CDialogPaperSourceInfo>);
    ink.AddDialog(kPaperUnMatchAlertType, MakeDialog<CDialogPaperUnMatchAlert>);
    ink.AddPage(kInkPageType, MakeInkPage);
}

} // namespace UIProc
