/*
 * Builds the bulk settings record by walking one fixed plan in order and turning its rows into
 * entries through the wrapper's size and body calls. BuildSettingsRecord sets a CEntryWriter over
 * the caller's buffer, and RunRow picks the entries the request wants from a row. An element list
 * passed from row to row ties them together: a function row fills it from its range, and the
 * attribute rows behind it ask one attribute of each element. Without a buffer,
 * EstimateSettingsRecordSize walks the same plan and adds up sizes.
 */
#include "api/devmode/ZQDI2SettingsRecord.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "api/devmode/ZQDI2WrapperCommon.h"

namespace DevmodeAPI {

namespace {

constexpr DWORD kHeaderBytes = sizeof(ZQDI2SettingsRecord);
constexpr DWORD kEntryHeaderBytes = sizeof(ZQDI2SettingsEntry);
// Bytes of a range body in front of its 4-byte ids, so a 28-byte list range holds (28 - 16) / 4 =
// 3 ids.
constexpr DWORD kRangeHeaderBytes = 16;
constexpr DWORD kCompleteList = 1;
constexpr DWORD kSubEidAttribute = 64;
// The estimate's allowances per entry it does not ask about.
constexpr DWORD kEstimateValueEntries = 92, kEstimateDriverInfo = 36, kEstimateAttribute = 56;

enum RowKind : DWORD { DriverInfoRow = 0, FunctionRow = 1, RangeRow = 2, AttributeRow = 4 };

// One step of the plan. An attribute row works on the element list it inherits, so it must follow
// the function row of the same functionId with no other function's row between them.
struct SPlanRow {
    DWORD kind;
    DWORD expand;
    // For driver info and range rows, the argument of the wrapper call. For the others it selects
    // the request that asks for attributes, see Expands.
    DWORD argument;
    DWORD functionId;
    DWORD attributeId;
};

// clang-format off
constexpr SPlanRow kSettingsRecordPlan[] = {
    {0, 0, 3, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1006, 0, 0}, {0, 0, 10, 0, 0}, {0, 0, 4, 0, 0},
    {0, 0, 1005, 0, 0}, {0, 0, 1007, 0, 0}, {0, 0, 1009, 0, 0}, {0, 0, 1008, 0, 0},
    {1, 1, 0, 7, 64}, {4, 1, 0, 7, 16}, {4, 1, 0, 7, 27}, {4, 1, 0, 7, 1004},
    {1, 1, 0, 213, 16},
    {1, 1, 0, 9, 16}, {4, 1, 0, 9, 27}, {4, 1, 0, 9, 1000}, {4, 1, 0, 9, 24}, {4, 1, 1, 9, 1006},
    {1, 1, 0, 35, 16}, {4, 1, 0, 35, 27}, {4, 1, 0, 35, 1000},
    {1, 1, 0, 215, 16}, {1, 1, 0, 214, 16}, {1, 1, 0, 39, 16}, {1, 1, 0, 231, 16}, {1, 1, 0, 16, 16},
    {1, 1, 0, 14, 16}, {1, 1, 0, 6, 16},
    {1, 1, 0, 1, 16}, {4, 1, 0, 1, 27}, {4, 1, 0, 1, 1008},
    {1, 1, 0, 5, 16}, {4, 1, 0, 5, 1005},
    {1, 1, 0, 3, 16}, {1, 1, 0, 212, 16}, {1, 1, 0, 10, 16}, {1, 1, 0, 11, 16}, {1, 1, 0, 201, 16},
    {1, 1, 0, 23, 16}, {1, 1, 0, 25, 16}, {1, 1, 0, 24, 16}, {1, 1, 0, 18, 16}, {1, 1, 0, 202, 16},
    {1, 1, 0, 246, 16}, {1, 1, 0, 247, 16}, {1, 1, 0, 250, 16}, {1, 1, 0, 85, 16}, {1, 1, 0, 86, 16},
    {1, 1, 0, 248, 16}, {1, 1, 0, 249, 16}, {1, 1, 0, 94, 16}, {1, 1, 0, 92, 16}, {1, 1, 0, 93, 16},
    {1, 1, 0, 26, 16}, {1, 1, 0, 115, 16}, {1, 1, 0, 164, 16}, {1, 1, 0, 232, 16}, {1, 1, 0, 84, 16},
    {1, 1, 0, 113, 16}, {1, 1, 0, 114, 16}, {1, 1, 0, 34, 16}, {1, 1, 0, 82, 16}, {1, 1, 0, 83, 16},
    {2, 0, 10, 111, 0},
    {1, 1, 0, 111, 16}, {4, 1, 0, 111, 27}, {4, 1, 0, 111, 68}, {4, 1, 0, 111, 69}, {4, 1, 0, 111, 70},
    {4, 1, 0, 111, 71}, {4, 1, 0, 111, 72}, {4, 1, 0, 111, 73}, {4, 1, 0, 111, 74},
};
// clang-format on
static_assert(std::size(kSettingsRecordPlan) == 74);

struct SPair {
    DWORD entryKind;
    DWORD argument;
};

// The pairs set the order of entries in the record: for request 0 a function row gives its info,
// its value, then its range. Both tables need the same length, because RunRow binds one reference
// to either of them.
constexpr SPair kStatePairs[] = {{ZQDI2_ENTRY_FUNCTION_INFO, 2}, {ZQDI2_ENTRY_VALUE, 0}, {ZQDI2_ENTRY_RANGE, 0}};
constexpr SPair kFullPairs[] = {{ZQDI2_ENTRY_DRIVER_INFO, 0}, {ZQDI2_ENTRY_ATTRIBUTE, 0}, {ZQDI2_ENTRY_RANGE, 1}};

// One entry to write: its header fields.
struct SEntry {
    DWORD kind;
    DWORD argument;
    DWORD functionId;
    DWORD attributeId;
    DWORD elementId;
};

// The writer's cursor over the caller's record.
class CEntryWriter {
public:
    CEntryWriter(CZQDI2WrapperCommon& wrapper, BYTE* record, DWORD size) : wrapper_(wrapper), record_(record)
    {
        if (record != nullptr && size >= kHeaderBytes) {
            position_ = record + kHeaderBytes;
            free_ = size - kHeaderBytes;
        }
    }

