// What the core takes from a job's DEVMODE for the device context that the
// PNG job output module reads, as the driver's rendering core does: the
// public fields the record declares in dmFields (paper size and source,
// orientation, copies and collate, colour, two-sided, print quality) and,
// when the record is the driver's own private DEVMODE, the media type, the
// print quality and the pages per sheet of its private part. What the record
// does not say keeps the core's default.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::rendercore {

struct JobSettings {
    WORD paperSize = 9; // the platform's paper code (9 = A4)
    // The paper's size in 0.1 mm, portrait; 0 when neither the record nor
    // the core knows it.
    std::int32_t paperWidth = 2100;
    std::int32_t paperLength = 2970;
    WORD paperSource = 7; // automatic selection
    WORD orientation = 1; // 1 portrait, 2 landscape
    WORD copies = 1;
    bool collate = false;
    WORD colour = 2; // 1 monochrome, 2 colour
    bool duplex = false;
    WORD duplexKind = 2; // 2 long edge, 3 short edge
    // The driver's media type (the element of its media-type setting); 0 is
    // plain paper, also for a job without the driver's private part.
    WORD mediaType = 0;
    bool highQuality = false;
    // 2, 4, 6, 8, 9 or 16 pages on each sheet; 0 for one.
    WORD pagesPerSheet = 0;
};

// The settings of a job printed with `devMode` (its whole bytes; empty for a
// job without one).
JobSettings ReadJobDevMode(const std::vector<BYTE>& devMode);

// Whether the bytes are a private DEVMODE of the driver: the public part,
// the private header's signature and every field the core reads of it.
bool IsDriverDevMode(const std::vector<BYTE>& devMode);

// The resolution the core renders a job at: high quality at 600 dpi, else 300.
std::int32_t RenderDpi(const JobSettings& settings);

} // namespace zq::rendercore
