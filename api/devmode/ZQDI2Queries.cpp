// The query and value operations of the ZQDI2 family that every product
// line shares: driver information, the priority order, function
// information, ranges, values and setting values.
#include <cstring>
#include <vector>

#include "api/devmode/ZQDI2WrapperCommon.h"
#include "datamgr/DataManagerCommon.h"
#include "services/CommonHelpers.h"
#include "settings/UICoreDataValidater.h"

namespace DevmodeAPI {

namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kWordBytes = 4;
// The value part of a record starts at byte 16, although WriteHeader fills only the first 12
// bytes.
constexpr DWORD kHeaderBytes = 16;
// The 16 header bytes plus 8 for the widest value, a double; list and integer values use the same
// record size.
constexpr DWORD kValueRecordBytes = 24;
// The 16 header bytes plus two doubles, the minimum and the maximum.
constexpr DWORD kLimitRecordBytes = 32;
// This function's value comes from the open handle, not from the stored settings, and SetDataBody
// refuses to change it.
constexpr DWORD kProductLineFunction = ZQDI2_FUNCTION_PRODUCT_LINE;
constexpr DWORD kVersionInfoType = 1005;

// Decides how GetDriverInfoBody answers a type: a 4-byte number, a terminated text, or a flag left
// to GetLineFlag.
enum class Answer { Word, Text, Line };

struct SDriverInfoRow {
    DWORD type;
    Answer answer;
    DWORD source; // a path id or an INI string id for texts
};

// clang-format off
constexpr SDriverInfoRow kDriverInfoRows[] = {
    {0, Answer::Word, 0},    {1, Answer::Text, 0},      {2, Answer::Text, 4},      {3, Answer::Word, 0},
    {4, Answer::Word, 0},    {5, Answer::Text, 400},    {6, Answer::Text, 401},    {10, Answer::Word, 0},
    {1000, Answer::Text, 30}, {1001, Answer::Text, 31}, {1002, Answer::Text, 37}, {1003, Answer::Text, 103},
    {1004, Answer::Text, 104}, {1005, Answer::Word, 0}, {1006, Answer::Word, 0},  {1007, Answer::Line, 0},
    {1008, Answer::Line, 0},  {1009, Answer::Line, 0},
};
// clang-format on

const SDriverInfoRow* FindDriverInfoRow(DWORD type)
{
    for (const SDriverInfoRow& row : kDriverInfoRows) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

// The fixed-size answer protocol: the size first, then the read.
LONG CheckFixedSize(const void* buffer, DWORD* size, DWORD needed)
{
    // size must not be null; the callers check that first. With 24 bytes needed and 16 given,
    // *size becomes 24 and the answer is ZQDI2_ERR_BUFFER_SMALL. On ZQDI2_OK *size keeps the
    // caller's value, even when that is larger than needed.
    if (buffer == nullptr) {
        *size = needed;
        return ZQDI2_SIZE_RETURNED;
    }
    if (*size < needed) {
        *size = needed;
        return ZQDI2_ERR_BUFFER_SMALL;
    }
    return ZQDI2_OK;
}

LONG AnswerWord(HRESULT read, DWORD value, void* data, DWORD* size)
{
    // The size is settled before the read result is looked at, so a size query answers 4 even when
    // the value could not be read.
    if (const LONG checked = CheckFixedSize(data, size, kWordBytes); checked != ZQDI2_OK) {
        return checked;
    }
    if (read != S_OK) {
        return ZQDI2_ERR_FAILED;
    }
    std::memcpy(data, &value, sizeof value);
    return ZQDI2_OK;
}

LONG AnswerText(HRESULT read, const std::u16string& text, void* data, DWORD* size)
{
    // Unlike in AnswerWord, the read result comes first, because the size depends on the text. An
    // empty text counts as a failure.
    if (read != S_OK || text.empty()) {
        return ZQDI2_ERR_FAILED;
    }
    // In bytes with the terminator: 4 characters need 10.
    const DWORD needed = static_cast<DWORD>(2 * text.size() + 2);
    if (const LONG checked = CheckFixedSize(data, size, needed); checked != ZQDI2_OK) {
        return checked;
    }
    auto* buffer = static_cast<WCHAR*>(data);
    // CopyStringNW counts characters, so the byte size is halved; an odd last byte goes unused.
    return CopyStringNW(buffer, *size / 2, text.c_str(), *size / 2) != 0 ? ZQDI2_OK : ZQDI2_ERR_FAILED;
}

void WriteHeader(void* record, DWORD valueType, DWORD count, DWORD size)
{
    const DWORD header[3] = {valueType, count, size};
    std::memcpy(record, header, sizeof header);
}

} // namespace

// --- frames ---

LONG CZQDI2WrapperCommon::GetDriverInfo(DWORD type, void* data, DWORD* size)
{
    // The methods of this section only pass their arguments to the matching Body method inside
    // RunInFrame; checks and logic belong in the bodies.
    return RunInFrame([&] { return GetDriverInfoBody(type, data, size); });
}

LONG CZQDI2WrapperCommon::GetSupportFunction(DWORD* ids, DWORD* count)
{
    return RunInFrame([&] { return GetSupportFunctionBody(ids, count); });
}

LONG CZQDI2WrapperCommon::SetSupportFunction(const DWORD* ids, DWORD count)
{
    return RunInFrame([&] { return SetSupportFunctionBody(ids, count); });
}

LONG CZQDI2WrapperCommon::GetFunctionInfo(DWORD type, DWORD functionId, DWORD* value, DWORD* size)
{
    return RunInFrame([&] { return GetFunctionInfoBody(type, functionId, value, size); });
}

LONG CZQDI2WrapperCommon::GetRange(DWORD functionId, void* record, DWORD* size, DWORD request)
{
    return RunInFrame([&] { return GetRangeBody(functionId, record, size, request); });
}

LONG CZQDI2WrapperCommon::GetData(DWORD functionId, void* record, DWORD* size, DWORD request)
{
    return RunInFrame([&] { return GetDataBody(functionId, record, size, request); });
}

LONG CZQDI2WrapperCommon::SetData(DWORD functionId, const void* record, DWORD size, DWORD request)
{
    return RunInFrame([&] { return SetDataBody(functionId, record, size, request); });
}

LONG CZQDI2WrapperCommon::GetAttributeValue(DWORD kind, DWORD functionId, DWORD eid, DWORD attributeId, void* record,
                                            DWORD* size)
{
    return RunInFrame([&] { return GetAttributeValueBody(kind, functionId, eid, attributeId, record, size); });
}

LONG CZQDI2WrapperCommon::GetRscStringW(DWORD kind, DWORD id1, DWORD id2, WCHAR* text, DWORD* size)
{
    return RunInFrame([&] { return GetRscStringBody(kind, id1, id2, text, size); });
}

// --- driver information ---

LONG CZQDI2WrapperCommon::GetDriverInfoBody(DWORD type, void* data, DWORD* size)
{
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    // Required for every type, also for those that read no path: type 0 fails as well when there
    // is no path manager.
    if (DataManager() == nullptr || DataManager()->GetFilePathManager() == nullptr) {
        return ZQDI2_ERR_FAILED;
    }
    const SDriverInfoRow* row = FindDriverInfoRow(type);
    if (row == nullptr) {
        return ZQDI2_ERR_UNKNOWN;
    }
    if (row->answer == Answer::Line) {
        return GetLineFlag(type, data, size);
    }
    if (row->answer == Answer::Text) {
        std::u16string text;
        HRESULT read = E_FAIL;
        // Type 1 has its own reader and ignores the row's source. For types 5 and 6 the source is
        // an INI string id, for the rest a path id: type 2 reads path 4.
        if (type == 1) {
            read = GetTempFilePath(&text);
        } else if (type == 5 || type == 6) {
            read = GetIniString(row->source, &text);
        } else {
            read = GetPath(row->source, &text);
        }
        return AnswerText(read, text, data, size);
    }
    DWORD value = 0;
    HRESULT read = E_FAIL;
    switch (type) {
    case 0: read = GetLogPrinterItem65(&value); break;
    case 3: read = GetLogPrinterItem63(&value); break;
    case 4: read = GetLogPrinterItem66(&value); break;
    case 10: read = HasLogPrinterFlag4000(&value); break;
    case kVersionInfoType:
        read = GetFunction82Version(&value);
        // Tested before AnswerWord, so a size query for the version also answers
        // ZQDI2_ERR_NOT_SUPPORTED instead of 4.
        if (read == 1) {
            return ZQDI2_ERR_NOT_SUPPORTED;
        }
        break;
    // Only type 1006 gets here, as the one Word row without a case.
    default: read = HasLogPrinterFlag2000(&value); break;
    }
    return AnswerWord(read, value, data, size);
}

LONG CZQDI2WrapperCommon::GetLineFlag(DWORD, void* data, DWORD* size)
{
    // The page line keeps no such flags: it answers 0 as its value.
    return AnswerWord(S_OK, 0, data, size);
}

// --- priority order ---

LONG CZQDI2WrapperCommon::GetSupportFunctionBody(DWORD* ids, DWORD* count)
{
    if (count == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    std::vector<DWORD> order;
    // The order is read even for a size query, since its length is the size.
    if (const HRESULT read = GetFunctionOrder(&order); read != S_OK) {
        return MapZQDI2Result(read);
    }
    const auto n = static_cast<DWORD>(order.size());
    // The count is in ids, not bytes. On success it is not updated: 3 ids written into room for 10
    // leave *count at 10.
    if (ids == nullptr) {
        *count = n;
        return ZQDI2_SIZE_RETURNED;
    }
    if (*count < n) {
        *count = n;
        return ZQDI2_ERR_BUFFER_SMALL;
    }
    std::copy(order.begin(), order.end(), ids);
    return ZQDI2_OK;
}

LONG CZQDI2WrapperCommon::SetSupportFunctionBody(const DWORD* ids, DWORD count)
{
    // An empty order is refused here and never reaches SetFunctionOrder.
    if (ids == nullptr || count == 0) {
        return ZQDI2_ERR_ARGUMENT;
    }
    return MapZQDI2Result(SetFunctionOrder(std::vector<DWORD>(ids, ids + count)));
}

// --- function information ---

LONG CZQDI2WrapperCommon::GetFunctionInfoBody(DWORD type, DWORD functionId, DWORD* value, DWORD* size)
{
    constexpr DWORD kPresence = 0, kType = 1, kState = 2;
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    // Tested before the size, so an unknown type is never given a size to allocate.
    if (type > kState) {
        return ZQDI2_ERR_UNKNOWN;
    }
    // Settled before the engine is fetched, so a size query works without one.
    if (const LONG checked = CheckFixedSize(value, size, kWordBytes); checked != ZQDI2_OK) {
        return checked;
    }
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr) {
        return ZQDI2_ERR_FAILED;
    }
    if (type == kPresence) {
        *value = engine->HasFunction(functionId) ? 1 : 0;
    } else if (type == kType) {
        *value = engine->GetFunctionType(functionId);
    } else {
        *value = static_cast<DWORD>(engine->GetFunctionState(CNodeDataAccessor::Function(functionId)));
    }
    return ZQDI2_OK;
}

// --- ranges ---

LONG CZQDI2WrapperCommon::GetRangeBody(DWORD functionId, void* record, DWORD* size, DWORD request)
{
    constexpr DWORD kAll = 1, kStates = 2, kPresets = 10;
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    // The request becomes three switches: 1 includes all elements, 2 turns on the state mode, 10
    // turns on the state mode and the preset filter. Any other request leaves all three at 0.
    const DWORD includeAll = request == kAll ? 1 : 0;
    const DWORD stateMode = request == kStates || request == kPresets ? 1 : 0;
    const DWORD presetFilter = request == kPresets ? 1 : 0;
    if (IsFunctionType(functionId, ValueType::List)) {
        DWORD count = 0;
        // A first pass without a buffer only counts the elements; the second one below fetches the
        // ids with the same switches.
        if (GetElementIds(functionId, &count, nullptr, includeAll, stateMode, presetFilter) != S_OK) {
            return ZQDI2_ERR_FAILED;
        }
        // Three elements need 16 + 4 * 3 = 28 bytes.
        const DWORD needed = kHeaderBytes + kWordBytes * count;
        if (const LONG checked = CheckFixedSize(record, size, needed); checked != ZQDI2_OK) {
            return checked;
        }
        // The ids go to a local list first, so a failing second pass leaves the caller's record
        // untouched.
        std::vector<DWORD> ids(count);
        DWORD written = count;
        const HRESULT listed = GetElementIds(functionId, &written, ids.data(), includeAll, stateMode, presetFilter);
        // More ids than counted would not fit the list or the checked size, so that fails; fewer
        // are accepted.
        if (listed != S_OK || written > count) {
            return ZQDI2_ERR_FAILED;
        }
        auto* bytes = static_cast<BYTE*>(record);
        std::memset(bytes, 0, 8);
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // 0 bytes.
        if (written != 0) {
            std::memcpy(bytes + kHeaderBytes, ids.data(), kWordBytes * written);
        }
        // The header states what was written, not what was first counted: if 3 were counted and 2
        // came back, it says 2 and 24 bytes.
        WriteHeader(record, ZQDI2_TYPE_LIST, written, kHeaderBytes + kWordBytes * written);
        return ZQDI2_OK;
    }
    const bool integer = IsFunctionType(functionId, ValueType::Integer);
    const bool real = IsFunctionType(functionId, ValueType::Double);
    const bool text = IsFunctionType(functionId, ValueType::String);
    // A function of no known type is refused before the size check, so it gets no size answer.
    if (!integer && !real && !text) {
        return ZQDI2_ERR_UNKNOWN;
    }
    if (const LONG checked = CheckFixedSize(record, size, kLimitRecordBytes); checked != ZQDI2_OK) {
        return checked;
    }
    ZQDI2RangeRecord answer{};
    HRESULT read = E_FAIL;
    if (integer) {
        LONG minimum = 0, maximum = 0;
        // Only the integer range takes includeAll; request 1 changes nothing for doubles and
        // strings.
        read = GetIntRange(functionId, &minimum, &maximum, includeAll);
        answer.range.integer = {minimum, maximum};
        answer.valueType = ZQDI2_TYPE_INTEGER;
    } else if (real) {
        read = GetDoubleRange(functionId, &answer.range.real.minimum, &answer.range.real.maximum);
        answer.valueType = ZQDI2_TYPE_DOUBLE;
    } else {
        DWORD length = 0;
        read = GetStringMaxLength(functionId, &length);
        answer.range.maxLength = length;
        answer.valueType = ZQDI2_TYPE_STRING;
    }
    answer.count = 1;
    answer.size = kLimitRecordBytes;
    // The record is copied out before the read result is mapped, so a failed read overwrites the
    // caller's record too, and the limits count only with ZQDI2_OK.
    std::memcpy(record, &answer, sizeof answer);
    return MapZQDI2Result(read);
}

// --- values ---

LONG CZQDI2WrapperCommon::GetDataBody(DWORD functionId, void* record, DWORD* size, DWORD request)
{
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    // Request 1 asks for the default value; any other request reads the current one.
    const DWORD useDefault = request == 1 ? 1 : 0;
    const bool list = IsFunctionType(functionId, ValueType::List);
    const bool integer = IsFunctionType(functionId, ValueType::Integer);
    const bool real = IsFunctionType(functionId, ValueType::Double);
    const bool text = IsFunctionType(functionId, ValueType::String);
    if (text) {
        std::u16string value;
        const HRESULT read = GetStringValue(functionId, &value, useDefault);
        // For texts a result of 1 is accepted like S_OK and the value is delivered; the other
        // types send anything but S_OK to MapZQDI2Result.
        if (read != S_OK && read != 1) {
            return ZQDI2_ERR_FAILED;
        }
        const DWORD needed = ZQDI2_TEXT_RECORD_SIZE(value.size());
        if (const LONG checked = CheckFixedSize(record, size, needed); checked != ZQDI2_OK) {
            return checked;
        }
        auto* bytes = static_cast<BYTE*>(record);
        // The room after the header is turned into characters: a size of 40 leaves (40 - 16) / 2 =
        // 12.
        CopyStringNW(reinterpret_cast<WCHAR*>(bytes + kHeaderBytes), (*size - kHeaderBytes) / 2, value.c_str(),
                     value.size());
        // The count includes the terminator, so a text of 3 characters is reported as 4.
        WriteHeader(record, ZQDI2_TYPE_STRING, static_cast<DWORD>(value.size() + 1), needed);
        return ZQDI2_OK;
    }
    if (!list && !integer && !real) {
        // For a function without a readable type, a size query answers ZQDI2_ERR_NOT_SUPPORTED,
        // and a call with a record ZQDI2_ERR_UNKNOWN.
        return record == nullptr ? ZQDI2_ERR_NOT_SUPPORTED : ZQDI2_ERR_UNKNOWN;
    }
    if (const LONG checked = CheckFixedSize(record, size, kValueRecordBytes); checked != ZQDI2_OK) {
        return checked;
    }
    ZQDI2DataRecord answer{};
    HRESULT read = E_FAIL;
    // Answered from the handle, so asking for the default gives the same value, and a wrapper
    // without a handle fails.
    if (functionId == kProductLineFunction && list) {
        if (Handle() == nullptr) {
            return ZQDI2_ERR_FAILED;
        }
        const DWORD line = Handle()->productLine;
        // The same fallback as in MakeLineWrapper: a stored line of 0 is reported as the page
        // line, matching the wrapper in use.
        answer.value.element = line == HandleLine::Ink || line == HandleLine::UnivLIJ ? line : HandleLine::Page;
        read = S_OK;
    } else if (real) {
        read = GetDoubleValue(functionId, &answer.value.real, useDefault);
    } else {
        // Integers travel through the same element field as list ids.
        read = GetValue(functionId, &answer.value.element, useDefault);
    }
    // Returns before the copy, so a failed read leaves the caller's record as it was.
    if (read != S_OK) {
        return MapZQDI2Result(read);
    }
    answer.valueType = list ? ZQDI2_TYPE_LIST : (integer ? ZQDI2_TYPE_INTEGER : ZQDI2_TYPE_DOUBLE);
    answer.count = 1;
    answer.size = kValueRecordBytes;
    std::memcpy(record, &answer, sizeof answer);
    return ZQDI2_OK;
}

LONG CZQDI2WrapperCommon::SetDataBody(DWORD functionId, const void* record, DWORD size, DWORD request)
{
    constexpr DWORD kDefault = 1, kIgnoreStates = 2;
    const DWORD useDefault = request == kDefault ? 1 : 0;
    const DWORD ignoreStates = request == kIgnoreStates ? 1 : 0;
    // Setting the default takes no value from the record, so request 1 may come with a null one.
    // For the other requests this check also makes size - kHeaderBytes below unable to wrap.
    if (request != kDefault) {
        if (record == nullptr) {
            return ZQDI2_ERR_ARGUMENT;
        }
        if (size < kHeaderBytes) {
            return ZQDI2_ERR_BUFFER_SMALL;
        }
    }
    const auto* bytes = static_cast<const BYTE*>(record);
    HRESULT result = E_FAIL;
    if (IsFunctionType(functionId, ValueType::List) || IsFunctionType(functionId, ValueType::Integer) ||
        IsFunctionType(functionId, ValueType::Double)) {
        // Holds for request 1 as well: a list, integer or double function needs a size of at least
        // 24 even when no value is read.
        if (size < kValueRecordBytes) {
            return ZQDI2_ERR_BUFFER_SMALL;
        }
        if (functionId == kProductLineFunction) {
            return ZQDI2_ERR_UNKNOWN;
        }
        if (IsFunctionType(functionId, ValueType::Double)) {
            double value = 0;
            // With the default requested the record may be null, so its bytes are not touched and
            // 0 is passed along.
            if (useDefault == 0) {
                std::memcpy(&value, bytes + kHeaderBytes, sizeof value);
            }
            result = SetDoubleValue(functionId, value, useDefault, 1, ignoreStates);
        } else {
            DWORD value = 0;
            if (useDefault == 0) {
                std::memcpy(&value, bytes + kHeaderBytes, sizeof value);
            }
            result = SetValue(functionId, value, useDefault, 1, ignoreStates);
        }
    } else if (IsFunctionType(functionId, ValueType::String)) {
        std::u16string text;
        // The length in whole characters comes from the record size: 21 bytes leave (21 - 16) / 2
        // = 2. For the default the text stays empty.
        if (useDefault == 0) {
            // The text must end inside the record the caller gave.
            const std::size_t chars = (size - kHeaderBytes) / 2;
            if (chars == 0) {
                return ZQDI2_ERR_ARGUMENT;
            }
            // Copied bytewise into a vector because the caller's record may not be aligned for
            // WCHAR.
            std::vector<WCHAR> copy(chars);
            std::memcpy(copy.data(), bytes + kHeaderBytes, chars * sizeof(WCHAR));
            // The text ends at the first terminator, and what follows it in the record is ignored.
            // Without a terminator the call is refused, not cut to fit.
            const auto end = std::find(copy.begin(), copy.end(), u'\0');
            if (end == copy.end()) {
                return ZQDI2_ERR_ARGUMENT;
            }
            text.assign(copy.begin(), end);
        }
        result = SetStringValue(functionId, text.c_str(), useDefault, 1, ignoreStates);
    } else {
        return ZQDI2_ERR_UNKNOWN;
    }
    // An invalid-argument result gets its own answer, so a caller can tell a refused value from
    // other failures.
    return result == E_INVALIDARG ? ZQDI2_VALUE_REFUSED : MapZQDI2Result(result);
}

} // namespace DevmodeAPI
