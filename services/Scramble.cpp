/*
 * Turns text into its stored form and back, in place, one character at a time. The four public
 * functions differ only in character width and in how they measure the length; all of them end in
 * Transform, which checks the mode, optionally reverses the bits and then complements them. There
 * is no shared state, so calls on different buffers don't affect each other.
 */
#include "services/Scramble.h"

#include <cstdint>
#include <cstring>

#include "platform/WideString.h"

using namespace zq::services;

namespace {

// Swaps neighbouring bits, then pairs, then halves: 0x41 becomes 0x82, then 0x28, then 0x82, which
// is 0x41 read backwards.
std::uint8_t ReverseBits8(std::uint8_t v)
{
    v = static_cast<std::uint8_t>(((v >> 1) & 0x55) | ((v & 0x55) << 1));
    v = static_cast<std::uint8_t>(((v >> 2) & 0x33) | ((v & 0x33) << 2));
    v = static_cast<std::uint8_t>((v >> 4) | (v << 4));
    return v;
}

std::uint16_t ReverseBits16(std::uint16_t v)
{
    v = static_cast<std::uint16_t>(((v >> 1) & 0x5555) | ((v & 0x5555) << 1));
    v = static_cast<std::uint16_t>(((v >> 2) & 0x3333) | ((v & 0x3333) << 2));
    v = static_cast<std::uint16_t>(((v >> 4) & 0x0F0F) | ((v & 0x0F0F) << 4));
    v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
    return v;
}

// Overloads let Transform pick the right width from its Unit type alone.
std::uint8_t Reverse(std::uint8_t v) { return ReverseBits8(v); }
std::uint16_t Reverse(std::uint16_t v) { return ReverseBits16(v); }

bool IsKnownMode(int mode)
{
    return mode == kScrambleNone || mode == kScrambleReverseInvert || mode == kScrambleInvert;
}

// Bit reversal and complement commute, so scrambling and unscrambling are the
// same transform; both directions share this one routine.
template <typename Unit, typename Char>
bool Transform(Char* text, std::size_t length, int mode)
{
    if (!text || !IsKnownMode(mode))
        return false;
    if (mode == kScrambleNone)
        return true;
    for (std::size_t i = 0; i < length; ++i) {
        Unit unit = static_cast<Unit>(text[i]);
        if (mode == kScrambleReverseInvert)
            unit = Reverse(unit);
        // The complement is computed as an int, so the inner cast drops the extra high bits before
        // the result is stored.
        text[i] = static_cast<Char>(static_cast<Unit>(~unit));
    }
    return true;
}

// Runs before Transform's own null check, and strlen must not be given null.
std::size_t NarrowLength(const char* text) { return text ? std::strlen(text) : 0; }

} // namespace

bool ScrambleStringW(WCHAR* text, int mode) { return Transform<std::uint16_t>(text, zq::WideLength(text), mode); }

bool UnscrambleStringW(WCHAR* text, int mode) { return Transform<std::uint16_t>(text, zq::WideLength(text), mode); }

bool ScrambleStringA(char* text, int mode) { return Transform<std::uint8_t>(text, NarrowLength(text), mode); }

bool UnscrambleStringA(char* text, int mode) { return Transform<std::uint8_t>(text, NarrowLength(text), mode); }
