/*
 * Offers the borderless widths and writes the chosen one into the user paper size dialog. OnInit
 * collects widths_ from the paper sizes, Fill turns them into text in the dialog's unit, LoadValue
 * selects the dialog's width and OnSelChange carries a choice back. Widths are kept in tenths of a
 * millimetre, also as item data, so the shown text is never read back. The dialog holds an edited
 * and a committed size, and the custom size changes both together.
 */
#include "ui/pages/ComboBorderlessWidthUserPaperSize.h"

#include <algorithm>

#include "settings/UICore.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using UICore::CNodeDataAccessor;
using UICore::CUICore;
using namespace UserPaper;

namespace {

constexpr int kMmDecimals = 1, kInchDecimals = 2;

} // namespace

CComboBorderlessWidthUserPaperSize::CComboBorderlessWidthUserPaperSize(CDialogCommon* dialog,
                                                                       UIRes::CUSTControlInfo* node,
                                                                       CUIDataPackageCommon* package,
                                                                       int notBorderlessState)
    : CCombo(dialog, node, package), notBorderlessState_(notBorderlessState)
{
}

CDialogUserPaperSize* CComboBorderlessWidthUserPaperSize::Owner()
{
    return dynamic_cast<CDialogUserPaperSize*>(GetDialog());
}

int CComboBorderlessWidthUserPaperSize::OnInit()
{
    CDialogUserPaperSize* dialog = Owner();
    CUIProcManagerCommon* manager = GetUIProcManager();
    // InitializeValues has to succeed first, because the engine is dereferenced below.
    if (!dialog || !dialog->InitializeValues() || !manager)
        return 0;
    UICore::AccessorList sizes;
    manager->GetFunctionElements(kPaperFid, &sizes, 0, 0);
    CUICore& engine = *dialog->Engine();
    for (const CNodeDataAccessor& size : sizes) {
        LONG value = 0, width = 0;
        // Either attribute will do, and only its presence counts; the value read is not used.
        const bool borderless = engine.GetAttribute(size, Attr::ExpansionRetSize, &value) == S_OK ||
                                engine.GetAttribute(size, Attr::ExpansionAutoExp, &value) == S_OK;
        // The custom size and the user's own sizes, whose ids start at kFirstUserEid, are left
        // out, as are sizes outside the source's range.
        if (!borderless || size.id2 == kCustomSizeEid || size.id2 >= kFirstUserEid ||
            dialog->IsOutsideSourceRange(size.id2, 0, false, false))
            continue;
        if (engine.GetAttribute(size, Attr::PaperWidth, &width) == S_OK)
            widths_.push_back(width);
    }
    // std::unique removes only neighbouring duplicates, so sorting must come first. It also puts
    // the smallest width at the front, where LoadValue takes its fallback.
    std::sort(widths_.begin(), widths_.end());
    widths_.erase(std::unique(widths_.begin(), widths_.end()), widths_.end());
    return 1;
}

void CComboBorderlessWidthUserPaperSize::Fill(bool inch)
{
    ResetContent();
    for (LONG width : widths_) {
        std::u16string text;
        // A width of 2100 is formatted as 2100 with scale -1 in millimetres, or as 827 with scale
        // -2 in inches.
        const LONG shown = inch ? CUICore::TenthsMmToHundredthsInch(width, CUICore::InchRounding::Nearest) : width;
        FormatScaledNumber(shown, text, -(inch ? kInchDecimals : kMmDecimals));
        const int index = AddString(text.c_str());
        SetItemData(index, static_cast<DWORD>(width));
    }
    filledUnit_ = inch ? 1 : 0;
}

void CComboBorderlessWidthUserPaperSize::LoadValue()
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog)
        return;
    if (!dialog->borderless || widths_.empty()) {
        SetCurSel(-1);
        return;
    }
    const bool inch = dialog->IsInchUnit() != 0;
    // The widths don't change with the unit, only their texts, so the list is refilled just when
    // it is empty or the unit has changed.
    if (GetCount() == 0 || filledUnit_ != (inch ? 1 : 0))
        Fill(inch);
    const bool custom = dialog->currentId == kCustomSizeEid;
    // The custom size is matched by its committed width, any other size by the width being edited.
    const LONG width = custom ? dialog->committed.widthMm : dialog->edit.widthMm;
    for (int i = 0; i < GetCount(); ++i) {
        if (static_cast<LONG>(GetItemData(i)) == width) {
            SetCurSel(i);
            return;
        }
    }
    // The dialog's width is not in the list, so the smallest replaces it: with 1000 and 2100
    // listed, 1500 becomes 1000. Both sizes take it in both units, and the dialog is marked
    // modified because loading has changed its value.
    SetCurSel(0);
    const LONG first = widths_.front();
    const LONG firstInch = CUICore::TenthsMmToHundredthsInch(first, CUICore::InchRounding::Nearest);
    dialog->committed.widthMm = dialog->edit.widthMm = first;
    dialog->committed.widthInch = dialog->edit.widthInch = firstInch;
    dialog->SetModified(1);
}

int CComboBorderlessWidthUserPaperSize::OnSelChange()
{
    CDialogUserPaperSize* dialog = Owner();
    const int index = GetCurSel();
    if (!dialog || index < 0)
        return 0;
    const auto width = static_cast<LONG>(GetItemData(index));
    const LONG inch = CUICore::TenthsMmToHundredthsInch(width, CUICore::InchRounding::Nearest);
    if (dialog->currentId == kCustomSizeEid) {
        // Choosing the same width again must not mark the dialog as modified.
        if (width != dialog->committed.widthMm) {
            dialog->committed.widthMm = dialog->edit.widthMm = width;
            dialog->committed.widthInch = dialog->edit.widthInch = inch;
            dialog->SetModified(1);
        }
    } else if (width != dialog->edit.widthMm) {
        dialog->edit.widthMm = width;
        dialog->edit.widthInch = inch;
        dialog->SetModified(1);
        // For other sizes the choice normally stays in the edited size; it is committed at once
        // only while the dialog's name is the one with the borderless width suffix.
        if (dialog->IsSuffixName(PaperIdEntry::BorderlessWidthSuffix)) {
            dialog->committed.widthMm = width;
            dialog->committed.widthInch = inch;
        }
    }
    dialog->Refresh();
    return 1;
}

int CComboBorderlessWidthUserPaperSize::AdjustState(int state)
{
    // A list that its template hides (a printer without borderless printing)
    // stays hidden in either mode.
    if (state == ControlState::Hidden)
        return state;
    CDialogUserPaperSize* dialog = Owner();
    // Borderless mode enables the list even if the incoming state was disabled.
    return dialog && dialog->borderless ? ControlState::Normal : notBorderlessState_;
}

} // namespace UIProc
