// What the driver does with a DEVMODE whose private part it cannot take: it
// keeps only the public fields and takes everything else from the user's
// settings. The commands that read a DEVMODE file say so, in words.
#pragma once

#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/WinTypes.h"

namespace zq::spool {

// The line whose private part the record says it holds, by its product code;
// false for a record too short to carry one or a code of no line.
bool RecordLine(const std::vector<BYTE>& record, ConvDev::ProductLine& line);

// Why the private part of `record` is not one a printer of `line` takes
// whole; empty when it is, and for a record that has no private part (an
// application's public DEVMODE).
std::string PrivatePartProblem(const std::vector<BYTE>& record, ConvDev::ProductLine line);

// That `record` holds only a DEVMODE's public part (an application's, with
// no dmDriverExtra), in words; empty for a record with a private part.
std::string PublicPartOnly(const std::vector<BYTE>& record);

// The words of a product line ("ink", "page", "category").
const char* LineWord(ConvDev::ProductLine line);

} // namespace zq::spool
