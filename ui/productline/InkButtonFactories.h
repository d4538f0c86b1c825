// The product lines' rows of the extended-setting, printer-setting,
// maintenance and supplies buttons, and the ink line's own rows of the
// setting-page controls it shares with every line.
#pragma once

namespace UIProc {

class CProductLineFactories;

void RegisterInkButtonFactories(CProductLineFactories& ink, CProductLineFactories& page);

} // namespace UIProc
