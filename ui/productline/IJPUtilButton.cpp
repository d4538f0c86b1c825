#include "ui/productline/IJPUtilButton.h"

#include "ui/framework/CurrentSettingsDisabled.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/IJPCmdUtil.h"

namespace UIProc {
namespace {

// The function of a maintenance button, the question asked first and the
// command sent when the user does not cancel.
struct SMaintenanceRow {
    DWORD functionId;
    DWORD messageId;
    DWORD mode;
};

// clang-format off
constexpr SMaintenanceRow kMaintenanceRows[] = {
    {604, 81, IJPUtil::kMaintenanceNozzleCheck},
    {605, 80, IJPUtil::kMaintenanceCleaning},
};
// clang-format on

constexpr DWORD kAlignmentFunction = 610;

} // namespace

int CIJPUtilButton::OnClick()
{
    IJPUtil::CIJPCmdUtil command(GetDataManager());
    {
        // The window stays disabled while the user is asked and the job is sent.
        CurrentSettingsDisabled disabled(GetUIProcManager() ? GetUIProcManager()->GetCurrentSettingsWindow() : nullptr);
        const DWORD functionId = GetFid();
        for (const SMaintenanceRow& row : kMaintenanceRows) {
            if (row.functionId == functionId && ShowFunctionMessage(row.messageId, {}) != IDCANCEL)
                command.SendMaintenance(row.mode);
        }
    }
    return CIconButton::OnClick();
}

int CIJPUtilButton::AdjustState(int state)
{
    const int computed = CIconButton::AdjustState(state);
    if (computed == ControlState::Hidden)
        return computed;
    return GetFid() == kAlignmentFunction ? ControlState::Disabled : computed;
}

} // namespace UIProc
