// What the core makes of a job's settings before it draws a page: the page
// it lays the job out on and the device context it fills for the PNG job
// output module, as the driver's rendering core does for every job, whether
// its pages come from files or from what an application drew.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"
#include "standins/rendercore/JobDevMode.h"
#include "standins/rendercore/RenderCore.h"
#include "standins/rendercore/TextLayout.h"

namespace zq::rendercore {

// The job a document is rendered into: an open printer with its spool job
// started, the printer's name, its driver's data file (a Windows path) and
// the job's DEVMODE (its whole bytes; empty for a job without one).
struct JobTarget {
    HANDLE printer = nullptr;
    std::u16string printerName;
    std::u16string driverIni;
    std::vector<BYTE> devMode;
};

// The paper the pages come out on, portrait, in 0.1 mm: the output paper of
// a job scaled onto one, else the job's paper.
std::pair<std::int32_t, std::int32_t> SheetSize(const JobSettings& settings);

// The page the core lays the job out on: the sheet turned as the job's
// orientation says, at the job's resolution.
PageGeometry JobPage(const JobSettings& settings);

// The document set-up of a job: the page, its settings, the job's user and
// the stamps its DEVMODE holds.
DocumentSetup JobDocumentSetup(const JobSettings& settings, const PageGeometry& page, const JobTarget& target);

} // namespace zq::rendercore
