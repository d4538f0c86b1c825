// Text fields of the private records: UTF-16 texts of a fixed number of
// characters (read and written little-endian, whatever the host), and 8-bit
// texts in UTF-8 or the system code page.
#pragma once

#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

namespace ConvDev {

// The characters of a UTF-16 field before its terminator (all `chars` when it
// has none).
std::u16string ReadWideField(const BYTE* image, std::size_t offset, std::size_t chars);
// Clears the field and writes at most chars - 1 characters and a terminator.
void WriteWideField(BYTE* image, std::size_t offset, std::size_t chars, std::u16string_view text);
// The field as `chars` characters (terminator included when present).
void CopyWideField(const BYTE* image, std::size_t offset, std::size_t chars, WCHAR* buffer);

// Stores a text read into a buffer of `chars` characters into an 8-bit field
// of `size` bytes: the characters before the terminator (none when the buffer
// holds no terminator) converted to UTF-8 or the system code page. The field
// is cleared first. False when the converted text does not fit the field
// with a terminator.
bool StoreTextBytes(const WCHAR* text, std::size_t chars, BYTE* field, std::size_t size, bool utf8);
// The text of an 8-bit field converted to UTF-16 into `size` characters: all
// `size` bytes are converted. False when the field holds no terminator before
// its last byte (an empty field is fine) or the conversion fails.
bool LoadTextBytes(const BYTE* field, std::size_t size, bool utf8, std::u16string* text);

} // namespace ConvDev
