/*
 * Edits one side of a user paper size, the width or the length as width_ says, with the values
 * kept in the owner dialog. The dialog holds each side in tenths of a millimetre and in hundredths
 * of an inch; Shown reads the one for the current unit, and StoreValue writes both. LoadValue puts
 * range, position and text into the field, while ApplyText either refuses a typed size outside the
 * range or moves the position to it and commits. The position is in the shown unit, so it must be
 * read together with IsInchUnit.
 */
#include "ui/pages/SpinTextUserPaperSize.h"

#include <algorithm>
#include <string>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinUser.h"
#include "services/CommonHelpers.h"
#include "settings/UICore.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using UICore::CUICore;
using namespace UserPaper;

namespace {

// The decimals match the stored units: 2100 stands for 210.0 mm and 850 for 8.50 in.
constexpr int kMmDecimals = 1, kInchDecimals = 2;
constexpr int kTypedTextChars = 64;

} // namespace

CSpinTextUserPaperSize::CSpinTextUserPaperSize(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId,
                                               CUIDataPackageCommon* package, int width, int borderlessState)
    : CDecimalSpinText(dialog, node, upDownId, package), width_(width), borderlessState_(borderlessState)
{
}

CDialogUserPaperSize* CSpinTextUserPaperSize::Owner() { return dynamic_cast<CDialogUserPaperSize*>(GetDialog()); }

LONG& CSpinTextUserPaperSize::Mm(SUserPaperSize& size) const { return width_ ? size.widthMm : size.lengthMm; }

LONG& CSpinTextUserPaperSize::Inch(SUserPaperSize& size) const { return width_ ? size.widthInch : size.lengthInch; }

LONG CSpinTextUserPaperSize::Shown()
{
    CDialogUserPaperSize* dialog = Owner();
    // For the custom size this read also writes: the committed values replace the edited ones, so
    // a change made to `edit` alone would be lost at the next call.
    if (dialog->currentId == kCustomSizeEid) {
        Mm(dialog->edit) = Mm(dialog->committed);
        Inch(dialog->edit) = Inch(dialog->committed);
    }
    return dialog->IsInchUnit() ? Inch(dialog->edit) : Mm(dialog->edit);
}

void CSpinTextUserPaperSize::Range(LONG* low, LONG* high)
{
    CDialogUserPaperSize* dialog = Owner();
    const LONG* range = width_ ? dialog->widthRange : dialog->lengthRange;
    *low = range[0];
    *high = range[1];
    if (dialog->IsInchUnit()) {
        *low = CDialogUserPaperSize::RangeLowInch(range[0]);
        *high = CDialogUserPaperSize::RangeHighInch(range[1]);
    }
}

int CSpinTextUserPaperSize::OnInit()
{
    CDialogUserPaperSize* dialog = Owner();
    // The dialog's values must be set up before the base initialisation runs; if that fails, the
    // control is not initialised either.
    if (!dialog || !dialog->InitializeValues())
        return 0;
    return CDecimalSpinText::OnInit();
}

void CSpinTextUserPaperSize::LoadValue()
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->Engine())
        return;
    LONG low = 0, high = 0;
    Range(&low, &high);
    SetDecimals(dialog->IsInchUnit() ? kInchDecimals : kMmDecimals);
    std::u16string lowText, highText, shownText;
    FormatScaledNumber(low, lowText, -GetDecimals());
    FormatScaledNumber(high, highText, -GetDecimals());
    SetMaximumLength(static_cast<int>(std::max(lowText.size(), highText.size())));
    // An upper bound below the lower one is raised to it, so the range is never inverted; the
    // checks and clamps below do the same.
    SetRange(low, std::max(low, high));
    const LONG shown = Shown();
    SetPos(shown);
    FormatScaledNumber(shown, shownText, -GetDecimals());
    // After a refusal the user's text stays in the field as long as the value behind it is
    // unchanged. With 2100 shown and a refused 9999 typed, a reload keeps the typed text; once the
    // shown value differs, it is replaced.
    if (refused_ && shown == refusedShown_ && FieldText() != shownText)
        return;
    refused_ = false;
    changeGuard_ = 1;
    SetText(shownText.c_str());
    changeGuard_ = 0;
}

