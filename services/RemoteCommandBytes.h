// Byte blocks of the ink printers' RAW command jobs: the job-language header,
// reset, remote-mode entry/exit and the two-letter remote-mode commands.
#pragma once

#include "platform/WinTypes.h"

#include <initializer_list>
#include <vector>

namespace CommuUtil {

using ByteBlock = std::vector<BYTE>;

ByteBlock JobLanguageHeader();
ByteBlock ResetBlock();
ByteBlock RemoteModeEntry();
ByteBlock RemoteModeExit();
ByteBlock FormFeed();
ByteBlock LineEnd();
// Two letters, a u16 little-endian parameter length and the parameters.
ByteBlock RemoteCommand(const char (&name)[3], std::initializer_list<BYTE> parameters);
// "TI" with the given local time.
ByteBlock TimeCommand(const SYSTEMTIME& now);
ByteBlock TimeCommandNow();

// The fixed commands of the sheets and maintenance jobs.
ByteBlock JobStartCommand();     // "JS"
ByteBlock PrintPatternCommand(); // "PP"
ByteBlock StatusSheetCommand();  // "SS"
ByteBlock LoadCommand();         // "LD"
ByteBlock JobEndCommand();       // "JE"
ByteBlock SaveCommand();         // "SV"

void Append(ByteBlock& out, const ByteBlock& block);

} // namespace CommuUtil
