/*
 * Decides whether a stamp control is enabled and writes its value to the engine, without state of
 * its own, for the CStampCtrl template to call from AdjustState and StoreValue.
 */
#include "ui/dialogs/StampCtrl.h"

#include "settings/CoreFunction.h"

namespace UIProc {

namespace {

constexpr DWORD kUserStampDialogSlot0 = 294;

} // namespace

int StampControlState(CDialogStamp* dialog, int computed, int enabledWhenReadOnly)
{
    if (!dialog || computed == ControlState::Hidden)
        return computed;
    const bool user294 = dialog->GetDialogType() == kUserStampDialogSlot0;
    const bool device = dialog->GetMode() == 1;
    const bool locked = dialog->IsStampLocked() != 0;
    // A disabled state from the framework is overturned only when the stamp is locked and the
    // dialog is number 294 or in mode 1; the checks below then still apply.
    if (computed == ControlState::Disabled && !((user294 || device) && locked))
        return ControlState::Disabled;
    if (computed != ControlState::Disabled && !user294 && locked && !device)
        return ControlState::Disabled;
    if (user294 && !enabledWhenReadOnly && dialog->IsReadOnly())
        return ControlState::Disabled;
    return dialog->CanEditCurrentStamp() ? ControlState::Normal : ControlState::Disabled;
}

int StoreStampValue(IUIDataManager* data, DWORD functionId, DWORD value, DWORD mode, std::vector<DWORD>* messages,
                    DWORD optionA, DWORD optionB)
{
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine)
        return 0;
    HRESULT result = 0;
    if (engine->GetFunctionType(functionId) == UICore::FunctionValueType::Integer)
        result = engine->SetIntValue(functionId, static_cast<LONG>(value), messages, 0);
    else
        result = engine->SetCurrentElement(functionId, value, messages, 0, mode, optionA, optionB, nullptr, 0, 0);
    // Success codes above zero count as stored too, so the caller sees a plain 1 or 0.
    return result >= 0 ? 1 : 0;
}

} // namespace UIProc
