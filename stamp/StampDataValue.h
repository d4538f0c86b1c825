// The value of one stamp item, and the views its writers read it through.
#pragma once

#include <array>
#include <string>

#include "platform/WinTypes.h"

namespace Stamp {

class CStampDataValue {
public:
    enum ValueType : DWORD { None = 0, Integer = 1, Int64 = 2, Block = 3, Color = 4, Text = 5 };

    CStampDataValue() = default;
    static CStampDataValue FromInt(LONG value);
    static CStampDataValue FromInt64(LONGLONG value);
    static CStampDataValue FromBlock(const BYTE (&block)[16]);
    // A colour in the record's byte order (blue, green, red, 0).
    static CStampDataValue FromStoredColor(DWORD stored);
    static CStampDataValue FromText(const WCHAR* text);

    DWORD type() const { return type_; }
    bool isNone() const { return type_ == None; }

    // A text value from a zero-terminated string; null gives an empty text.
    void AssignText(const WCHAR* text);
    void AssignString(const std::u16string& text);

    // The integer view: the integer, or a colour as a COLORREF; 0 otherwise.
    LONG GetInt() const;
    // The colour view, in the record's order; an integer is read as a COLORREF.
    DWORD GetColor() const;
    // The text view: the text of a text value, empty otherwise.
    std::u16string GetText() const;

    LONGLONG GetInt64() const;
    std::array<BYTE, 16> GetBlock() const { return value_; }

private:
    DWORD type_ = None;
    std::array<BYTE, 16> value_{};
    std::u16string text_;
};

// Swaps the red and blue bytes of a 24-bit colour (COLORREF <-> RGBQUAD order).
constexpr DWORD SwapRedBlue(DWORD c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

} // namespace Stamp
