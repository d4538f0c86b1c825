// The picture stamps of a job whose picture cannot be loaded. The driver's
// stamp bitmap draws nothing for such a stamp, and the pages print without
// it: the user is told which stamp and which file.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::spool {

// One line for each picture stamp of the job's DEVMODE (its whole bytes)
// whose picture cannot be loaded, naming the stamp as the printer's settings
// name it and the file; none for a DEVMODE that is not the driver's.
std::vector<std::string> StampsWithoutPicture(HANDLE printer, const std::vector<BYTE>& jobDevMode);

} // namespace zq::spool