    // Writes one entry; the element ids of a list range go to ids.
    void Append(const SEntry& entry, std::vector<DWORD>* ids);
    // The integer value of the last attribute entry made; none when the
    // element lacks the attribute.
    std::optional<LONG> LastAttribute() const { return lastAttribute_; }
    DWORD Needed() const { return needed_; }
    void WriteHeader() const
    {
        if (record_ == nullptr || !roomForHeader_) {
            return;
        }
        // Both counts are final only after the whole plan has run. needed_ also covers entries
        // that found no room.
        const ZQDI2SettingsRecord header{kSettingsRecordType, written_, needed_, 0};
        std::memcpy(record_, &header, sizeof header);
    }
    void SetRoomForHeader(bool room) { roomForHeader_ = room; }

private:
    LONG QuerySize(const SEntry& entry, DWORD* size);
    LONG Produce(const SEntry& entry, BYTE* payload, DWORD size);
    BYTE* Reserve(DWORD bytes);
    void FillHeader(BYTE* at, const SEntry& entry, DWORD payload) const;

    CZQDI2WrapperCommon& wrapper_;
    BYTE* record_ = nullptr;
    BYTE* position_ = nullptr;
    DWORD free_ = 0;
    DWORD needed_ = kHeaderBytes;
    DWORD written_ = 0;
    bool roomForHeader_ = false;
    std::optional<LONG> lastAttribute_;
};

// A null buffer asks for the size alone. A range is sized as the complete list whatever its
// argument, and the entry takes that size even when Produce passes another argument.
LONG CEntryWriter::QuerySize(const SEntry& entry, DWORD* size)
{
    switch (entry.kind) {
    case ZQDI2_ENTRY_DRIVER_INFO: return wrapper_.GetDriverInfoBody(entry.argument, nullptr, size);
    case ZQDI2_ENTRY_FUNCTION_INFO:
        return wrapper_.GetFunctionInfoBody(entry.argument, entry.functionId, nullptr, size);
    case ZQDI2_ENTRY_RANGE: return wrapper_.GetRangeBody(entry.functionId, nullptr, size, kCompleteList);
    case ZQDI2_ENTRY_VALUE: return wrapper_.GetDataBody(entry.functionId, nullptr, size, entry.argument);
    default:
        return wrapper_.GetAttributeValueBody(1, entry.functionId, entry.elementId, entry.attributeId, nullptr, size);
    }
}

LONG CEntryWriter::Produce(const SEntry& entry, BYTE* payload, DWORD size)
{
    DWORD capacity = size;
    switch (entry.kind) {
    case ZQDI2_ENTRY_DRIVER_INFO: return wrapper_.GetDriverInfoBody(entry.argument, payload, &capacity);
    case ZQDI2_ENTRY_FUNCTION_INFO:
        return wrapper_.GetFunctionInfoBody(entry.argument, entry.functionId, reinterpret_cast<DWORD*>(payload),
                                            &capacity);
    case ZQDI2_ENTRY_RANGE: return wrapper_.GetRangeBody(entry.functionId, payload, &capacity, entry.argument);
    case ZQDI2_ENTRY_VALUE: return wrapper_.GetDataBody(entry.functionId, payload, &capacity, entry.argument);
    default:
        return wrapper_.GetAttributeValueBody(1, entry.functionId, entry.elementId, entry.attributeId, payload,
                                              &capacity);
    }
}

// Counts the bytes first, then hands out space if there is any. One miss closes the cursor for
// good, so the record holds an unbroken run of entries: with 100 bytes free, entries of 80, 40 and
// 10 leave only the first written, while needed_ grows by 130.
BYTE* CEntryWriter::Reserve(DWORD bytes)
{
    needed_ += bytes;
    if (position_ == nullptr || free_ < bytes) {
        position_ = nullptr;
        free_ = 0;
        return nullptr;
    }
    BYTE* at = position_;
    position_ += bytes;
    free_ -= bytes;
    return at;
}

void CEntryWriter::FillHeader(BYTE* at, const SEntry& entry, DWORD payload) const
{
    ZQDI2SettingsEntry header{};
    header.kind = entry.kind;
    header.size = kEntryHeaderBytes + payload;
    header.argument = entry.argument;
    if (entry.kind != ZQDI2_ENTRY_DRIVER_INFO) {
        header.functionId = entry.functionId;
    }
    if (entry.kind == ZQDI2_ENTRY_ATTRIBUTE) {
        header.argument = 1;
        header.attributeId = entry.attributeId;
        header.elementId = entry.elementId;
    }
    std::memcpy(at, &header, sizeof header);
}

void CEntryWriter::Append(const SEntry& entry, std::vector<DWORD>* ids)
{
    // Cleared before any early return, so RunRow cannot take an earlier element's answer for this
    // one's.
    lastAttribute_.reset();
    DWORD payload = 0;
    if (QuerySize(entry, &payload) != ZQDI2_SIZE_RETURNED) {
        return;
    }
    // These two are fetched even when the record is full, because their content decides which
    // entries follow. Skipping them would leave those entries out of needed_.
    const bool producedFirst = entry.kind == ZQDI2_ENTRY_RANGE || entry.kind == ZQDI2_ENTRY_ATTRIBUTE;
    if (!producedFirst) {
        BYTE* const before = position_;
        const DWORD freeBefore = free_, neededBefore = needed_;
        BYTE* at = Reserve(kEntryHeaderBytes + payload);
        // Without room the entry is counted by its size alone and not produced.
        if (at == nullptr) {
            return;
        }
        FillHeader(at, entry, payload);
        const LONG produced = Produce(entry, at + kEntryHeaderBytes, payload);
        if (produced == ZQDI2_OK || produced == ZQDI2_ERR_BUFFER_SMALL) {
            ++written_;
            return;
        }
        // The payload failed after its space was taken. Wiping it and putting the cursor and count
        // back lets the next entry start at the same place, with no gap.
        std::memset(at, 0, kEntryHeaderBytes + payload);
        position_ = before;
        free_ = freeBefore;
        needed_ = neededBefore;
        return;
    }
    // At least one attribute record long, because a whole one is copied in or out below even if
    // the payload is shorter.
    std::vector<BYTE> buffer(std::max<DWORD>(payload, sizeof(ZQDI2AttributeRecord)), 0);
    const LONG produced = Produce(entry, buffer.data(), payload);
    // A failed attribute still gets an entry, with the missing type and id -1, and lastAttribute_
    // stays empty. Any other failure drops the entry uncounted.
    if (entry.kind == ZQDI2_ENTRY_ATTRIBUTE && produced == ZQDI2_ERR_FAILED) {
        ZQDI2AttributeRecord missing{};
        missing.recordType = ZQDI2_ATTRIBUTE_MISSING;
        missing.attributeId = -1;
        std::memcpy(buffer.data(), &missing, sizeof missing);
    } else if (produced != ZQDI2_OK) {
        return;
    }
    if (entry.kind == ZQDI2_ENTRY_ATTRIBUTE && produced == ZQDI2_OK) {
        ZQDI2AttributeRecord answer{};
        std::memcpy(&answer, buffer.data(), sizeof answer);
        lastAttribute_ = answer.value.integer;
    }
    if (entry.kind == ZQDI2_ENTRY_RANGE && ids != nullptr) {
        ZQDI2RangeRecord range{};
        std::memcpy(&range, buffer.data(), std::min<std::size_t>(sizeof range, buffer.size()));
        // Ids are taken only if all of them lie inside the buffer. The sum is done in 64 bits: a
        // count of 0x40000000 makes 4 GiB here, where 32 bits would wrap the product to 0.
        if (range.valueType == ZQDI2_TYPE_LIST && range.count != 0 &&
            kRangeHeaderBytes + 4ull * range.count <= buffer.size()) {
            ids->resize(range.count);
            std::memcpy(ids->data(), buffer.data() + kRangeHeaderBytes, 4ull * range.count);
        }
    }
    BYTE* at = Reserve(kEntryHeaderBytes + payload);
    if (at == nullptr) {
        return;
    }
    FillHeader(at, entry, payload);
    std::memcpy(at + kEntryHeaderBytes, buffer.data(), payload);
    ++written_;
}

// The range row of function 111 has argument 10, so it gives an entry for request 0 and none for
// request 1.
bool MakesRange(DWORD request, DWORD argument)
{
    return !((request == 0 && argument == 1) || (request == 1 && argument != 1));
}

// Tests the row's argument, not the pair's. Request 1 asks for attributes on rows with argument 0;
// request 0 does so on a single row, attribute 1006 of function 9.
bool Expands(DWORD request, DWORD argument)
{
    return (request == 1 && argument == 0) || (request == 0 && argument == 1);
}

void RunRow(CEntryWriter& writer, const SPlanRow& row, DWORD request, std::vector<DWORD>& elements,
            std::size_t& rangeCount)
{
    // Other rows start with an empty list, so if a function's range is no list, the attribute rows
    // behind it add nothing instead of using another function's ids.
    const bool keepsList = row.kind == AttributeRow && row.expand == 1;
    if (!keepsList) {
        elements.clear();
    }
    const auto& pairs = request == 0 ? kStatePairs : kFullPairs;
    auto range = [&](DWORD argument) {
        if (!MakesRange(request, argument)) {
            return;
        }
        std::vector<DWORD> ids;
        writer.Append({ZQDI2_ENTRY_RANGE, argument, row.functionId, 0, 0}, &ids);
        if (!ids.empty()) {
            elements = ids;
            // Stays at the length the range gave while sub-elements are added, since the growth
            // limit is measured from it.
            rangeCount = ids.size();
        }
    };
    for (const SPair& pair : pairs) {
        if (row.kind == DriverInfoRow && pair.entryKind == ZQDI2_ENTRY_DRIVER_INFO) {
            writer.Append({ZQDI2_ENTRY_DRIVER_INFO, row.argument, 0, 0, 0}, nullptr);
        } else if (row.kind == FunctionRow && row.expand == 1) {
            if (pair.entryKind == ZQDI2_ENTRY_FUNCTION_INFO || pair.entryKind == ZQDI2_ENTRY_VALUE) {
                writer.Append({pair.entryKind, pair.argument, row.functionId, 0, 0}, nullptr);
            } else if (pair.entryKind == ZQDI2_ENTRY_RANGE) {
                range(pair.argument);
            }
        } else if (row.kind == RangeRow && pair.entryKind == ZQDI2_ENTRY_RANGE) {
            range(row.argument);
        }
    }
    if (elements.empty() || !Expands(request, row.argument)) {
        return;
    }
    // The list grows by the sub-elements that sub_eid names, to at most
    // twice what the range gave.
    const std::size_t limit = 2 * rangeCount;
    // The size is read anew on each pass, so added ids are visited too. They also stay for the
    // rows that follow: function 7 asks attribute 64 first, and its rows for 16, 27 and 1004 then
    // cover the sub-elements.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const DWORD eid = elements[i];
        writer.Append({ZQDI2_ENTRY_ATTRIBUTE, 1, row.functionId, row.attributeId, eid}, nullptr);
        if (row.attributeId != kSubEidAttribute) {
            continue;
        }
        const std::optional<LONG> sub = writer.LastAttribute();
        // Ids already in the list are not looked for, so two elements naming each other would add
        // to it without end but for the limit: a range of 3 ids stops at 6.
        if (sub.has_value() && static_cast<DWORD>(*sub) != eid && elements.size() < limit) {
            elements.push_back(static_cast<DWORD>(*sub));
        }
    }
}

} // namespace

