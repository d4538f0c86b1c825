// The device-property record: its items into and out of the settings engine,
// the access by item id, the 1216-byte block, the fold of a stored record,
// and the extra areas of both records (functions 481 to 500 placed by the
// model).
#include "datamgr/ConvDevCommon.h"

#include <bit>
#include <cstring>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/ModelAttributes.h"
#include "datamgr/PropertyItemMap.h"
#include "services/PrinterDataHelpers.h"
#include "services/Scramble.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

using UICore::FunctionValueType::Double;
using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

// The shared gate of the access methods below. They accept a record from the minimum size up, so a
// caller need not pass a full one.
bool CanAccessItems(const BYTE* record, DWORD size) { return record != nullptr && size >= kPropertyMinSize; }

// --- the job user record that item 195 reads ---
constexpr WCHAR kJobUserValue[] = u"Data002";
constexpr DWORD kJobUserRecordSize = 96;
constexpr std::size_t kJobUserElement801 = 4;
constexpr std::size_t kJobUserElement193 = 8;
constexpr std::size_t kJobUserId = 12;
// The id fills the record to its end: 12 + 84 = 96 bytes.
constexpr DWORD kJobUserIdBytes = 84;

// --- the extra areas ---
constexpr LONG kDevmodeExtraType = 1;
constexpr LONG kPropertyExtraType = 10;
constexpr LONG kAreaSize = 64;
constexpr LONG kLastWordOffset = kAreaSize - 4;
constexpr LONG kLastDoubleOffset = kAreaSize - 8;
// The last start that still leaves room for one value in the 64 bytes: 60 for a 4-byte number, 56
// for a double and 62 for one character.
constexpr LONG kLastTextOffset = kAreaSize - 2;

// Built from two 32-bit halves, the low one first, so the place need not be aligned for a double.
double ReadDouble(const BYTE* place)
{
    const std::uint64_t bits = ReadRecordU32(place, 0) | (std::uint64_t{ReadRecordU32(place, 4)} << 32);
    return std::bit_cast<double>(bits);
}

// The mirror of ReadDouble and bound to the same order: 1.0 puts 0 in the first four bytes and
// 0x3FF00000 in the next four.
void WriteDouble(BYTE* place, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    WriteRecordU32(place, 0, static_cast<DWORD>(bits));
    WriteRecordU32(place, 4, static_cast<DWORD>(bits >> 32));
}

// The last offset a value of the type may start at; -1 for a type the area
// cannot hold.
LONG LastOffsetOf(DWORD type)
{
    switch (type) {
    case List:
    case Integer: return kLastWordOffset;
    case Double: return kLastDoubleOffset;
    case String: return kLastTextOffset;
    // No valid offset is at or below -1, so a function of another type is refused wherever the
    // model places it.
    default: return -1;
    }
}

} // namespace

// --- settings into and out of the record ---------------------------------------------

int CConvDevCommon::ConvertUICoreItemToZQPROPERTY(BYTE* record, DWORD functionId, int defaults)
{
    if (record == nullptr || Engine() == nullptr) {
        return 0;
    }
    // An id outside the property functions counts as done, so a caller can pass ids without
    // sorting them first.
    if (!IsPropertyFunction(functionId)) {
        return 1;
    }
    const DWORD type = Engine()->GetFunctionType(functionId);
    LONG value = 0;
    double ignored = 0.0;
    // Text is not read from the engine here. If a string function has a row, that row is encoded
    // from the initial 0.
    if (type != String && GetSettingValue(functionId, type, &value, &ignored, defaults, 0) == 0) {
        return 0;
    }
    if (const SItemRow* row = FindPropertyItemRow(functionId)) {
        EncodeRow(*row, record, value);
    }
    return 1;
}

