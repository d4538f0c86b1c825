// The DEVMODE flag bits that depend on several stamp functions together:
// written after a stamp function went into its stamp record, beside the
// record (the words at 1508 and 2448) and into the record's own language and
// Flags2 fields.
#pragma once

#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace ConvDev {

class CConvDevCommon;

// Updates the flag bits that the stamp function takes part in, reading the
// settings through the converter (their defaults when defaults is 1); image is
// the 4080-byte work image. Answers the conversion's result: `result` as the
// record write left it, replaced by the result of the reads a rule needs.
int WriteStampDevmodeFlags(CConvDevCommon& converter, UICore::CUICore& engine, BYTE* image, DWORD functionId,
                           int defaults, int result);

} // namespace ConvDev
