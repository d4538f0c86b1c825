// The rows of the print-setting combos and the quality and element names.
#pragma once

#include "ui/framework/FactoryRegistry.h"

namespace UIProc {

void RegisterPrintSettingCombosFactories(CFactoryRegistry& registry);

} // namespace UIProc
