/*
 * Shows the allowed width or length in the display unit. The control's own function id tells which
 * dimension it stands for, and the unit setting then picks the id to query and the number of
 * decimals. Without an engine, a known id or a successful query, the base class loads the text.
 */
#include "ui/pages/UserPaperSizeRange.h"

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using namespace UserPaper;

namespace {

constexpr int kMmDecimals = 1, kInchDecimals = 2;
constexpr DWORD kInchUnit = 1;

} // namespace

void CUserPaperSizeRange::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    const DWORD fid = GetFid();
    const bool width = fid == kWidthMmFid || fid == kWidthInchFid;
    const bool length = fid == kLengthMmFid || fid == kLengthInchFid;
    if (!engine || (!width && !length))
        return CStaticRange::LoadValue();
    const bool inch = data->GetItemValue(kInchUnitFid, 0) == kInchUnit;
    // The limits are whole numbers in the smallest unit: 2159 reads 215.9 in millimetres, 850
    // reads 8.50 in inches.
    SetDecimals(inch ? kInchDecimals : kMmDecimals);
    // The unit setting overrides the control's own unit: a control with id 10 queries 12 in inch
    // mode.
    const DWORD rangeFid = width ? (inch ? kWidthInchFid : kWidthMmFid) : (inch ? kLengthInchFid : kLengthMmFid);
    LONG low = 0, high = 0;
    const DWORD twoSided = dialog && dialog->autoDuplex ? 1 : 0;
    if (engine->GetCurrentPaperSizeRange(rangeFid, &low, &high, twoSided) != S_OK)
        return CStaticRange::LoadValue();
    SetRangeText(low, high);
}

} // namespace UIProc
