// The ink line's setting controls in the ink sub-manager's control table.
#pragma once

namespace UIProc {

class CProductLineFactories;

void RegisterInkControlFactories(CProductLineFactories& ink);

} // namespace UIProc
