// The page line's rows of the control, dialog and page tables of the page
// sub-manager.
#pragma once

namespace UIProc {

class CProductLineFactories;

void RegisterPageLineFactories(CProductLineFactories& page);

} // namespace UIProc