LONG BuildSettingsRecord(CZQDI2WrapperCommon& wrapper, void* record, DWORD* size, DWORD request)
{
    // Clearing comes before the request is checked, so a bad request leaves the buffer zeroed as
    // well.
    if (record != nullptr && size != nullptr && *size != 0) {
        std::memset(record, 0, *size);
    }
    if (request != 0 && request != 1) {
        return ZQDI2_ERR_ARGUMENT;
    }
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    if (record == nullptr) {
        *size = EstimateSettingsRecordSize(wrapper, request);
        return ZQDI2_SIZE_RETURNED;
    }
    CEntryWriter writer(wrapper, static_cast<BYTE*>(record), *size);
    writer.SetRoomForHeader(*size >= kHeaderBytes);
    std::vector<DWORD> elements;
    std::size_t rangeCount = 0;
    for (const SPlanRow& row : kSettingsRecordPlan) {
        RunRow(writer, row, request, elements, rangeCount);
    }
    writer.WriteHeader();
    // The plan runs to its end even with a short buffer, so one failed call tells the size to come
    // back with. Entries that did fit stay in the record; on success *size keeps the caller's
    // value.
    if (*size < writer.Needed()) {
        *size = writer.Needed();
        return ZQDI2_ERR_BUFFER_SMALL;
    }
    return ZQDI2_OK;
}

