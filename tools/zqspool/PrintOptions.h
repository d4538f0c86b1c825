// The page options of zqspool print (--paper, --color, --quality, --copies,
// --duplex), written into the public part of the job's DEVMODE as an
// application writes its choices before it hands the record back to the
// driver: each option changes the one field it names, and everything else
// stays as the user's printing preferences (or the --devmode file) had it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"
#include "tools/zqspool/Command.h"

namespace zq::spool {

// A paper the printer offers: its name, the platform's paper code and its
// size in 0.1 mm (0 when unknown).
struct PrinterPaper {
    std::u16string name;
    WORD code = 0;
    std::int32_t width = 0;
    std::int32_t length = 0;
};

// The papers of the printer as its driver's configuration module answers
// DC_PAPERNAMES, DC_PAPERS and DC_PAPERSIZE; the rendering core's own papers
// for a driver that has no such module or does not answer.
std::vector<PrinterPaper> PrinterPapers(HANDLE printer, const std::u16string& printerName,
                                        const std::u16string& configFile);

// Whether the values of the page options other than --paper (which depends on
// the printer) are ones they take; false with one line naming the option.
bool CheckPageOptionValues(const Options& options, std::string& error);

// Writes the page options given into `devMode` (a DEVMODE's bytes; a public
// DEVMODE of the printer is made when it is empty); `changed` tells whether
// any was given. False with one line naming the option when a value is not
// one it takes: a --paper the printer does not offer names the papers it has.
bool ApplyPageOptions(const Options& options, const std::u16string& printerName,
                      const std::vector<PrinterPaper>& papers, std::vector<BYTE>& devMode, bool& changed,
                      std::string& error);

// When the --devmode record names a paper (DM_PAPERSIZE) that is none of
// `papers`, the words of a warning saying so and what the job prints on
// (`jobPaper`, the code the driver made of it, and its size in 0.1 mm);
// empty when the record names no paper or one the printer has.
std::string UnofferedPaperWarning(const std::vector<BYTE>& devMode, const std::vector<PrinterPaper>& papers,
                                  WORD jobPaper, std::int32_t jobWidth, std::int32_t jobLength);

// What the printer takes in the public fields of a DEVMODE beside its paper,
// as its driver's configuration module answers DC_COPIES, DC_BINS with
// DC_BINNAMES and DC_ENUMRESOLUTIONS; what the driver does not answer is
// left empty (0 copies, no sources, no resolutions) and not checked.
struct PrinterFieldValues {
    DWORD mostCopies = 0;
    std::vector<std::pair<WORD, std::u16string>> sources; // bin code, name
    std::vector<LONG> resolutions;                        // dots per inch across
    std::vector<LONG> resolutionsDown;                    // dots per inch down
};
PrinterFieldValues PrinterFieldsTaken(HANDLE printer, const std::u16string& printerName,
                                      const std::u16string& configFile);

// For each public field the --devmode record declares with a value the
// printer does not take (copies, orientation, paper source, print quality,
// colour, two-sided printing, resolution down, collation), the words of a
// warning saying so, what the printer takes and what the job prints with
// (`jobDevMode`, the record the driver made of it): one line each, in the
// order of the fields. A resolution in dpi the printer takes but the job does
// not print at (its quality or paper allows another) is named so too.
std::vector<std::string> OutOfRangeFieldWarnings(const std::vector<BYTE>& devMode, const PrinterFieldValues& taken,
                                                 const std::vector<BYTE>& jobDevMode);

} // namespace zq::spool
