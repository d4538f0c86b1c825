// How one setting sits in a private record: a row names the field (offset,
// width), the flag bits and their codes, a text, or a pair of coding
// functions for the few layouts that fit no general form. The DEVMODE item
// map, the single-item access of launchers and the device-property items are
// tables of such rows; one encoder and one decoder serve all of them.
//
// The offsets of a table are fixed and checked against their record by a
// test, so the coders leave bounds to the caller.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/WinTypes.h"

namespace ConvDev {

enum class Coding : BYTE {
    None,     // no field
    Field,    // an integer field
    Bits,     // flag bits of one 32-bit word, coded by value
    Text,     // a UTF-16 text of `limit` characters
    Utf8Text, // an 8-bit text of `limit` bytes in UTF-8
    AnsiText, // an 8-bit text of `limit` bytes in the system code page
    Custom,   // the row's own encoder and decoder
};

enum class FieldWidth : BYTE { U8, U16, I16, U32 };

// A value and the bits it stands for.
struct SBitCode {
    LONG value;
    DWORD pattern;
};

// Decoding test: when (word & mask) == expected the value is `value`.
struct SBitTest {
    DWORD mask;
    DWORD expected;
    LONG value;
};

using EncodeFn = void (*)(BYTE* image, LONG value);
using DecodeFn = LONG (*)(const BYTE* image);

// How the converter treats a row beyond its coding.
namespace RowRule {
inline constexpr BYTE None = 0;
inline constexpr BYTE WriteRule = 0x1;  // the settings-to-record direction has a rule of its own
inline constexpr BYTE ReadRule = 0x2;   // the record-to-settings direction has a rule of its own
inline constexpr BYTE ZeroOnRead = 0x4; // no field: the record-to-settings direction applies 0
inline constexpr BYTE PublicWins = 0x8; // the public field wins over the private copy when it differs
} // namespace RowRule

inline constexpr std::size_t kMaxBitCodes = 6;
inline constexpr std::size_t kMaxBitTests = 3;

struct SItemRow {
    DWORD id = 0;
    Coding coding = Coding::None;
    BYTE rules = RowRule::None;
    WORD offset = 0;
    FieldWidth width = FieldWidth::U16;
    // Field: an upper bound of the value (0: none); texts: characters or bytes.
    WORD limit = 0;
    // Bits.
    DWORD mask = 0;
    BYTE codeCount = 0;
    SBitCode codes[kMaxBitCodes] = {};
    DWORD otherPattern = 0;
    BYTE testCount = 0;
    SBitTest tests[kMaxBitTests] = {};
    LONG otherValue = 0;
    // Custom, and overrides of the general coders.
    EncodeFn encode = nullptr;
    DecodeFn decode = nullptr;
    // The public DEVMODE field that mirrors the setting (0: none), its width,
    // its dmFields bit and the dmFields bit its write needs (0: always).
    WORD publicOffset = 0;
    FieldWidth publicWidth = FieldWidth::I16;
    DWORD publicBit = 0;
    DWORD publicWriteBit = 0;
    // A flag bit of the private part that keeps the private copy (word, bit).
    WORD keepWord = 0;
    DWORD keepBit = 0;

    bool HasField() const { return coding != Coding::None; }
    bool IsText() const { return coding == Coding::Text || coding == Coding::Utf8Text || coding == Coding::AnsiText; }
    // Bytes the row occupies from its offset (0 for a custom or empty row).
    std::size_t FieldBytes() const;
};

// Row builders, so that a table reads as one line per setting.
SItemRow NoEffectRow(DWORD id);
SItemRow ZeroRow(DWORD id);
SItemRow FieldRow(DWORD id, WORD offset, FieldWidth width, WORD limit = 0);
// bit = value != 0
SItemRow BitRow(DWORD id, WORD offset, int bit);
// bit = value == 1
SItemRow BitIfOneRow(DWORD id, WORD offset, int bit);
SItemRow CodedRow(DWORD id, WORD offset, DWORD mask, std::initializer_list<SBitCode> codes, DWORD otherPattern,
                  std::initializer_list<SBitTest> tests, LONG otherValue);
SItemRow TextRow(DWORD id, WORD offset, WORD chars, Coding coding = Coding::Text);
SItemRow CustomRow(DWORD id, EncodeFn encode, DecodeFn decode);
// The same row with rule flags added.
SItemRow WithRules(SItemRow row, BYTE rules);
// The same row mirrored by a public field.
SItemRow WithPublic(SItemRow row, WORD publicOffset, FieldWidth publicWidth, DWORD publicBit, DWORD publicWriteBit = 0);
SItemRow WithKeepBit(SItemRow row, WORD word, int bit);
// The same row with its own encoder or decoder (null keeps the general one).
SItemRow WithCoders(SItemRow row, EncodeFn encode, DecodeFn decode);

// The integer value of a row's field or bits (not for texts).
LONG DecodeRow(const SItemRow& row, const BYTE* image);
void EncodeRow(const SItemRow& row, BYTE* image, LONG value);

// Field access by width.
LONG ReadField(const BYTE* image, std::size_t offset, FieldWidth width);
void WriteField(BYTE* image, std::size_t offset, FieldWidth width, LONG value);
std::size_t WidthBytes(FieldWidth width);
// Flag bits (a mask) of a 32-bit word.
bool TestBits(const BYTE* image, std::size_t word, DWORD mask);
void SetBits(BYTE* image, std::size_t word, DWORD mask, bool on);
inline constexpr DWORD Bit(int number) { return DWORD{1} << number; }

} // namespace ConvDev
