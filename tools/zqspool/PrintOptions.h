// The page options of zqspool print (--paper, --color, --quality, --copies,
// --duplex), written into the public part of the job's DEVMODE as an
// application writes its choices before it hands the record back to the
// driver: each option changes the one field it names, and everything else
// stays as the user's printing preferences (or the --devmode file) had it.
#pragma once

#include <string>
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

} // namespace zq::spool