std::u16string CSpinTextUserPaperSize::FieldText()
{
    std::u16string text(kTypedTextChars, u'\0');
    GetText(text.data(), kTypedTextChars);
    // Cut at the terminator, or the trailing nulls would make each comparison with a formatted
    // text fail.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

LONG CSpinTextUserPaperSize::Typed()
{
    LONG typed = 0;
    ParseScaledNumber(FieldText(), &typed, GetDecimals());
    return typed;
}

std::u16string CSpinTextUserPaperSize::UnitWord()
{
    CDialogUserPaperSize* dialog = Owner();
    return dialog && dialog->IsInchUnit() ? u" in." : u" mm";
}

bool CSpinTextUserPaperSize::HoldsTypedText()
{
    if (!Owner())
        return false;
    std::u16string shownText;
    FormatScaledNumber(Shown(), shownText, -GetDecimals());
    return FieldText() != shownText;
}

bool CSpinTextUserPaperSize::HoldsSizeOutsideRange()
{
    // A hidden or disabled field, or one whose text equals the formatted value, does not count as
    // outside the range, so ApplyText won't refuse it.
    if (!GetHwnd() || !IsWindowVisible(GetHwnd()) || !IsWindowEnabled(GetHwnd()) || !HoldsTypedText())
        return false;
    LONG low = 0, high = 0;
    Range(&low, &high);
    const LONG typed = Typed();
    return typed < low || typed > std::max(low, high);
}

int CSpinTextUserPaperSize::ApplyText(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->Engine())
        return 0;
    if (HoldsSizeOutsideRange()) {
        refused_ = true;
        // Remembered for LoadValue, which keeps the refused text only while this value is still
        // the shown one.
        refusedShown_ = Shown();
        return 1;
    }
    refused_ = false;
    if (HoldsTypedText()) {
        dialog->sizeChosen = true;
        SetPos(Typed());
    }
    CommitUserChange(nullptr);
    return 1;
}

int CSpinTextUserPaperSize::IsValueChanged()
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog)
        return 0;
    const LONG shown = Shown();
    std::u16string shownText;
    FormatScaledNumber(shown, shownText, -GetDecimals());
    return GetPos() != shown || FieldText() != shownText ? 1 : 0;
}

int CSpinTextUserPaperSize::OnDeltaPos(WORD code, WORD)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog)
        return 0;
    dialog->sizeChosen = true;
    if (code == SB_THUMBPOSITION) {
        LONG typed = Shown();
        ParseScaledNumber(FieldText(), &typed, GetDecimals());
        LONG low = 0, high = 0;
        Range(&low, &high);
        // The step is applied to the typed number rather than to the stored one: with 2100 shown,
        // 2150 typed and the position stepped to 2101, the result is 2101 + 2150 - 2100 = 2151,
        // then clamped to the range.
        SetPos(std::clamp<LONG>(GetPos() + typed - Shown(), low, std::max(low, high)));
    }
    return CommitUserChange(nullptr);
}

int CSpinTextUserPaperSize::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog)
        return 0;
    const LONG p = GetPos();
    const LONG* range = width_ ? dialog->widthRange : dialog->lengthRange;
    const bool inch = dialog->IsInchUnit() != 0;
    // Each unit is clamped against its own range, and the unit not shown is derived from the
    // position: 850 hundredths of an inch give 2159 tenths of a millimetre, and 2100 tenths give
    // 827 hundredths.
    const LONG mm = std::clamp<LONG>(inch ? HundredthsInchToTenthsMm(p) : p, range[0], std::max(range[0], range[1]));
    const LONG hundredths = std::clamp<LONG>(
        inch ? p : CUICore::TenthsMmToHundredthsInch(p, CUICore::InchRounding::Nearest),
        CDialogUserPaperSize::RangeLowInch(range[0]),
        std::max(CDialogUserPaperSize::RangeLowInch(range[0]), CDialogUserPaperSize::RangeHighInch(range[1])));
    if (dialog->currentId == kCustomSizeEid) {
        if (mm != Mm(dialog->committed) || hundredths != Inch(dialog->committed)) {
            // Both copies are written because Shown copies `committed` over `edit` for this id;
            // storing into `edit` alone would not last.
            Mm(dialog->committed) = Mm(dialog->edit) = mm;
            Inch(dialog->committed) = Inch(dialog->edit) = hundredths;
            dialog->SetModified(1);
        }
        return 1;
    }
    // Other sizes change only in `edit`, and the dialog is marked modified only if one of the two
    // units really differs.
    if (mm != Mm(dialog->edit) || hundredths != Inch(dialog->edit)) {
        Mm(dialog->edit) = mm;
        Inch(dialog->edit) = hundredths;
        dialog->SetModified(1);
        // For a name with this suffix the width goes into the committed size at once as well; the
        // length does not.
        if (width_ && dialog->IsSuffixName(PaperIdEntry::AutoDuplexSuffix)) {
            dialog->committed.widthMm = mm;
            dialog->committed.widthInch = hundredths;
        }
    }
    return 1;
}

int CSpinTextUserPaperSize::AdjustState(int state)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog)
        return ControlState::Disabled;
    // The order decides: this test wins over the borderless state, and both win over an incoming
    // Hidden. Past them only Hidden is kept, so even an incoming Disabled becomes Normal.
    if (dialog->adminValue == 0 && dialog->kind == kAdminKind)
        return ControlState::Disabled;
    if (width_ && dialog->borderless)
        return borderlessState_;
    return state == ControlState::Hidden ? state : ControlState::Normal;
}

} // namespace UIProc
