/*
 * Passes a selection to the base combo unless both keys are down. The dialog path reloads the
 * value after OK; any other result returns 0 without reloading.
 */
#include "ui/pages/OutputbinCombo.h"

#include "ui/pages/JobControlIds.h"

namespace UIProc {
namespace {

constexpr int kKeyThree = 51;

bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

} // namespace

int COutputbinCombo::OnSelChange()
{
    if (!IsDown(VK_CONTROL) || !IsDown(kKeyThree))
        return CCombo::OnSelChange();
    int result = kDialogCancelled;
    OpenDialog(&result, GetPackage(), 0);
    if (result != kDialogOk)
        return 0;
    LoadValue();
    return 1;
}

} // namespace UIProc
