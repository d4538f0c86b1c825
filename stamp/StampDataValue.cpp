/*
 * Holds one item as a type tag with either up to 16 raw bytes or a string. The factories copy a
 * number, colour or block into the bytes of a fresh value, and the typed readers check the tag and
 * return zero or empty text for a type they don't serve. Integers and colours can be read as each
 * other, with red and blue swapped on the way.
 */
#include "stamp/StampDataValue.h"

#include <cstring>

namespace Stamp {

CStampDataValue CStampDataValue::FromInt(LONG value)
{
    CStampDataValue v;
    v.type_ = Integer;
    std::memcpy(v.value_.data(), &value, sizeof(value));
    return v;
}

CStampDataValue CStampDataValue::FromInt64(LONGLONG value)
{
    CStampDataValue v;
    v.type_ = Int64;
    std::memcpy(v.value_.data(), &value, sizeof(value));
    return v;
}

CStampDataValue CStampDataValue::FromBlock(const BYTE (&block)[16])
{
    CStampDataValue v;
    v.type_ = Block;
    std::memcpy(v.value_.data(), block, 16);
    return v;
}

CStampDataValue CStampDataValue::FromStoredColor(DWORD stored)
{
    CStampDataValue v;
    v.type_ = Color;
    std::memcpy(v.value_.data(), &stored, sizeof(stored));
    return v;
}

CStampDataValue CStampDataValue::FromText(const WCHAR* text)
{
    CStampDataValue v;
    v.AssignText(text);
    return v;
}

void CStampDataValue::AssignText(const WCHAR* text) { AssignString(text ? std::u16string(text) : std::u16string()); }

void CStampDataValue::AssignString(const std::u16string& text)
{
    text_ = text;
    // GetBlock returns these bytes without checking the type, so a value reused for text must not
    // keep its old number.
    value_.fill(0);
    type_ = Text;
}

LONG CStampDataValue::GetInt() const
{
    LONG i = 0;
    std::memcpy(&i, value_.data(), sizeof(i));
    if (type_ == Integer)
        return i;
    // Stored red, 0x00FF0000, comes back as the COLORREF 0x000000FF.
    if (type_ == Color)
        return static_cast<LONG>(SwapRedBlue(static_cast<DWORD>(i)));
    return 0;
}

DWORD CStampDataValue::GetColor() const
{
    DWORD c = 0;
    std::memcpy(&c, value_.data(), sizeof(c));
    if (type_ == Integer)
        return SwapRedBlue(c);
    if (type_ == Color)
        return c;
    return 0;
}

std::u16string CStampDataValue::GetText() const { return type_ == Text ? text_ : std::u16string(); }

LONGLONG CStampDataValue::GetInt64() const
{
    LONGLONG v = 0;
    std::memcpy(&v, value_.data(), sizeof(v));
    return type_ == Int64 ? v : 0;
}

} // namespace Stamp
