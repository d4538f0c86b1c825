/*
 * Decides when the user paper size dialog can be confirmed and carries out the commit. AdjustState
 * compares the dialog's choices with what the chosen size supports. OnClick rejects a refused
 * typed size, commits, puts dependent settings back and reports messages before the base button
 * finishes the click.
 */
#include "ui/pages/OKButtonUserPaperSize.h"

#include <vector>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using UICore::CNodeDataAccessor;
using namespace UserPaper;

namespace {

constexpr DWORD kBindingEdgeFid = 27;
constexpr DWORD kValidatingItem = 112;

} // namespace

// The checks run from general to specific, and the first one that fails disables OK. A hidden
// button stays hidden, and the entry for a new size cannot be confirmed.
int COKButtonUserPaperSize::AdjustState(int state)
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog || !dialog->Engine())
        return ControlState::Disabled;
    if (state == ControlState::Hidden)
        return state;
    const DWORD id = dialog->currentId;
    if (id == kNewUserPaperId)
        return ControlState::Disabled;
    if (static_cast<DWORD>(dialog->GetAutoDuplexCase(id)) != dialog->autoDuplex)
        return ControlState::Disabled;
    // A saved size keeps the borderless mode it was saved in. For the custom
    // size the case only says that borderless printing can be chosen: the
    // size may be printed with margins all the same, and only a borderless
    // choice the printer cannot do keeps OK disabled.
    const DWORD borderlessCase = static_cast<DWORD>(dialog->GetBorderlessCase(id));
    // With borderless off and a case of 1, the custom size passes but a saved size does not. With
    // borderless on and a case of 0, both are disabled.
    if (id == kCustomSizeEid ? dialog->borderless != 0 && borderlessCase == 0 : borderlessCase != dialog->borderless)
        return ControlState::Disabled;
    IUIDataManager* data = GetDataManager();
    const bool passes = dialog->PassesOutsideSizes() && data && data->GetItemValue(kValidatingItem, 0) == 1;
    if (dialog->Engine()->EvaluateLogical(CNodeDataAccessor::Element(kPaperFid, id)) == 1 && !passes)
        return ControlState::Disabled;
    // Edits to a saved size must first match its stored form, or OK would commit values other than
    // those on screen.
    if (id >= kFirstUserEid && dialog->EditDiffersFromStored(id))
        return ControlState::Disabled;
    return ControlState::Normal;
}

int COKButtonUserPaperSize::OnClick()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    IUIDataManager* data = GetDataManager();
    if (!dialog || !dialog->Engine() || !data)
        return 0;
    if (dialog->RefusesTypedSize())
        return 0;
    DWORD bindingEdge = 0;
    // The edge is read before the commit, which may change it, and is written back afterwards only
    // if this read succeeded and the dialog keeps the edge.
    const bool keepBinding = dialog->Engine()->GetCurrentElementId(kBindingEdgeFid, &bindingEdge, 0) == S_OK &&
                             dialog->KeepsBindingEdge();
    std::vector<DWORD> messages;
    // A failed commit returns before the base click.
    if (!dialog->CommitPaperSize(&messages))
        return 0;
    if (keepBinding)
        data->SetItemValue(kBindingEdgeFid, bindingEdge, 0, nullptr, 0, 0, 0);
    if (dialog->currentId == kCustomSizeEid) {
        dialog->SetOrientationMessageKey(CNodeDataAccessor::Element(kPaperFid, kCustomSizeEid));
        if (IsOutputPaperMirrored(*dialog->Engine()))
            dialog->SetOrientationMessageKey(CNodeDataAccessor::Element(kOutputPaperFid, kCustomSizeEid));
    }
    DWORD zoom = 0;
    dialog->Engine()->GetCurrentElementId(kZoomModeFid, &zoom, 0);
    // Messages gathered by the commit are reported only when the zoom mode is neither 1 nor 2.
    if (zoom != 1 && zoom != 2) {
        for (DWORD message : messages) {
            DWORD flag = 0;
            ReportChangeMessage(message, &flag, nullptr, nullptr);
        }
    }
    return COKButton::OnClick();
}

int COKButtonUserPaperSize::GetValueName(std::u16string& text)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    if (!manager || !data)
        return 0;
    return manager->GetNodeDisplayText(CNodeDataAccessor::Element(GetFid(), data->GetItemValue(GetFid(), 0)), text);
}

} // namespace UIProc