int CConvDevCommon::ConvertZQPROPERTYItemToUICore(const BYTE* record, DWORD functionId, int reset)
{
    if (record == nullptr || Engine() == nullptr) {
        return 0;
    }
    if (!IsPropertyFunction(functionId)) {
        return 1;
    }
    const DWORD type = Engine()->GetFunctionType(functionId);
    // A reset comes before the sources below, so neither the stored user record nor the property
    // record is read for it.
    if (reset == 1) {
        return ResetFunction(functionId, type);
    }
    // This item prefers the user record kept in the printer's data over the property record. Both
    // elements must be 1; if one test fails, the item goes on along the ordinary way below.
    if (functionId == kPropertyUserIdItem) {
        BYTE user[kJobUserRecordSize] = {};
        if (Printer() != nullptr &&
            GetPrinterDataFixed(Printer(), kJobUserValue, user, kJobUserRecordSize, nullptr) == ERROR_SUCCESS &&
            ReadRecordU32(user, kJobUserElement193) == 1 && ReadRecordU32(user, kJobUserElement801) == 1) {
            // The last byte is forced to zero first, so the string handed on has an end inside the
            // buffer.
            user[kJobUserRecordSize - 1] = 0;
            UnscrambleStringA(reinterpret_cast<char*>(user + kJobUserId), zq::services::kScrambleInvert);
            return SetSettingStringBytes(functionId, type, user + kJobUserId, kJobUserIdBytes, 1);
        }
    }
    // Text has no numeric row to decode, so the setting keeps its value and the call succeeds.
    if (type == String) {
        return 1;
    }
    const SItemRow* row = FindPropertyItemRow(functionId);
    // A function without a row is set to 0 rather than skipped. The value is passed on both as an
    // integer and as a double, so the call serves either type.
    const LONG value = row != nullptr ? DecodeRow(*row, record) : 0;
    return SetSettingValue(functionId, type, value, static_cast<double>(value), 0, 0);
}

// Brings the stored block and the copies limit into the property image. The caller's record counts
// only when givenRecord is 1, and then it must be there and not be empty.
int CConvDevCommon::FoldDeviceProperty(BYTE* image, BYTE* property, int givenRecord, const BYTE* record, DWORD size)
{
    constexpr DWORD kCopies = 14;
    constexpr LONG kDefaultMostCopies = 999;
    if (image == nullptr || property == nullptr || Engine() == nullptr ||
        (givenRecord == 1 && (record == nullptr || size == 0))) {
        return 0;
    }
    if (givenRecord == 1) {
        // The block is read from the caller's record only as far as it goes.
        if (size < PropertyPlace::Block + PropertyPlace::BlockSize) {
            return 0;
        }
        WriteRecordU16(property, PropertyPlace::BlockWord, ReadRecordU16(record, PropertyPlace::BlockWord));
        std::memcpy(property + PropertyPlace::Block, record + PropertyPlace::Block, PropertyPlace::BlockSize);
    }
    LONG most = 0;
    // The engine is asked for the largest number of copies, not the current one. If it cannot
    // answer, 999 is stored.
    if (Engine()->GetIntValue(kCopies, nullptr, nullptr, &most, 0) != S_OK) {
        most = kDefaultMostCopies;
    }
    WriteRecordU16(property, PropertyPlace::Copies, static_cast<WORD>(most));
    return 1;
}

// --- access by item -----------------------------------------------------------------------

int CConvDevCommon::GetPROPERTYItem(const BYTE* record, DWORD size, DWORD itemId, LONG* value)
{
    // The row is looked up before the record is tested, which does no harm because the lookup
    // needs only the id. An unknown item gives 0, like a record that is too short.
    const SItemRow* row = FindPropertyItemRow(itemId);
    if (!CanAccessItems(record, size) || value == nullptr || row == nullptr) {
        return 0;
    }
    *value = DecodeRow(*row, record);
    return 1;
}

int CConvDevCommon::SetPROPERTYItem(BYTE* record, DWORD size, DWORD itemId, LONG value)
{
    const SItemRow* row = FindPropertyItemRow(itemId);
    if (!CanAccessItems(record, size) || row == nullptr) {
        return 0;
    }
    EncodeRow(*row, record, value);
    return 1;
}

