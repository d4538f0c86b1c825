/*
 * Moves text between fixed-size record fields and UTF-16 strings or buffers. The wide functions go
 * through the 16-bit record accessors one character at a time, while the 8-bit pair converts
 * through the Windows code-page calls. Both writers clear the whole field first, so nothing of a
 * longer old text remains behind the new one.
 */
#include "datamgr/FieldText.h"

#include <cstring>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/WideString.h"

namespace ConvDev {

namespace {

UINT CodePage(bool utf8) { return utf8 ? CP_UTF8 : CP_ACP; }

} // namespace

std::u16string ReadWideField(const BYTE* image, std::size_t offset, std::size_t chars)
{
    std::u16string text;
    for (std::size_t i = 0; i < chars; ++i) {
        const auto c = static_cast<WCHAR>(ReadRecordU16(image, offset + 2 * i));
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

void WriteWideField(BYTE* image, std::size_t offset, std::size_t chars, std::u16string_view text)
{
    std::memset(image + offset, 0, chars * 2);
    // One character is kept for the terminator left by the memset: with chars 4, "ABCDE" is stored
    // as "ABC". The zero case keeps chars - 1 from wrapping around.
    const std::size_t length = chars == 0 ? 0 : std::min(text.size(), chars - 1);
    for (std::size_t i = 0; i < length; ++i) {
        WriteRecordU16(image, offset + 2 * i, static_cast<WORD>(text[i]));
    }
}

void CopyWideField(const BYTE* image, std::size_t offset, std::size_t chars, WCHAR* buffer)
{
    for (std::size_t i = 0; i < chars; ++i) {
        buffer[i] = static_cast<WCHAR>(ReadRecordU16(image, offset + 2 * i));
    }
}

bool StoreTextBytes(const WCHAR* text, std::size_t chars, BYTE* field, std::size_t size, bool utf8)
{
    std::size_t length = 0;
    while (length < chars && text[length] != 0) {
        ++length;
    }
    if (length == chars) {
        // A text that fills its buffer without a terminator counts as empty.
        length = 0;
    }
    std::memset(field, 0, size);
    if (length == 0) {
        return true;
    }
    // The field keeps its terminator, so that the record reads back.
    const int room = static_cast<int>(size) - 1;
    if (room <= 0) {
        return false;
    }
    // The length is explicit, so the call adds no terminator; the cleared last byte of the field
    // supplies it. A failed call may leave part of the text behind, hence the second clearing.
    const int written = WideCharToMultiByte(CodePage(utf8), 0, text, static_cast<int>(length),
                                            reinterpret_cast<char*>(field), room, nullptr, nullptr);
    if (written <= 0) {
        std::memset(field, 0, size);
        return false;
    }
    return true;
}

bool LoadTextBytes(const BYTE* field, std::size_t size, bool utf8, std::u16string* text)
{
    if (size == 0) {
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(field);
    if (bytes[0] != 0 && strnlen(bytes, size) >= size) {
        return false;
    }
    // The extra zero element ends the string even if the conversion fills all size characters.
    // Building the text from a pointer stops at the first zero, so bytes behind the terminator are
    // dropped.
    std::vector<WCHAR> wide(size + 1, 0);
    if (bytes[0] != 0 && MultiByteToWideChar(CodePage(utf8), 0, bytes, static_cast<int>(size), wide.data(),
                                             static_cast<int>(size)) <= 0) {
        return false;
    }
    *text = std::u16string(wide.data());
    return true;
}

} // namespace ConvDev
