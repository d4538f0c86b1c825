/*
 * Reads and writes a stamp record by item number. GetItem and SetItem look the number up in one
 * table, whose row gives the field type, byte offset, bit mask and text limit, and a switch on the
 * field type does the conversion. Some items are views of the same bytes, such as Text and
 * ImagePath, or Offset with OffsetX and OffsetY, so writing one changes what the others read. The
 * predicates at the end go through GetInt and see 0 for an item that does not read.
 */
#include "stamp/StampWrapper.h"

#include <cstdlib>
#include <cstring>

namespace Stamp {
namespace {

constexpr LONG kEditedStampId = 9999;
constexpr LONG kUserStampIdFloor = 10000;
constexpr LONG kFullTurn = 3600;
constexpr LONG kHalfTurn = 1800;

enum class Field {
    Int16,
    UInt16,
    UInt32,
    Int32,
    ResourceId,
    TextArea,
    FaceName,
    Kind,
    Offset,
    Block,
    Color,
    Bit,
    Level
};

struct ItemRow {
    Field field;
    std::size_t offset;       // byte offset of the field in the record
    DWORD bit = 0;            // bit items: the mask
    std::size_t writeCap = 0; // text items: units kept including the terminator
};

constexpr std::size_t kText = offsetof(SStampSet, textArea);
constexpr std::size_t kStyleBits = offsetof(SStampSet, styleBits);
constexpr std::size_t kFlags1 = offsetof(SStampSet, flags1);
constexpr std::size_t kFlags2 = offsetof(SStampSet, flags2);
constexpr std::size_t kNumbers = offsetof(SStampSet, numbers);
constexpr std::size_t kBlock = offsetof(SStampSet, block);

// Indexed by StampItem, so the rows must stay in the order of that enum; a row out of place would
// send an item to another field.
const ItemRow kItems[kStampItemCount] = {
    {Field::Int16, offsetof(SStampSet, id)},
    {Field::UInt32, offsetof(SStampSet, version)},
    {Field::UInt32, offsetof(SStampSet, size)},
    {Field::ResourceId, kText},
    {Field::TextArea, kText, 0, kTextCapacity},
    {Field::TextArea, kText, 0, kTextAreaUnits},
    {Field::Kind, offsetof(SStampSet, id)},
    {Field::Int16, offsetof(SStampSet, type)},
    {Field::Int16, offsetof(SStampSet, style)},
    {Field::Int16, offsetof(SStampSet, position)},
    {Field::Offset, offsetof(SStampSet, offsetX)},
    {Field::Int32, offsetof(SStampSet, offsetX)},
    {Field::Int32, offsetof(SStampSet, offsetY)},
    {Field::Int16, offsetof(SStampSet, fitMode)},
    {Field::Int16, offsetof(SStampSet, scale)},
    {Field::Int16, offsetof(SStampSet, density)},
    {Field::Int16, offsetof(SStampSet, density)},
    {Field::Int16, offsetof(SStampSet, angle)},
    {Field::FaceName, offsetof(SStampSet, faceName), 0, kFaceNameUnits},
    {Field::Color, offsetof(SStampSet, color)},
    {Field::Bit, kStyleBits, 1u << 0},
    {Field::Bit, kStyleBits, 1u << 1},
    {Field::Bit, kStyleBits, 1u << 2},
    {Field::Bit, kStyleBits, 1u << 3},
    {Field::Bit, kStyleBits, 1u << 4},
    {Field::Int16, kNumbers + 0},
    {Field::Int16, kNumbers + 2},
    {Field::Int16, kNumbers + 4},
    {Field::Int16, kNumbers + 6},
    {Field::Int16, kNumbers + 8},
    {Field::Int16, kNumbers + 10},
    {Field::Int16, kNumbers + 12},
    {Field::Int16, kNumbers + 14},
    {Field::Block, kBlock},
    {Field::Int32, kBlock + 8},
    {Field::Int32, kBlock + 12},
    {Field::Int16, offsetof(SStampSet, category)},
    {Field::Bit, kFlags1, 1u << 0},
    {Field::Level, kFlags1},
    {Field::Bit, kFlags1, 1u << 2},
    {Field::Bit, kFlags1, 1u << 3},
    {Field::Bit, kFlags1, 1u << 4},
    {Field::Int16, offsetof(SStampSet, sizeLevel)},
    {Field::Bit, kFlags2, 1u << 0},
    {Field::Bit, kFlags2, 1u << 1},
    {Field::Bit, kFlags2, 1u << 7},
    {Field::UInt16, offsetof(SStampSet, languageId)},
    {Field::Bit, kFlags2, 1u << 3},
    {Field::Int16, offsetof(SStampSet, renderDpi)},
    {Field::Bit, kFlags2, 1u << 16},
};

// Level38 bits of Flags1.
constexpr DWORD kLevelBit1 = 1u << 1;
constexpr DWORD kLevelBit5 = 1u << 5;
constexpr DWORD kLevelBit6 = 1u << 6;

// Copies bytes instead of casting the pointer, so that neither alignment nor aliasing rules matter
// for a field at an arbitrary byte offset.
template <typename T>
T Load(const BYTE* base, std::size_t offset)
{
    T v;
    std::memcpy(&v, base + offset, sizeof(T));
    return v;
}

template <typename T>
void Save(BYTE* base, std::size_t offset, T v)
{
    std::memcpy(base + offset, &v, sizeof(T));
}

// Stops at the first zero or after the given number of units, so text that fills its area needs no
// terminator.
std::u16string ReadText(const BYTE* base, std::size_t offset, std::size_t units)
{
    std::u16string out;
    for (std::size_t i = 0; i < units; ++i) {
        const WCHAR c = Load<WCHAR>(base, offset + 2 * i);
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

// Keeps at most capacity - 1 characters, stops early at an embedded zero, and always adds a
// terminator. With capacity 64, a text of 70 characters keeps 63 and the zero goes to index 63.
// Units after the terminator keep their old contents.
void WriteText(BYTE* base, std::size_t offset, std::size_t capacity, const std::u16string& text)
{
    std::size_t i = 0;
    for (; i < text.size() && i + 1 < capacity && text[i] != 0; ++i)
        Save<WCHAR>(base, offset + 2 * i, text[i]);
    Save<WCHAR>(base, offset + 2 * i, 0);
}

// In category 2, bit 6 marks a level other than 2, and bit 5 then picks 3 over 1. Categories other
// than 1 and 2 have no level and give an empty value.
CStampDataValue ReadLevel(DWORD flags, SHORT category)
{
    if (category == 1)
        return CStampDataValue::FromInt(flags & kLevelBit1 ? 2 : 1);
    if (category == 2) {
        if (!(flags & kLevelBit6))
            return CStampDataValue::FromInt(2);
        return CStampDataValue::FromInt(flags & kLevelBit5 ? 3 : 1);
    }
    return {};
}

DWORD WriteLevel(DWORD flags, SHORT category, LONG level)
{
    // Clearing all three bits first removes a level left by another category; Flag37 and Flag39 to
    // Flag41 use other bits of this word and stay. A level with no case below leaves the bits
    // clear, which reads back as 1 in category 1 and 2 in category 2.
    flags &= ~(kLevelBit1 | kLevelBit5 | kLevelBit6);
    if (category == 1 && level == 2)
        flags |= kLevelBit1;
    else if (category == 2 && level == 1)
        flags |= kLevelBit6;
    else if (category == 2 && level == 3)
        flags |= kLevelBit6 | kLevelBit5;
    return flags;
}

} // namespace

int GetStampKind(LONG id)
{
    if (id >= 1 && id < kEditedStampId)
        return 2;
    if (std::labs(id) >= kUserStampIdFloor)
        return 3;
    return 1;
}

// Works on the magnitude and puts the sign back last. 2700 exceeds the half turn and becomes -900,
// and -2700 becomes 900, while 1800 and -1800 stay as they are.
LONG NormalizeStampAngle(LONG angle)
{
    LONG folded = std::labs(angle) % kFullTurn;
    if (folded > kHalfTurn)
        folded -= kFullTurn;
    return angle < 0 ? -folded : folded;
}

// Searching from the start also catches a pattern that a removal has just formed: taking "ab" out
// of "aabb" leaves "ab", which goes too. The result is true even when the pattern was not found.
bool EraseAllOccurrences(std::u16string& text, const std::u16string& pattern)
{
    if (text.empty() || pattern.empty())
        return false;
    for (std::size_t at = text.find(pattern); at != std::u16string::npos; at = text.find(pattern))
        text.erase(at, pattern.size());
    return true;
}

CStampDataValue CStampWrapper::GetItem(int item) const
{
    // The unsigned cast turns a negative item into a huge number, so one comparison rejects both
    // ends of the range.
    if (!HasRecord() || static_cast<unsigned>(item) >= kStampItemCount)
        return {};
    const ItemRow& row = kItems[item];
    const BYTE* base = reinterpret_cast<const BYTE*>(record_);
    switch (row.field) {
    case Field::Int16: return CStampDataValue::FromInt(Load<SHORT>(base, row.offset));
    case Field::UInt16: return CStampDataValue::FromInt(Load<WORD>(base, row.offset));
    case Field::UInt32:
    case Field::ResourceId:
    case Field::Int32: return CStampDataValue::FromInt(Load<LONG>(base, row.offset));
    // Text is read over the whole area, not just the 64 units its writes are limited to, so a
    // longer text already in the record reads in full.
    case Field::TextArea: return CStampDataValue::FromText(ReadText(base, row.offset, kTextAreaUnits).c_str());
    case Field::FaceName: return CStampDataValue::FromText(ReadText(base, row.offset, kFaceNameUnits).c_str());
    case Field::Kind: return CStampDataValue::FromInt(GetStampKind(record_->id));
    // One 8-byte load spans offsetX and offsetY: x = 1 and y = 2 read as 0x200000001.
    case Field::Offset: return CStampDataValue::FromInt64(Load<LONGLONG>(base, row.offset));
    case Field::Block: return CStampDataValue::FromBlock(record_->block);
    case Field::Color: return CStampDataValue::FromStoredColor(record_->color);
    case Field::Bit: return CStampDataValue::FromInt(Load<DWORD>(base, row.offset) & row.bit ? 1 : 0);
    case Field::Level: return ReadLevel(record_->flags1, record_->category);
    }
    return {};
}

int CStampWrapper::SetItem(const CStampDataValue& value, int item)
{
    if (!HasRecord() || static_cast<unsigned>(item) >= kStampItemCount || value.isNone())
        return 0;
    const ItemRow& row = kItems[item];
    BYTE* base = reinterpret_cast<BYTE*>(record_);
    switch (row.field) {
    // The cast keeps the low 16 bits, so 70000 is stored as 4464.
    case Field::Int16: Save<SHORT>(base, row.offset, static_cast<SHORT>(value.GetInt())); return 1;
    case Field::UInt16: Save<WORD>(base, row.offset, static_cast<WORD>(value.GetInt())); return 1;
    case Field::UInt32:
    case Field::ResourceId:
    case Field::Int32: Save<LONG>(base, row.offset, value.GetInt()); return 1;
    case Field::TextArea:
    case Field::FaceName: WriteText(base, row.offset, row.writeCap, value.GetText()); return 1;
    // Kind is worked out from the id and has no storage of its own, so it changes only by writing
    // Id.
    case Field::Kind: return 0;
    case Field::Offset: Save<LONGLONG>(base, row.offset, value.GetInt64()); return 1;
    case Field::Block: {
        // A value of another type clears the block to zeros and still counts as written.
        const auto block = value.type() == CStampDataValue::Block ? value.GetBlock() : std::array<BYTE, 16>{};
        std::memcpy(record_->block, block.data(), block.size());
        return 1;
    }
    case Field::Color: record_->color = value.GetColor(); return 1;
    case Field::Bit: {
        DWORD flags = Load<DWORD>(base, row.offset);
        flags = value.GetInt() ? (flags | row.bit) : (flags & ~row.bit);
        Save<DWORD>(base, row.offset, flags);
        return 1;
    }
    // The level is coded by the category stored at this moment, so Category has to be written
    // before Level38.
    case Field::Level: record_->flags1 = WriteLevel(record_->flags1, record_->category, value.GetInt()); return 1;
    }
    return 0;
}

bool CStampWrapper::IsTextStamp() const
{
    const LONG type = GetInt(Type);
    return type == kTypeBuiltInText || type == kTypeUserText;
}

bool CStampWrapper::IsImageStamp() const { return GetInt(Type) == kTypeImage; }

bool CStampWrapper::IsTextStyle2Or3() const
{
    const LONG style = GetInt(Style);
    return IsTextStamp() && (style == 2 || style == 3);
}

// Zero scale or density hides a stamp except in category 2. Without a usable record the items read
// as 0, so the answer is true.
bool CStampWrapper::IsInvisible() const
{
    if (GetInt(Category) == 2)
        return false;
    return GetInt(Scale) == 0 || GetInt(Density) == 0;
}

LONG CStampWrapper::GetTextAngle() const { return IsTextStamp() ? NormalizeStampAngle(GetInt(Angle)) : 0; }

} // namespace Stamp