int CConvDevCommon::GetPROPERTYFlags(const BYTE* record, DWORD size, DWORD* flags)
{
    if (!CanAccessItems(record, size) || flags == nullptr) {
        return 0;
    }
    *flags = ReadRecordU32(record, PropertyPlace::Flags);
    return 1;
}

int CConvDevCommon::SetPROPERTYFlags(BYTE* record, DWORD size, DWORD flags)
{
    if (!CanAccessItems(record, size)) {
        return 0;
    }
    WriteRecordU32(record, PropertyPlace::Flags, flags);
    return 1;
}

int CConvDevCommon::GetPropertyBlock(const BYTE* record, DWORD size, WORD* word, BYTE* block, DWORD blockSize)
{
    // Both outputs are optional, but a block buffer that is given must hold the whole block. This
    // is tested first, so a refused call writes neither output.
    if (!CanAccessItems(record, size) || (block != nullptr && blockSize < PropertyPlace::BlockSize)) {
        return 0;
    }
    if (word != nullptr) {
        *word = ReadRecordU16(record, PropertyPlace::BlockWord);
    }
    if (block != nullptr) {
        std::memcpy(block, record + PropertyPlace::Block, PropertyPlace::BlockSize);
    }
    return 1;
}

int CConvDevCommon::SetPropertyBlock(BYTE* record, DWORD size, WORD word, const BYTE* block, DWORD blockSize)
{
    if (!CanAccessItems(record, size)) {
        return 0;
    }
    WriteRecordU16(record, PropertyPlace::BlockWord, word);
    // A null block means that only the word is to be changed, and that is a success.
    if (block == nullptr) {
        return 1;
    }
    if (blockSize < PropertyPlace::BlockSize) {
        return 0;
    }
    std::memcpy(record + PropertyPlace::Block, block, PropertyPlace::BlockSize);
    return 1;
}

// --- extra areas ----------------------------------------------------------------------

int CConvDevCommon::ConvertUICoreItemToExtraArea(BYTE* image, DWORD functionId, int defaults)
{
    // The area type passed along must match the one the model gives for the function: 1 selects
    // the DEVMODE area, 10 the property area. A function meant for the other area is therefore
    // skipped without an error.
    return image != nullptr ? WriteExtraArea(image + DevOffset::kExtra, functionId, defaults, kDevmodeExtraType) : 0;
}

int CConvDevCommon::ConvertExtraAreaItemToUICore(const BYTE* image, DWORD functionId, int reset)
{
    return image != nullptr ? ReadExtraArea(image + DevOffset::kExtra, functionId, reset, kDevmodeExtraType) : 0;
}

int CConvDevCommon::ConvertUICoreItemToPropertyExtraArea(BYTE* record, DWORD functionId, int defaults)
{
    return record != nullptr ? WriteExtraArea(record + PropertyPlace::Extra, functionId, defaults, kPropertyExtraType)
                             : 0;
}

int CConvDevCommon::ConvertPropertyExtraAreaItemToUICore(const BYTE* record, DWORD functionId, int reset)
{
    return record != nullptr ? ReadExtraArea(record + PropertyPlace::Extra, functionId, reset, kPropertyExtraType) : 0;
}

// The place of a function in an extra area: 1 with the offset when the model
// places it in this area, 0 with no offset when the function is not placed
// here (nothing to do), -1 when its offset does not fit its type.
int CConvDevCommon::ExtraAreaPlace(DWORD functionId, LONG wantedType, DWORD type, LONG* offset)
{
    if (Engine() == nullptr) {
        return -1;
    }
    CModelAttributes model(*Engine());
    LONG placedIn = 0;
    // A missing placement and a placement in the other area are treated alike, so callers may
    // offer a function to both areas.
    if (!model.Function(functionId, ModelAttr::AfdataType, &placedIn) || placedIn != wantedType) {
        return 0;
    }
    // Once the function belongs here, a missing offset is an error, and so is one that would let
    // the value run past the area. An integer at 60 fits, one at 61 does not.
    if (!model.Function(functionId, ModelAttr::AfdataOffset, offset) || *offset < 0 || *offset > LastOffsetOf(type)) {
        return -1;
    }
    return 1;
}

