// One field of a tab-separated journal line of the machine state (launch
// journal, session messages): tabs, line breaks and backslashes are escaped so
// that every record stays one line and reads back exactly.
#pragma once

#include <string>
#include <string_view>

namespace zq {

std::string EscapeJournalField(std::u16string_view text);
std::u16string UnescapeJournalField(std::string_view field);

} // namespace zq
