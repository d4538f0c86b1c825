// The two forms of a stamp property: the value of its function in the
// settings model (element id, integer or text) and the item of the stamp
// record, and the rules that turn one into the other.
#include "datamgr/CoreStampCommon.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "stamp/StampWrapper.h"

namespace ConvDev {
namespace {

using Stamp::CStampDataValue;
using ValuePair = CCoreStampCommon::ValuePair;
using Direction = CCoreStampCommon::Direction;

// Attributes of the colour elements and of a string function's value node.
constexpr SHORT kRedAttribute = 52;
constexpr SHORT kGreenAttribute = 53;
constexpr SHORT kBlueAttribute = 54;
// ReadStringSetting lets a nonzero value of this attribute win over the node's text, so code that
// stores a plain text must also remove the attribute.
constexpr SHORT kDataRscidAttribute = 35;

// Element list mode that gives every element in its raw order.
constexpr DWORD kRawElementOrder = 10;
// Longest stamp text or image path, with its terminator, and some room.
constexpr DWORD kTextBufferChars = 1024;

// Type functions of the two slots, read for Text and ImagePath.
constexpr DWORD kTypeFunctions[kStampSlots] = {43, 439};
// Position elements that place a text as a pattern (Style 2) or, on slot 1,
// as the second pattern (Style 3).
constexpr LONG kPatternEid = 50;
// Slot 0 has no second pattern: there ConvertPosition treats 51 as an unknown position, and it
// becomes position 2.
constexpr LONG kSecondPatternEid = 51;

// Both sides are equal, so the table only limits the range: a type outside 1 to 3 falls back to
// the default given by the caller, which is 1.
constexpr ValuePair kTypeTable[] = {{1, 1}, {2, 2}, {3, 3}};
constexpr ValuePair kOnOffTable[] = {{1, 1}, {0, 0}};
// The record counts levels from 1 and the elements from 0, so record level 3 is element 2.
constexpr ValuePair kLevelTable[] = {{1, 0}, {2, 1}, {3, 2}};
// Positions 1 to 10 have the same number on both sides; anything else becomes 2 through the
// defaults in ConvertPosition. The pattern elements 50 and 51 must be handled before this table is
// used.
constexpr ValuePair kPositionTable[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                        {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}};

// The fixed colours of the colour functions, as COLORREFs (red low).
struct FixedColor {
    LONG eid;
    LONG colorRef;
    // True when slot 1 knows the colour too; slot 0 knows the whole table.
    bool slot1;
};

constexpr FixedColor kFixedColors[] = {
    {0, 0x000000, true},  // black
    {1, 0xFF0000, true},  // blue
    {2, 0x00FF00, false}, // green
    {3, 0xFFFF00, false}, // cyan
    {4, 0x0000FF, true},  // red
    {5, 0xFF00FF, false}, // magenta
    {6, 0x00FFFF, false}, // yellow
};

bool Listed(const FixedColor& color, int slot) { return slot == 0 || color.slot1; }

// An element the slot does not list gives black: element 2 is 0x00FF00 on slot 0 but 0 on slot 1.
LONG ColorRefOfEid(int slot, LONG eid)
{
    for (const FixedColor& color : kFixedColors) {
        if (color.eid == eid && Listed(color, slot))
            return color.colorRef;
    }
    return 0; // black
}

// Only an exact match counts, there is no search for the nearest colour: 0x0000FE, almost red,
// gives element 0, black. On slot 1 the colours not listed for it, such as yellow, end there as
// well.
LONG EidOfColorRef(int slot, LONG colorRef)
{
    for (const FixedColor& color : kFixedColors) {
        if (color.colorRef == colorRef && Listed(color, slot))
            return color.eid;
    }
    return 0;
}

bool IsTextStampType(LONG type) { return type == Stamp::kTypeBuiltInText || type == Stamp::kTypeUserText; }

// The style alone does not make a pattern; the record must also hold one of the two text types.
bool IsTextStyle2Or3(const Stamp::IStampData& record)
{
    const LONG style = record.GetItem(Stamp::Style).GetInt();
    return IsTextStampType(record.GetItem(Stamp::Type).GetInt()) && (style == 2 || style == 3);
}

CStampDataValue TextValue(const std::u16string& text)
{
    CStampDataValue value;
    value.AssignString(text);
    return value;
}

} // namespace

// Searches one column of the table and returns the other, the first match winning. A key that is
// not listed is no error but yields the default of the target side: with kLevelTable on slot 0,
// element 7 becomes stamp value 2 and stamp value 7 becomes element 1.
CStampDataValue CCoreStampCommon::MapValueIn(const ValuePair* table, std::size_t count, const CStampDataValue& value,
                                             LONG stampDefault, LONG settingsDefault, Direction direction)
{
    const LONG key = value.GetInt();
    for (std::size_t i = 0; i < count; ++i) {
        if (direction == Direction::ToSettings && table[i].stampValue == key)
            return CStampDataValue::FromInt(table[i].eid);
        if (direction == Direction::ToStamp && table[i].eid == key)
            return CStampDataValue::FromInt(table[i].stampValue);
    }
    return CStampDataValue::FromInt(direction == Direction::ToStamp ? stampDefault : settingsDefault);
}

// Converts the value in place, and whether pending is null decides the direction. Towards the
// stamp, a value left as none means that the item itself is not written, while the companion items
// put into pending still are. Items without a case pass through unchanged and count as success; a
// null record or an unbound function fails.
int CCoreStampCommon::ConvertValue(DWORD functionId, int item, Stamp::CStampDataValue& value, Stamp::IStampData* record,
                                   PendingItems* pending)
{
    if (!record || GetItemOfFunction(functionId) < 0)
        return 0;
    const int slot = GetStampSlotOfFunction(functionId);
    const Direction direction = pending ? Direction::ToStamp : Direction::ToSettings;
    switch (item) {
    case Stamp::Text: return ConvertText(slot, value, *record, pending);
    case Stamp::ImagePath: return ConvertImagePath(slot, value, *record, pending);
    case Stamp::Type: value = MapValue(kTypeTable, value, 1, 1, direction); return 1;
    case Stamp::Position: return ConvertPosition(slot, value, *record, pending);
    case Stamp::Angle: ConvertAngle(value, pending != nullptr); return 1;
    case Stamp::Color: ConvertColor(slot, value, pending != nullptr); return 1;
    case Stamp::Bold:
    case Stamp::Italic:
    case Stamp::Underline:
    case Stamp::CircleFrame:
    case Stamp::BoxFrame:
    case Stamp::Flag39: value = MapValue(kOnOffTable, value, 0, 0, direction); return 1;
    case Stamp::Level38:
        // The fallback depends on the slot: the middle level (stamp 2, element 1) for slot 0, the
        // lowest (stamp 1, element 0) for slot 1.
        value = MapValue(kLevelTable, value, slot == 0 ? 2 : 1, slot == 0 ? 1 : 0, direction);
        return 1;
    // Same table as the other flags, but an unknown value here counts as on.
    case Stamp::Flag40: value = MapValue(kOnOffTable, value, 1, 1, direction); return 1;
    default: return 1;
    }
}

// The type comes from the side being converted from: the record on the way to the settings, the
// engine's type function on the way to the stamp. In the second case the record's own Type is not
// consulted, so it may differ from the result.
bool CCoreStampCommon::StampTypeFor(int slot, const Stamp::IStampData& record, bool toStamp, LONG* type) const
{
    if (!toStamp) {
        *type = record.GetItem(Stamp::Type).GetInt();
        return true;
    }
    DWORD eid = 0;
    if (!ReadCurrentEid(kTypeFunctions[slot], &eid))
        return false;
    *type = MapValue(kTypeTable, CStampDataValue::FromInt(static_cast<LONG>(eid)), 1, 1, Direction::ToStamp).GetInt();
    return true;
}

// The stamp type decides what the text means. A user text passes unchanged in both directions. A
// built-in text is either a resource id or a text of its own, and OwnText in the record tells the
// two apart (0 for the id, 1 for the text).
int CCoreStampCommon::ConvertText(int slot, Stamp::CStampDataValue& value, const Stamp::IStampData& record,
                                  PendingItems* pending)
{
    LONG type = 0;
    if (!StampTypeFor(slot, record, pending != nullptr, &type))
        return 0;
    if (pending) {
        // An image stamp's text area holds its picture's path: a text written
        // there (the empty text of an image stamp's text function) would
        // wipe the path out.
        if (type == Stamp::kTypeImage) {
            value = CStampDataValue();
            return 1;
        }
        if (type != Stamp::kTypeBuiltInText)
            return 1;
        if (value.type() == CStampDataValue::Integer) {
            // A built-in text is written as its resource id, not as a text.
            (*pending)[Stamp::TextResourceId] = value;
            (*pending)[Stamp::OwnText] = CStampDataValue::FromInt(0);
            // With none as the value, ConvertSettingToItems leaves the Text item out, and only the
            // two companion items are written.
            value = CStampDataValue();
        } else {
            (*pending)[Stamp::OwnText] = CStampDataValue::FromInt(1);
        }
        return 1;
    }
    if (type == Stamp::kTypeUserText)
        return 1;
    if (type == Stamp::kTypeBuiltInText) {
        // With OwnText 0 the id replaces the text; as an Integer value it makes WriteStringSetting
        // set the node's attribute instead of a text.
        if (!record.GetItem(Stamp::OwnText).GetInt())
            value = record.GetItem(Stamp::TextResourceId);
        return 1;
    }
    // For a stamp that is not a text, the record's text is not shown in the settings; the text
    // function is emptied.
    value = TextValue(u"");
    return 1;
}

int CCoreStampCommon::ConvertImagePath(int slot, Stamp::CStampDataValue& value, const Stamp::IStampData& record,
                                       PendingItems* pending)
{
    LONG type = 0;
    if (!StampTypeFor(slot, record, pending != nullptr, &type))
        return 0;
    // Without an image type there is no path to carry over: towards the stamp the item is left
    // out, so the conversion does not overwrite what the record holds, and towards the settings
    // the path becomes empty.
    if (type != Stamp::kTypeImage)
        value = pending ? CStampDataValue() : TextValue(u"");
    return 1;
}

// One position element covers several record items. Towards the stamp, Style, FitMode, Category
// and Flag37 are set beside the position, so that a change from pattern to anchored or back leaves
// no old style behind. Towards the settings, Style is examined first, because a pattern's position
// number says nothing about the element.
int CCoreStampCommon::ConvertPosition(int slot, Stamp::CStampDataValue& value, const Stamp::IStampData& record,
                                      PendingItems* pending)
{
    if (!pending) {
        if (IsTextStyle2Or3(record)) {
            // Style 3 is element 51 only on slot 1; on slot 0 both pattern styles become element
            // 50.
            const bool second = slot == 1 && record.GetItem(Stamp::Style).GetInt() == 3;
            value = CStampDataValue::FromInt(second ? kSecondPatternEid : kPatternEid);
            return 1;
        }
        const LONG style = record.GetItem(Stamp::Style).GetInt();
        // A style that no position element can express fails the conversion, and WriteSetting then
        // leaves the function as it is.
        if (style != 1 && style != Stamp::kStyleAnchored)
            return 0;
        value = MapValue(kPositionTable, value, 2, 2, Direction::ToSettings);
        return 1;
    }
    (*pending)[Stamp::Flag37] = CStampDataValue::FromInt(1);
    if (slot == 0) {
        (*pending)[Stamp::Category] = CStampDataValue::FromInt(1);
    } else {
        (*pending)[Stamp::Category] = CStampDataValue::FromInt(2);
        (*pending)[Stamp::Flag39] = CStampDataValue::FromInt(0);
    }
    const LONG eid = value.GetInt();
    if (eid == kPatternEid || (eid == kSecondPatternEid && slot == 1)) {
        // The pattern itself is carried by Style (element 50 gives 2, element 51 gives 3); the
        // position item just gets the fixed value 2.
        value = CStampDataValue::FromInt(2);
        (*pending)[Stamp::Style] = CStampDataValue::FromInt(eid == kPatternEid ? 2 : 3);
        (*pending)[Stamp::FitMode] = CStampDataValue::FromInt(3);
        // The way back recognises a pattern only with a text type, so an image type is turned into
        // a user text here. The element id can be compared with the stamp type directly because
        // kTypeTable maps each type to the same number. If the type cannot be read, the conversion
        // still succeeds and Type is not added.
        DWORD typeEid = 0;
        if (ReadCurrentEid(kTypeFunctions[slot], &typeEid) && typeEid == static_cast<DWORD>(Stamp::kTypeImage))
            (*pending)[Stamp::Type] = CStampDataValue::FromInt(Stamp::kTypeUserText);
        return 1;
    }
    (*pending)[Stamp::Style] = CStampDataValue::FromInt(Stamp::kStyleAnchored);
    (*pending)[Stamp::FitMode] = CStampDataValue::FromInt(1);
    value = MapValue(kPositionTable, value, 2, 2, Direction::ToStamp);
    return 1;
}

// 45 degrees become 450 and come back as 45. Tenths are lost towards the settings: a normalized
// 455 gives 46 degrees, which would be stored again as 460.
void CCoreStampCommon::ConvertAngle(Stamp::CStampDataValue& value, bool toStamp)
{
    // Degrees in the settings, tenths of a degree in the record; MulDiv
    // rounds half away from zero.
    if (toStamp)
        value = CStampDataValue::FromInt(MulDiv(value.GetInt(), 10, 1));
    else
        value = CStampDataValue::FromInt(MulDiv(Stamp::NormalizeStampAngle(value.GetInt()), 1, 10));
}

void CCoreStampCommon::ConvertColor(int slot, Stamp::CStampDataValue& value, bool toStamp)
{
    if (toStamp) {
        // A value of type Color already carries the element's real colour, read from its
        // attributes by ReadListSetting, and is kept. Only a bare element id needs the fixed
        // table.
        if (value.type() != CStampDataValue::Color)
            value = CStampDataValue::FromInt(ColorRefOfEid(slot, value.GetInt()));
        return;
    }
    // An Integer value is taken to be an element id already and passes unchanged; other values are
    // looked up as a COLORREF.
    if (value.type() != CStampDataValue::Integer)
        value = CStampDataValue::FromInt(EidOfColorRef(slot, value.GetInt()));
}

// The function's type in the engine, not the bound item, selects how it is read. A missing engine
// or function, a failed list or integer read and an unknown type give none, which
// ConvertSettingToItems rejects.
CStampDataValue CCoreStampCommon::ReadSetting(DWORD functionId, DWORD useDefaults)
{
    if (!engine_ || engine_->HasFunction(functionId) != 1)
        return {};
    switch (engine_->GetFunctionType(functionId)) {
    case UICore::FunctionValueType::List: return ReadListSetting(functionId, useDefaults);
    case UICore::FunctionValueType::Integer: {
        LONG value = 0;
        if (engine_->GetIntValue(functionId, &value, nullptr, nullptr, useDefaults) != S_OK)
            return {};
        return CStampDataValue::FromInt(value);
    }
    case UICore::FunctionValueType::String: return ReadStringSetting(functionId, useDefaults);
    default: return {};
    }
}

// Gives the element id, except for a function bound to Color, where the element's own red, green
// and blue are preferred. If one of the three attributes is missing, the id is returned and
// ConvertColor falls back to its fixed colours.
CStampDataValue CCoreStampCommon::ReadListSetting(DWORD functionId, DWORD useDefaults)
{
    DWORD eid = 0;
    if (engine_->GetCurrentElementId(functionId, &eid, useDefaults) != S_OK)
        return {};
    if (GetItemOfFunction(functionId) == Stamp::Color) {
        const auto element = UICore::CNodeDataAccessor::Element(functionId, eid);
        LONG red = 0, green = 0, blue = 0;
        if (engine_->GetAttribute(element, kRedAttribute, &red) == S_OK &&
            engine_->GetAttribute(element, kGreenAttribute, &green) == S_OK &&
            engine_->GetAttribute(element, kBlueAttribute, &blue) == S_OK) {
            // The stored form has blue in the low byte, the reverse of a COLORREF: red 255, green
            // 128, blue 0 gives 0xFF8000. FromStoredColor must be used for it, not FromInt.
            const DWORD stored = (static_cast<DWORD>(blue) & 0xFF) | ((static_cast<DWORD>(green) & 0xFF) << 8) |
                                 ((static_cast<DWORD>(red) & 0xFF) << 16);
            return CStampDataValue::FromStoredColor(stored);
        }
    }
    return CStampDataValue::FromInt(static_cast<LONG>(eid));
}

// Answers an Integer value for a built-in text and a Text value otherwise; ConvertText relies on
// this difference in type.
CStampDataValue CCoreStampCommon::ReadStringSetting(DWORD functionId, DWORD useDefaults)
{
    // Owns the default's element while node points into it, so it has to outlive the attribute
    // read below.
    std::unique_ptr<UICore::CCoreItemInfo> model;
    const UICore::CCoreBaseInfo* node = nullptr;
    if (useDefaults) {
        model = engine_->ModelValueElement(functionId);
        node = model.get();
    } else {
        node = engine_->GetCurrentElementNode(functionId);
    }
    LONG resourceId = 0;
    if (node && node->GetAttribute(UICore::kSelfKind, kDataRscidAttribute, &resourceId) && resourceId != 0)
        return CStampDataValue::FromInt(resourceId);
    std::vector<WCHAR> buffer(kTextBufferChars, 0);
    // A failed read counts as an empty text, not as none; clearing the first character also drops
    // anything written before the failure.
    if (engine_->GetStringValue(functionId, buffer.data(), kTextBufferChars, nullptr, useDefaults) != S_OK)
        buffer[0] = 0;
    return CStampDataValue::FromText(buffer.data());
}

// Works on a copy, so the caller's value keeps its stamp form. With reset set the conversion is
// skipped, and the flag is passed on to the engine with the value as given. The record is required
// even then.
int CCoreStampCommon::WriteSetting(const Stamp::CStampDataValue& value, DWORD functionId, Stamp::IStampData* record,
                                   DWORD reset)
{
    if (!record || !engine_ || engine_->HasFunction(functionId) != 1)
        return 0;
    CStampDataValue converted = value;
    if (!reset && !ConvertValue(functionId, GetItemOfFunction(functionId), converted, record, nullptr))
        return 0;
    switch (engine_->GetFunctionType(functionId)) {
    case UICore::FunctionValueType::List:
        return engine_->SetCurrentElement(functionId, static_cast<DWORD>(converted.GetInt()), nullptr, reset, 0, 0, 1,
                                          nullptr, 0, 0) == S_OK;
    case UICore::FunctionValueType::Integer:
        return engine_->SetIntValue(functionId, converted.GetInt(), nullptr, reset) == S_OK;
    case UICore::FunctionValueType::String: return WriteStringSetting(converted, functionId, reset);
    default: return 0;
    }
}

int CCoreStampCommon::TellEngineListener(DWORD functionId, LONG resourceId)
{
    // The resource id is written into the engine's node itself, which the
    // engine does not see: the stamp binding the engine tells of its changes
    // (the data manager's, when this is a converter's) hears of it here, as
    // it hears of every text the engine sets. The binding itself is busy
    // while it writes, and ignores its own writes.
    ICoreStamp* listener = engine_->GetCoreStamp();
    // Without another listener there is nobody to tell, and that is success.
    if (!listener || listener == this)
        return 1;
    if (resourceId != 0)
        return listener->OnFunctionChanged(CStampDataValue::FromInt(resourceId), functionId, 1);
    // The id is gone, so the listener gets the text the engine now reports for the function; the
    // zeroed buffer makes it an empty text if nothing is filled in.
    WCHAR text[kTextBufferChars] = {};
    engine_->GetStringValue(functionId, text, kTextBufferChars, nullptr, 0);
    return listener->OnFunctionChanged(TextValue(text), functionId, 1);
}

// Takes the two forms ReadStringSetting produces: an Integer goes into the node's resource
// attribute, a Text through the engine. Any other type, none included, fails.
int CCoreStampCommon::WriteStringSetting(const Stamp::CStampDataValue& value, DWORD functionId, DWORD reset)
{
    // On reset the value is ignored; the engine is called without a text and with its reset flag.
    if (reset)
        return engine_->SetStringValue(functionId, nullptr, 0, nullptr, 1) == S_OK;
    UICore::CCoreBaseInfo* node = engine_->GetCurrentElementNode(functionId);
    if (!node)
        return 0;
    if (value.type() == CStampDataValue::Integer) {
        const LONG resourceId = value.GetInt();
        if (resourceId != 0) {
            if (!node->SetAttributeInt(UICore::kSelfKind, kDataRscidAttribute, resourceId))
                return 0;
        } else {
            // Id 0 stands for no built-in text, so the attribute is removed and the node's text
            // counts again.
            node->RemoveAttribute(kDataRscidAttribute);
        }
        // The listener's answer becomes the result, so 0 can be returned although the node has
        // already been changed.
        return TellEngineListener(functionId, resourceId);
    }
    if (value.type() != CStampDataValue::Text)
        return 0;
    const std::u16string text = value.GetText();
    // The length passed includes the terminator.
    if (engine_->SetStringValue(functionId, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0) != S_OK)
        return 0;
    // The engine's node may have been replaced by the set.
    if (UICore::CCoreBaseInfo* current = engine_->GetCurrentElementNode(functionId))
        current->RemoveAttribute(kDataRscidAttribute);
    return 1;
}

// Collects everything one setting changes in the record without writing the record itself. For a
// built-in text with resource id 1200, pending gets TextResourceId 1200 and OwnText 0 but no Text
// entry. ConfirmConversion has the last word and sees the value as it was before conversion.
int CCoreStampCommon::ConvertSettingToItems(PendingItems& pending, const Stamp::CStampDataValue& value,
                                            DWORD functionId, Stamp::IStampData* record)
{
    if (!engine_)
        return 0;
    const int item = GetItemOfFunction(functionId);
    if (item < 0 || value.isNone())
        return 0;
    CStampDataValue converted = value;
    if (!ConvertValue(functionId, item, converted, record, &pending))
        return 0;
    if (!converted.isNone())
        pending[item] = converted;
    return ConfirmConversion(functionId, item, pending, value);
}

// Compares the attributes of the function's real elements, not the fixed table, and needs all
// three to match exactly. On failure *eid is left untouched.
int CCoreStampCommon::FindColorElement(DWORD* eid, DWORD functionId, DWORD colorRef)
{
    if (!engine_ || !eid)
        return 0;
    UICore::AccessorList elements;
    if (engine_->GetElementList(functionId, &elements, kRawElementOrder) != S_OK)
        return 0;
    // A COLORREF has red in the low byte, so 0x0080FF is split into 255, 128 and 0, in the order
    // of the attributes below.
    const LONG wanted[] = {static_cast<LONG>(colorRef & 0xFF), static_cast<LONG>((colorRef >> 8) & 0xFF),
                           static_cast<LONG>((colorRef >> 16) & 0xFF)};
    const SHORT attributes[] = {kRedAttribute, kGreenAttribute, kBlueAttribute};
    for (const auto& element : elements) {
        bool same = true;
        for (int i = 0; i < 3 && same; ++i) {
            LONG component = -1;
            // An element lacking one of the attributes does not match, so entries without a colour
            // are passed over.
            same = engine_->GetAttribute(element, attributes[i], &component) == S_OK && component == wanted[i];
        }
        if (same) {
            *eid = element.id2;
            return 1;
        }
    }
    return 0;
}

} // namespace ConvDev