DWORD EstimateSettingsRecordSize(CZQDI2WrapperCommon& wrapper, DWORD request)
{
    DWORD size = kHeaderBytes;
    DWORD attributeEntries = 0;
    DWORD previousCount = 0;
    for (const SPlanRow& row : kSettingsRecordPlan) {
        DWORD rangeSize = 0;
        DWORD count = 0;
        const bool ranged = (row.expand == 1 || row.kind == RangeRow) &&
                            wrapper.GetRangeBody(row.functionId, nullptr, &rangeSize, kCompleteList) ==
                                ZQDI2_SIZE_RETURNED;
        if (ranged) {
            count = (rangeSize - kRangeHeaderBytes) / 4;
        }
        if (row.expand == 1) {
            if (ranged) {
                size += rangeSize + kEntryHeaderBytes;
            }
            if (request == 0) {
                size += kEstimateValueEntries;
            }
        }
        if (request == 1) {
            if (row.kind == DriverInfoRow) {
                size += kEstimateDriverInfo;
            } else if (row.kind == RangeRow && ranged) {
                size += rangeSize + kEntryHeaderBytes;
            }
            if (row.expand == 1) {
                attributeEntries += count;
                // An attribute row also adds the count of the row before it. With 3 ids, the rows
                // of function 1 add 3, 6 and 6, and 15 entries at 56 bytes make 840, while the
                // build asks for 9.
                if (row.kind == AttributeRow && row.argument == 0) {
                    attributeEntries += previousCount;
                }
            }
        }
        previousCount = count;
    }
    return size + kEstimateAttribute * attributeEntries;
}

} // namespace DevmodeAPI
