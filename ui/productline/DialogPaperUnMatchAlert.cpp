/*
 * Keys the alert's do-not-show choice by the driver name and the mid of the dialog's node, reading
 * it before the alert opens and writing it on request.
 */
#include "ui/productline/DialogPaperUnMatchAlert.h"

#include "ui/dialogs/MessageNotShowFlags.h"
#include "uires/USTCondition.h"
#include "uires/USTDialogInfo.h"

namespace UIProc {
namespace {

DWORD AlertMessageId(UIRes::CUSTDialogInfo* node)
{
    // Stays 0 without a node, and both callers then return 0 without touching the stored flags.
    DWORD mid = 0;
    if (node)
        node->GetAttribute(UIRes::USTAttr::Mid, &mid);
    return mid;
}

} // namespace

CDialogPaperUnMatchAlert::~CDialogPaperUnMatchAlert() = default;

int CDialogPaperUnMatchAlert::CanOpen()
{
    const DWORD mid = AlertMessageId(GetNode());
    if (mid == 0)
        return 0;
    return IsMessageShown(PrinterDriverName(DataManager()), mid);
}

int CDialogPaperUnMatchAlert::SetDoNotShowAgain(DWORD value)
{
    const DWORD mid = AlertMessageId(GetNode());
    if (mid == 0)
        return 0;
    return WriteMessageNotShowFlag(PrinterDriverName(DataManager()), mid, value) ? 1 : 0;
}

} // namespace UIProc
