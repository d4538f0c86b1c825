// Attribute values and display texts of the ZQDI2 family: the model's own
// attributes up to id 999, the computed ones from 1000, and the texts of
// functions, elements, messages and fixed strings.
#include <cstring>

#include "api/devmode/ZQDI2WrapperCommon.h"
#include "datamgr/DataManagerCommon.h"
#include "services/CommonHelpers.h"

namespace DevmodeAPI {

namespace {

constexpr DWORD kAttributeRecordBytes = sizeof(ZQDI2AttributeRecord);
constexpr DWORD kFirstComputed = 1000;
constexpr DWORD kKindFunction = 0, kKindElement = 1;
constexpr DWORD kMarginModeItem = 132, kMarginModePclBit = 0x20;
// Margins applies the MarginEx2 values only when both bits are set: the first in the printer's
// common caps, the second in the element's Flag attribute.
constexpr DWORD kSummaryExtendedMarginBit = 0x80, kElementExtendedMarginBit = 0x80000;

// clang-format off
// Kind 3 texts of id1 3: the string of each id2.
constexpr UINT kFixedTexts[] = {10307, 2913, 2912};
// clang-format on

void SetFour(ZQDI2AttributeRecord* record, const SMargins& m)
{
    record->recordType = ZQDI2_ATTRIBUTE_FOUR;
    record->value.values[0] = m.left;
    record->value.values[1] = m.top;
    record->value.values[2] = m.right;
    record->value.values[3] = m.bottom;
}

} // namespace

// The lookup works on a local copy of the record, and only ZQDI2_OK copies that back whole. Ids
// from 1000 up exist for elements alone, so any other kind is refused before the size is looked
// at.
LONG CZQDI2WrapperCommon::GetAttributeValueBody(DWORD kind, DWORD functionId, DWORD eid, DWORD attributeId,
                                                void* record, DWORD* size)
{
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    if (attributeId >= kFirstComputed && kind != kKindElement) {
        return ZQDI2_ERR_ARGUMENT;
    }
    // A size query is answered before the attribute is looked up, so getting a size does not mean
    // the attribute can be read.
    if (record == nullptr) {
        *size = kAttributeRecordBytes;
        return ZQDI2_SIZE_RETURNED;
    }
    if (*size < kAttributeRecordBytes) {
        *size = kAttributeRecordBytes;
        return ZQDI2_ERR_BUFFER_SMALL;
    }
    ZQDI2AttributeRecord answer{};
    // Starting from the caller's bytes keeps whatever the lookup does not set as the caller had it
    // when the copy goes back.
    std::memcpy(&answer, record, sizeof answer);
    answer.attributeId = static_cast<int32_t>(attributeId);
    // The id goes into the caller's record ahead of the lookup, so it is there after a failed
    // lookup too, while the rest of the record stays as it was.
    std::memcpy(static_cast<BYTE*>(record) + offsetof(ZQDI2AttributeRecord, attributeId), &answer.attributeId,
                sizeof answer.attributeId);
    const LONG result = attributeId >= kFirstComputed ? ComputedAttribute(attributeId, functionId, eid, &answer)
                                                      : ModelAttribute(kind, functionId, eid, attributeId, &answer);
    if (result == ZQDI2_OK) {
        std::memcpy(record, &answer, sizeof answer);
    }
    return result;
}

// The attribute's type picks the reader and the record type, and the kind picks between the
// element and the function version of that reader.
LONG CZQDI2WrapperCommon::ModelAttribute(DWORD kind, DWORD functionId, DWORD eid, DWORD attributeId,
                                         ZQDI2AttributeRecord* record)
{
    const WORD type = GetAttributeValueType(static_cast<SHORT>(attributeId));
    // The type is tested before the kind: an attribute of unknown type answers
    // ZQDI2_ERR_ATTRIBUTE_TYPE even when the kind is wrong as well.
    if (type == AttrType::Unknown || type == AttrType::String) {
        return ZQDI2_ERR_ATTRIBUTE_TYPE;
    }
    if (kind != kKindFunction && kind != kKindElement) {
        return ZQDI2_ERR_UNKNOWN;
    }
    const bool element = kind == kKindElement;
    // GetAttributeValueBody sends only ids below 1000 here, so the narrowing to SHORT keeps the
    // value.
    const auto id = static_cast<SHORT>(attributeId);
    int found = 0;
    if (type == AttrType::Integer) {
        LONG value = 0;
        found = element ? GetElementAttribute(functionId, eid, id, &value)
                        : GetFunctionAttribute(functionId, id, &value);
        // The record is filled whether or not the value was found; GetAttributeValueBody drops its
        // copy unless the result is ZQDI2_OK.
        record->recordType = ZQDI2_ATTRIBUTE_INTEGER;
        record->value.integer = value;
    } else if (type == AttrType::Double) {
        double value = 0;
        found = element ? GetElementAttributeDouble(functionId, eid, id, &value)
                        : GetFunctionAttributeDouble(functionId, id, &value);
        record->recordType = ZQDI2_ATTRIBUTE_DOUBLE;
        record->value.real = value;
    } else if (type == AttrType::Boolean) {
        LONG value = 0;
        found = element ? GetElementAttributeBool(functionId, eid, id, &value)
                        : GetFunctionAttributeBool(functionId, id, &value);
        record->recordType = ZQDI2_ATTRIBUTE_BOOLEAN;
        record->value.integer = value;
    } else {
        return ZQDI2_ERR_ATTRIBUTE_TYPE;
    }
    return found != 0 ? ZQDI2_OK : ZQDI2_ERR_FAILED;
}

// Ids without a case of their own, such as 1003 or 1008, go on to LineAttribute.
LONG CZQDI2WrapperCommon::ComputedAttribute(DWORD attributeId, DWORD functionId, DWORD eid,
                                            ZQDI2AttributeRecord* record)
{
    // Both values are read before the record is touched, so a missing second value does not leave
    // half a pair behind.
    auto readPair = [&](SHORT first, SHORT second) -> LONG {
        LONG a = 0, b = 0;
        if (!GetElementAttribute(functionId, eid, first, &a) || !GetElementAttribute(functionId, eid, second, &b)) {
            return ZQDI2_ERR_FAILED;
        }
        record->recordType = ZQDI2_ATTRIBUTE_TWO;
        record->value.values[0] = a;
        record->value.values[1] = b;
        return ZQDI2_OK;
    };
    // Any nonzero result becomes 1, so a reader that returns 2 still gives a plain boolean.
    auto setBool = [&](int on) {
        record->recordType = ZQDI2_ATTRIBUTE_BOOLEAN;
        record->value.integer = on != 0 ? 1 : 0;
        return ZQDI2_OK;
    };
    switch (attributeId) {
    case 1000: return readPair(Attr::PaperWidth, Attr::PaperLength);
    case 1001: {
        SMargins margins;
        const LONG read = Margins(functionId, eid, &margins);
        if (read == ZQDI2_OK) {
            SetFour(record, margins);
        }
        return read;
    }
    case 1002: {
        SMargins margins;
        // An element without default margins is no error: -1 goes into all four sides, passes
        // through AdjustDefaultMargins like real margins, and the answer is ZQDI2_OK.
        if (GetElementDefaultMargins(functionId, eid, &margins) == 0) {
            margins = SMargins{-1, -1, -1, -1};
        }
        AdjustDefaultMargins(&margins);
        SetFour(record, margins);
        return ZQDI2_OK;
    }
    case 1004: {
        // SMargins only serves as four numbers here: the record's values come out as minimum
        // width, minimum height, maximum width, maximum height.
        SMargins limits;
        if (!GetElementAttribute(functionId, eid, Attr::MinSizeW, &limits.left) ||
            !GetElementAttribute(functionId, eid, Attr::MinSizeH, &limits.top) ||
            !GetElementAttribute(functionId, eid, Attr::MaxSizeW, &limits.right) ||
            !GetElementAttribute(functionId, eid, Attr::MaxSizeH, &limits.bottom)) {
            return ZQDI2_ERR_FAILED;
        }
        SetFour(record, limits);
        return ZQDI2_OK;
    }
    case 1005: return readPair(Attr::ResH, Attr::ResV);
    case 1006: return setBool(EvaluateElementLogical(functionId, eid));
    case 1007: return setBool(IsUserDefinedElement(functionId, eid));
    default: return LineAttribute(attributeId, functionId, eid, record);
    }
}

LONG CZQDI2WrapperCommon::LineAttribute(DWORD, DWORD, DWORD, ZQDI2AttributeRecord*) { return ZQDI2_ERR_UNKNOWN; }

// The base margins come from the first source that has them: the function's PCL margin, its normal
// margin, then the element's own four sides. Extended values may then replace single sides. With a
// normal margin of 50, both extended bits set and only the top override present as 20, the result
// is 50, 20, 50, 50.
LONG CZQDI2WrapperCommon::Margins(DWORD functionId, DWORD eid, SMargins* margins)
{
    DataMgr::CLogPrinterCommon* summary = DataManager() != nullptr ? DataManager()->GetLogPrinter() : nullptr;
    if (summary == nullptr) {
        return ZQDI2_ERR_FAILED;
    }
    DWORD mode = 0;
    LONG common = 0;
    // A function without a PCL margin falls through to the normal one, even when the mode bit asks
    // for PCL.
    if (GetValue(kMarginModeItem, &mode, 0) == S_OK && (mode & kMarginModePclBit) != 0 &&
        GetFunctionAttribute(functionId, Attr::DefMarginPcl, &common)) {
        *margins = SMargins{common, common, common, common};
    } else if (GetFunctionAttribute(functionId, Attr::DefMarginNormal, &common)) {
        *margins = SMargins{common, common, common, common};
    } else if (!GetElementAttribute(functionId, eid, Attr::MarginLeft, &margins->left) ||
               !GetElementAttribute(functionId, eid, Attr::MarginTop, &margins->top) ||
               !GetElementAttribute(functionId, eid, Attr::MarginRight, &margins->right) ||
               !GetElementAttribute(functionId, eid, Attr::MarginBottom, &margins->bottom)) {
        // Some sides may already be set at this point, so the margins count only with ZQDI2_OK.
        return ZQDI2_ERR_FAILED;
    }
    LONG elementFlag = 0;
    // Without both bits, or when the flag cannot be read, the base margins are the final answer.
    if ((summary->PrinterCapsCommon() & kSummaryExtendedMarginBit) == 0 ||
        !GetElementAttribute(functionId, eid, Attr::Flag, &elementFlag) ||
        (static_cast<DWORD>(elementFlag) & kElementExtendedMarginBit) == 0) {
        return ZQDI2_OK;
    }
    // A nonzero normal margin also replaces a PCL margin chosen above. Zero is passed over here,
    // although the base step accepts it.
    if (GetFunctionAttribute(functionId, Attr::DefMarginNormal, &common) && common != 0) {
        *margins = SMargins{common, common, common, common};
    }
    // The order must match the ids counted up from MarginEx2Left: i = 1 reads the second id and
    // writes the top side.
    LONG* sides[] = {&margins->left, &margins->top, &margins->right, &margins->bottom};
    for (SHORT i = 0; i < 4; ++i) {
        LONG value = 0;
        // A side without an extended value keeps the one it has.
        if (GetElementAttribute(functionId, eid, static_cast<SHORT>(Attr::MarginEx2Left + i), &value)) {
            *sides[i] = value;
        }
    }
    return ZQDI2_OK;
}

// --- display texts ---

LONG CZQDI2WrapperCommon::GetRscStringBody(DWORD kind, DWORD id1, DWORD id2, WCHAR* text, DWORD* size)
{
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    std::u16string value;
    const LONG looked = LookupText(kind, id1, id2, &value);
    // This answer from the lookup itself is passed on with an empty text and a size of 0, unlike
    // the size query below, which reports the room needed.
    if (looked == ZQDI2_SIZE_RETURNED) {
        if (text != nullptr && *size > 0) {
            text[0] = 0;
        }
        *size = 0;
        return ZQDI2_SIZE_RETURNED;
    }
    if (looked != ZQDI2_OK) {
        return looked;
    }
    // Sizes are in characters and include the terminator: a text of 5 characters needs 6.
    const auto needed = static_cast<DWORD>(value.size() + 1);
    if (text == nullptr) {
        *size = needed;
        return ZQDI2_SIZE_RETURNED;
    }
    if (*size < needed) {
        *size = needed;
        return ZQDI2_ERR_BUFFER_SMALL;
    }
    return CopyStringNW(text, *size, value.c_str(), value.size()) != 0 ? ZQDI2_OK : ZQDI2_ERR_FAILED;
}

LONG CZQDI2WrapperCommon::LookupText(DWORD kind, DWORD id1, DWORD id2, std::u16string* text)
{
    constexpr DWORD kFunctionName = 0, kElementName = 1, kElementMessage = 2, kFixedText = 3, kFixedTextId1 = 3;
    HRESULT read = E_FAIL;
    switch (kind) {
    case kFunctionName: read = GetFunctionName(id1, text); break;
    case kElementName: read = GetElementName(id1, id2, text); break;
    case kElementMessage: read = GetElementMessage(id1, id2, text); break;
    case kFixedText:
        // id2 indexes kFixedTexts, so 0 to 2 are valid and 1 gives string 2913.
        if (id1 != kFixedTextId1 || id2 >= std::size(kFixedTexts)) {
            return ZQDI2_ERR_UNKNOWN;
        }
        read = GetResourceString(kFixedTexts[id2], text);
        break;
    default: return LineText(kind, id1, id2, text);
    }
    return MapZQDI2Result(read);
}

LONG CZQDI2WrapperCommon::LineText(DWORD, DWORD, DWORD, std::u16string*) { return ZQDI2_ERR_UNKNOWN; }

} // namespace DevmodeAPI
