/*
 * Turns bytes into Base64 text and back, using one alphabet for both directions: the decode table
 * is computed from it at compile time. Encoding works in groups of three bytes, decoding collects
 * six bits per character and hands out a byte whenever eight are there.
 */
#include "printticket/Base64.h"

#include <array>

namespace PTProvider {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 128> MakeDecodeTable()
{
    std::array<int, 128> table{};
    for (int& entry : table)
        entry = kNotInAlphabet;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 128> kDecodeTable = MakeDecodeTable();

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

} // namespace

std::u16string Base64Encode(const BYTE* data, std::size_t size)
{
    std::u16string text;
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t left = size - i;
        // Missing bytes count as zero bits, and their characters become "=": the single byte 0x4D
        // gives "TQ==".
        const DWORD group = (static_cast<DWORD>(data[i]) << 16) |
                            (left > 1 ? static_cast<DWORD>(data[i + 1]) << 8 : 0) |
                            (left > 2 ? static_cast<DWORD>(data[i + 2]) : 0);
        text += static_cast<char16_t>(kAlphabet[(group >> 18) & 0x3F]);
        text += static_cast<char16_t>(kAlphabet[(group >> 12) & 0x3F]);
        text += left > 1 ? static_cast<char16_t>(kAlphabet[(group >> 6) & 0x3F]) : u'=';
        text += left > 2 ? static_cast<char16_t>(kAlphabet[group & 0x3F]) : u'=';
    }
    return text;
}

bool Base64Decode(std::u16string_view text, std::vector<BYTE>& data, bool skipBlanks)
{
    data.clear();
    data.reserve(Base64DecodedCapacity(text.size()));
    // Used bits are never cleared: they move up and out of the unsigned value, and only the lowest
    // bitCount bits still matter.
    DWORD bits = 0;
    int bitCount = 0;
    for (char16_t c : text) {
        if (c == u'=')
            break;
        if (skipBlanks && IsBlank(c))
            continue;
        // The size test must come first, as the table has only 128 entries.
        const int sextet = c < kDecodeTable.size() ? kDecodeTable[c] : kNotInAlphabet;
        // On failure the bytes decoded so far remain in data.
        if (sextet == kNotInAlphabet)
            return false;
        bits = (bits << 6) | static_cast<DWORD>(sextet);
        bitCount += 6;
        // Bits left at the end are dropped: "TQ" carries 12 bits and yields one byte.
        if (bitCount >= 8) {
            bitCount -= 8;
            data.push_back(static_cast<BYTE>((bits >> bitCount) & 0xFF));
        }
    }
    return true;
}

// Whole groups and the rest are counted apart, so 3 * length cannot overflow; length 6 gives 3 + 1
// = 4.
std::size_t Base64DecodedCapacity(std::size_t length) { return length / 4 * 3 + (length % 4) * 3 / 4; }

} // namespace PTProvider
