/*
 * Ties the node types of the printer information dialog to the functions that make their controls.
 * RegisterPrinterInfoFactories copies the table and the two dialog types into the ink line's
 * factories, which later pick a maker by the type of a template node. What tells rows of one class
 * apart, such as a kind or a timer index, is a template argument, so each row needs no more than a
 * plain function.
 */
#include "ui/productline/PrinterInfoFactories.h"

#include <memory>

#include "ui/productline/DialogPinfo.h"
#include "ui/productline/DialogPinfoForFY11Model.h"
#include "ui/productline/PinfoControls.h"
#include "ui/productline/PowerTimerControls.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {
namespace {

// Lets several node types share a class: 267 and 363 both make CPrinterCondition2, the first with
// kind 1 and the second with kind 2. The node values are not needed and are ignored.
template <typename Control, int Kind>
std::unique_ptr<CComCtrl> MakeKind(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                   const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package, Kind);
}

// Index is the timer's place in the order of MakePowerTimerEntries: 0 power-off, 1 sleep, 2
// power-on, 3 power-off while disconnected. A wrong index would tie the control to another timer.
// Types 332 and 509 make the same group for timer 0 and differ in their rule alone.
template <typename Control, DWORD Index, TimerStateRule Rule>
std::unique_ptr<CComCtrl> MakeTimer(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                    const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package, Index, Rule);
}

// Has its own maker because the spin text also takes the buddy control's id from the node. The
// final 1 is the sleep timer's index, the same as in rows 343 to 346.
std::unique_ptr<CComCtrl> MakeSleepSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                        CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CTimerSettingsSpinText>(dialog, node, package, values.buddyId, 1);
}

std::unique_ptr<CComCtrl> MakeSleepRange(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues&)
{
    // Again the index of the sleep timer.
    return std::make_unique<CSleepTimerRange>(dialog, node, package, 1);
}

using Rule = TimerStateRule;
using Group = CTimerSettingGroup;
using Condition = CTimerSettingCondition;
using List = CTimerSettingCombo;
using Send = CTimerSettingBtn;

// A table row: the node type and its maker. The table is constexpr, so makers must be plain
// functions without captured state.
struct SRow {
    DWORD type;
    ControlMaker make;
};

// clang-format off
constexpr SRow kControlRows[] = {
    {261, MakeControl<CAutoDupCheck>},
    {350, MakeControl<CAutoDupGroup>},
    {262, MakeControl<CPrinterID>},
    {263, MakeControl<CPrinterPrnBtn>},
    {377, MakeControl<CStatusSheetPrintBtn>},
    {264, MakeControl<CPrinterCondition>},
    {267, MakeKind<CPrinterCondition2, 1>},
    {363, MakeKind<CPrinterCondition2, 2>},
    {265, MakeKind<CPrintPageEdit, 1>},
    {266, MakeKind<CPrintPageEdit, 2>},
    {347, MakeKind<CPrintPageStatic, 1>},
    {348, MakeKind<CPrintPageStatic, 2>},
    {439, MakeControl<CPrinterPageTotalStatic>},
    // the third and fourth counter texts
    {362, MakeControl<CADFPaperCountEdit>},
    {440, MakeControl<CPrinterBordPageEdit>},
    // automatic power-off
    {332, MakeTimer<Group, 0, Rule::HiddenWithSupport>},
    {509, MakeTimer<Group, 0, Rule::HiddenWithoutSupport>},
    {308, MakeTimer<Condition, 0, Rule::Shown>},
    {309, MakeTimer<List, 0, Rule::Shown>},
    {310, MakeTimer<Send, 0, Rule::Shown>},
    // sleep
    {343, MakeTimer<Group, 1, Rule::Shown>},
    {344, MakeTimer<Condition, 1, Rule::Shown>},
    {345, MakeTimer<List, 1, Rule::Shown>},
    {346, MakeTimer<Send, 1, Rule::Shown>},
    {507, MakeSleepSpin},
    {508, MakeSleepRange},
    // automatic power-on
    {426, MakeTimer<Group, 2, Rule::Shown>},
    {427, MakeTimer<Condition, 2, Rule::Shown>},
    {428, MakeTimer<List, 2, Rule::Shown>},
    {429, MakeTimer<Send, 2, Rule::Shown>},
    // power-off while disconnected
    {502, MakeTimer<Group, 3, Rule::NeedsSupport>},
    {503, MakeTimer<Condition, 3, Rule::NeedsSupport>},
    {504, MakeTimer<List, 3, Rule::NeedsSupport>},
    {505, MakeTimer<Send, 3, Rule::NeedsSupport>},
};
// clang-format on

} // namespace

// Has to run before the dialogs are requested, since the factories make nothing for a type that
// has no row.
void RegisterPrinterInfoFactories(CProductLineFactories& ink)
{
    ink.AddDialog(307, MakeDialog<CDialogPinfo>);
    ink.AddDialog(376, MakeDialog<CDialogPinfoForFY11Model>);
    // None of these controls uses the second member of SControlRow, so it is null throughout.
    for (const SRow& row : kControlRows)
        ink.AddControl(row.type, SControlRow{row.make, nullptr});
}

} // namespace UIProc
