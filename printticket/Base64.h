// Base64 text of RFC 4648 (alphabet A-Z a-z 0-9 + /, "=" padding, no line
// breaks), as the PageDevmodeSnapshot parameter carries a whole DEVMODE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace PTProvider {

// 4 characters for every 3 bytes, the last group padded with "=".
std::u16string Base64Encode(const BYTE* data, std::size_t size);

// Decodes up to the first "=" (or the end). Fails at any character outside
// the alphabet, white space included, unless skipBlanks lets blanks pass;
// characters beyond ASCII are never taken for alphabet characters.
bool Base64Decode(std::u16string_view text, std::vector<BYTE>& data, bool skipBlanks = false);

// The most bytes a text of this length decodes to: floor(3 x length / 4).
std::size_t Base64DecodedCapacity(std::size_t length);

} // namespace PTProvider
