// One field of a tab-separated journal line of the machine state (launch
// journal, session messages): tabs, line breaks and backslashes are escaped so
// that every record stays one line and reads back exactly.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zq {

std::string EscapeJournalField(std::u16string_view text);
std::u16string UnescapeJournalField(std::string_view field);

// Appends one line (a line break is added) to a journal file, creating it.
// One write with O_APPEND keeps the lines of concurrent processes whole.
// False when the file cannot be opened or written.
bool AppendJournalLine(const std::filesystem::path& file, std::string line);

} // namespace zq