int CConvDevCommon::WriteExtraArea(BYTE* area, DWORD functionId, int defaults, LONG wantedType)
{
    // The 0 only stands in until the place is looked up, which gives -1 without an engine and ends
    // the call.
    const DWORD type = Engine() != nullptr ? Engine()->GetFunctionType(functionId) : 0;
    LONG offset = 0;
    const int place = ExtraAreaPlace(functionId, wantedType, type, &offset);
    if (place <= 0) {
        // Turns the three-way answer into the usual result: not placed here is 1, a bad place is
        // 0.
        return place == 0 ? 1 : 0;
    }
    if (type == String) {
        // A string takes the area from its offset to the end: at 40 it has (64 - 40) / 2 = 12
        // characters. No other function may be placed behind it, since all of them are written.
        const DWORD chars = static_cast<DWORD>((kAreaSize - offset) / 2);
        std::vector<WCHAR> text(chars, 0);
        if (GetSettingString(functionId, type, text.data(), chars, defaults) == 0) {
            return 0;
        }
        for (DWORD i = 0; i < chars; ++i) {
            WriteRecordU16(area, static_cast<std::size_t>(offset) + 2 * i, static_cast<WORD>(text[i]));
        }
        return 1;
    }
    LONG value = 0;
    double real = 0.0;
    if (GetSettingValue(functionId, type, &value, &real, defaults, 0) == 0) {
        return 0;
    }
    // A double takes eight bytes; list and integer values take four and share the other branch.
    if (type == Double) {
        WriteDouble(area + offset, real);
    } else {
        WriteRecordU32(area, static_cast<std::size_t>(offset), static_cast<DWORD>(value));
    }
    return 1;
}

int CConvDevCommon::ReadExtraArea(const BYTE* area, DWORD functionId, int reset, LONG wantedType)
{
    const DWORD type = Engine() != nullptr ? Engine()->GetFunctionType(functionId) : 0;
    LONG offset = 0;
    const int place = ExtraAreaPlace(functionId, wantedType, type, &offset);
    if (place <= 0) {
        return place == 0 ? 1 : 0;
    }
    // Tested after the place, so a function that lives in the other area is not reset from here.
    if (reset == 1) {
        return ResetFunction(functionId, type);
    }
    if (type == String) {
        DWORD most = 0;
        // Asks only for the length the engine allows, with no buffer. A length of 0 is a failure,
        // because no text could be set.
        if (Engine()->GetStringValue(functionId, nullptr, 0, &most, 0) != S_OK || most == 0) {
            return 0;
        }
        const DWORD chars = static_cast<DWORD>((kAreaSize - offset) / 2);
        // Large enough for both lengths, plus a closing zero. At offset 40 the area holds 12
        // characters: an allowed length of 8 gives a buffer of 13, and one of 32 gives 33, with
        // zeros behind the 12 that are read.
        std::vector<WCHAR> text(std::max(most, chars) + 1, 0);
        for (DWORD i = 0; i < chars; ++i) {
            text[i] = static_cast<WCHAR>(ReadRecordU16(area, static_cast<std::size_t>(offset) + 2 * i));
        }
        // The length passed is the engine's own, not the area's, so an area text longer than that
        // is not offered in full.
        return SetSettingString(functionId, type, text.data(), most, 0);
    }
    if (type == Double) {
        return SetSettingValue(functionId, type, 0, ReadDouble(area + offset), 0, 0);
    }
    // The stored 32 bits are taken back as a signed number, so negative settings survive the way
    // through the area.
    return SetSettingValue(functionId, type, static_cast<LONG>(ReadRecordU32(area, static_cast<std::size_t>(offset))),
                           0.0, 0, 0);
}

} // namespace ConvDev
