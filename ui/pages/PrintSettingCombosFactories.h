// The rows of the print-setting combos and the quality and element names.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterPrintSettingCombosFactories(CFactoryRegistry& registry);

} // namespace UIProc
