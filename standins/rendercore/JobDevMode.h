// What the core takes from a job's DEVMODE for the device context that the
// PNG job output module reads, as the driver's rendering core does: the
// public fields the record declares in dmFields (paper size and source,
// orientation, copies and collate, colour, two-sided, print quality and
// resolution) and, when the record is the driver's own private DEVMODE, the
// settings of its private part that the module reads: media type, paper
// source, quality and resolution, pages per sheet, fit to an output paper and
// its scale, binding edge and margins, booklet, page order, rotation, the
// finishing and the printer's fine detail and economy switches. What the
// record does not say keeps the core's default.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::rendercore {

// The binding edge codes of the device context.
inline constexpr WORD kBindingLeft = 0;
inline constexpr WORD kBindingRight = 1;
inline constexpr WORD kBindingTop = 2;

// How the pages are laid on the sheets and finished: what the device context
// carries beside the paper, as the job's DEVMODE gives it.
struct PageLayout {
    // 2, 4, 6, 8, 9 or 16 pages on each sheet; 0 for one.
    WORD pagesPerSheet = 0;
    // Each page scaled onto an output paper (fit to page, or a scale of its
    // own): the output paper's code and size (0.1 mm, portrait) and the
    // scale in per cent.
    bool scaled = false;
    WORD outputPaper = 0;
    WORD outputWidth = 0;
    WORD outputLength = 0;
    WORD scalePercent = 100;
    // Two-sided printing's binding edge (kBinding...) and the binding
    // margins of the front and back sides in 0.1 mm.
    WORD bindingEdge = kBindingLeft;
    SHORT frontMargin = 0;
    SHORT backMargin = 0;
    bool booklet = false;
    bool reverseOrder = false;
    bool rotate180 = false;
    // Finishing: the staple, punch and fold codes, the sheets of one fold,
    // and the jobs offset from one another in the tray.
    WORD staple = 0;
    WORD punch = 0;
    WORD fold = 0;
    BYTE sheetsPerFold = 0;
    bool shiftSort = false;
    // The printer's resolution improvement and toner or ink saving.
    bool fineDetail = false;
    bool economy = false;
};

struct JobSettings {
    WORD paperSize = 9; // the platform's paper code (9 = A4)
    // The paper's size in 0.1 mm, portrait; 0 when neither the record nor
    // the core knows it.
    std::int32_t paperWidth = 2100;
    std::int32_t paperLength = 2970;
    // The paper source: the driver's element of its paper-source setting
    // (the platform's bin code for a job without the driver's private part),
    // and the platform's bin code the public part names, which the module
    // looks up when the first is not in its table.
    WORD paperSource = 7; // automatic selection
    WORD publicSource = 7;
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
    // The resolution in dots per inch, across and down the page.
    WORD dpiX = 300;
    WORD dpiY = 300;
    // Pages per sheet, scaling, two-sided binding, page order and finishing.
    PageLayout layout;
};

// The settings of a job printed with `devMode` (its whole bytes; empty for a
// job without one).
JobSettings ReadJobDevMode(const std::vector<BYTE>& devMode);

// Whether the bytes are a private DEVMODE of the driver: the public part,
// the private header's signature and every field the core reads of it.
bool IsDriverDevMode(const std::vector<BYTE>& devMode);

// The resolution the core renders a job at, across the page: the job's own,
// from 72 to 1200 dpi (the printers' finest).
std::int32_t RenderDpi(const JobSettings& settings);

} // namespace zq::rendercore
