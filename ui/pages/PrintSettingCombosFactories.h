// The rows of the print-setting combos and the quality and element names.
#pragma once

#include <memory>

#include "ui/framework/FactoryRegistry.h"

namespace UIProc {

void RegisterPrintSettingCombosFactories(CFactoryRegistry& registry);

// The plain maker of a row whose control exists only on an extended combo
// box: another dialog item gets no control.
std::unique_ptr<CComCtrl> MakeNoPlainControl(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                             CUIDataPackageCommon* package, const SControlNodeValues& values);

} // namespace UIProc
