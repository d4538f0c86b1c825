/*
 * Runs the OK click and the range text of the user paper size dialog. A click refuses a bad typed
 * size, commits the size through the dialog, shows the messages the commit returned and then holds
 * the size the engine now has against the limits, so the commit must come first. The range text
 * asks the engine for the bounds in the unit currently chosen. Both classes need the owning dialog
 * to be a CDialogUserPaperSize and do nothing otherwise.
 */
#include "ui/productline/UserPaperSizePage.h"

#include <vector>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/PrintSettingIds.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;
using namespace UserPaper;

constexpr SHORT kAttrMid = 14;
constexpr SHORT kAttrMaxWidth = 44;
constexpr SHORT kAttrMinWidth = 45;
constexpr SHORT kAttrMaxLength = 46;
constexpr SHORT kAttrMinLength = 47;
constexpr DWORD kSizeLimitsFid = 404;
constexpr DWORD kInchUnit = 1;
constexpr int kMmDecimals = 1, kInchDecimals = 2;

} // namespace

int COKButtonUserPaperSizePage::OnClick()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    IUIDataManager* data = GetDataManager();
    if (!dialog || !dialog->Engine() || !data || !data->GetLogPrinter())
        return 0;
    if (dialog->RefusesTypedSize())
        return 0;
    CBindingEdgeKeeper bindingEdge(*this);
    std::vector<DWORD> messages;
    if (!dialog->CommitPaperSize(&messages))
        return 0;
    bindingEdge.Restore();
    const DWORD zoom = data->GetItemValue(kZoomModeFid, 0);
    const bool quiet = zoom == kScaleToOutputPaper || zoom == kScaleByPercent;
    // Stays 0 when the edited element has no message attribute, so the loop below then drops only
    // messages with id 0.
    DWORD ownMessage = 0;
    dialog->Engine()->GetAttribute(CNodeDataAccessor::Element(GetFid(), dialog->currentId), kAttrMid, &ownMessage);
    if (!quiet) {
        for (DWORD message : messages) {
            if (message != ownMessage)
                ShowFunctionMessage(message, {});
        }
    }
    // The size is already committed here; a limit message only ends the click before the base
    // handler runs.
    if (const DWORD limit = WidthLimitMessage(); limit != 0) {
        DWORD flag = 0;
        ReportChangeMessage(limit, &flag, nullptr, nullptr);
        return 0;
    }
    // Calls COKButton and not the direct base, so any click handling in COKButtonUserPaperSize is
    // bypassed.
    return COKButton::OnClick();
}

DWORD COKButtonUserPaperSizePage::WidthLimitMessage()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data->GetUICore();
    const CNodeDataAccessor limits = CNodeDataAccessor::Element(kSizeLimitsFid, data->GetItemValue(kSizeLimitsFid, 0));
    LONG minWidth = 0, maxWidth = 0, minLength = 0, maxLength = 0;
    // A limit that can't be read counts as no limit: the answer is 0 and the click goes on.
    if (engine->GetAttribute(limits, kAttrMinWidth, &minWidth) != S_OK ||
        engine->GetAttribute(limits, kAttrMaxWidth, &maxWidth) != S_OK ||
        engine->GetAttribute(limits, kAttrMinLength, &minLength) != S_OK ||
        engine->GetAttribute(limits, kAttrMaxLength, &maxLength) != S_OK)
        return 0;
    LONG width = 0, length = 0;
    if (engine->GetIntValue(kWidthMmFid, &width, nullptr, nullptr, 0) != S_OK ||
        engine->GetIntValue(kLengthMmFid, &length, nullptr, nullptr, 0) != S_OK)
        return 0;
    const bool lengthFits = length >= minLength && length <= maxLength;
    const bool widthFits = width >= minWidth && width <= maxWidth;
    DWORD message = 0;
    // Bounds are inclusive. With widths 100 to 200 and lengths 100 to 300, a size of 250 x 150
    // gives the message, while 250 x 400 gives 0 because its length fails too.
    if (!lengthFits || widthFits || engine->GetAttribute(limits, kAttrMid, &message) != S_OK)
        return 0;
    return message;
}

void CUserPaperSizeRangePage::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine || !GetUIProcManager() || !dialog)
        return;
    const bool inch = data->GetItemValue(kInchUnitFid, 0) == kInchUnit;
    SetDecimals(inch ? kInchDecimals : kMmDecimals);
    const DWORD fid = GetFid();
    const bool width = fid == kWidthMmFid || fid == kWidthInchFid;
    const bool length = fid == kLengthMmFid || fid == kLengthInchFid;
    LONG low = 0, high = 0;
    if (width || length) {
        // The id follows the chosen unit and not the control's own id, so the bounds need no
        // conversion before they are shown.
        const DWORD rangeFid = width ? (inch ? kWidthInchFid : kWidthMmFid) : (inch ? kLengthInchFid : kLengthMmFid);
        if (engine->GetCurrentPaperSizeRange(rangeFid, &low, &high, dialog->autoDuplex ? 1 : 0) == S_OK) {
            SetRangeText(low, high);
            return;
        }
    }
    // Reached for other functions, and for width or length when the paper size range can't be had.
    LONG value = 0;
    if (engine->GetIntValue(fid, &value, &low, &high, 0) != S_OK)
        return;
    if (inch) {
        low = CDialogUserPaperSize::RangeLowInch(low);
        high = CDialogUserPaperSize::RangeHighInch(high);
    }
    SetRangeText(low, high);
}

} // namespace UIProc
