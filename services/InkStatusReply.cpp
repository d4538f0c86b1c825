/*
 * Decodes a printer's status reply into optional fields and computes error bits, warning flags and
 * level summaries from them. Parse must run first: it drops the previous result, finds the binary
 * part behind the text header and passes each type-length-data field to Handle, which stores it.
 * The getters then read only this stored state, apart from GetStatusField15, which walks the kept
 * raw bytes again. Fields are stored as they are met, so a rejected reply can leave some of them
 * filled and the return value of Parse decides whether they count.
 */
#include "services/InkStatusReply.h"

#include <algorithm>
#include <cstring>

namespace CommuUtil {

namespace {

constexpr size_t kFieldHeader = 2;
constexpr size_t kTotalBytes = 2;
constexpr size_t kTimerBytes = 10;
constexpr BYTE kTimerDetailed = 3;

// For these types just the first data byte is kept, in bytes_ at the type's own index.
constexpr BYTE kSingleByteTypes[] = {1, 2, 20, 24, 28, 29, 39, 49, 76};
constexpr BYTE kByteListTypes[] = {4, 14, 21, 27, 36, 41, 42, 57};

struct StateRow {
    BYTE letter;
    uint32_t flag;
};
constexpr StateRow kLetterStates[] = {
    {'f', 0x40}, {'g', 0x20}, {'n', 0x04}, {'r', 0x01}, {'s', 0x80}, {'w', 0x02},
};
constexpr uint32_t kStateLevel = 0x10;
constexpr uint32_t kStateOther = 0x08;
constexpr BYTE kLevelLastPercent = 100;
constexpr BYTE kLevelFirstHigh = 128;
constexpr BYTE kLevelLetter = 255;

constexpr BYTE kWarningFirst = 16;
constexpr BYTE kWarningLast = 25;
constexpr uint32_t kLevelUnknownBit = 20;
constexpr uint32_t kLevelEmptyBit = 10;

bool Contains(const BYTE* table, size_t n, BYTE type) { return std::find(table, table + n, type) != table + n; }

// Shifting a 32-bit value by 32 or more is undefined in C++, and the slot numbers added to the
// shift come from the reply, hence the modulo.
uint32_t Bit(uint32_t shift) { return 1u << (shift % 32); }

uint16_t BigEndian16(const BYTE* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Reads a two-byte code and a state byte. Values 0 to 100 and from 128 up stay as the level with
// state 0x10. Those between are letters: 'w' (119) gives level 255 and state 0x02, and an unlisted
// 'x' (120) gives state 0x08.
InkEntry EntryOf(const BYTE* entry)
{
    const BYTE s = entry[2];
    InkEntry ink{BigEndian16(entry), s, kStateLevel};
    if (s <= kLevelLastPercent || s >= kLevelFirstHigh)
        return ink;
    ink.level = kLevelLetter;
    ink.state = kStateOther;
    for (const auto& row : kLetterStates) {
        if (row.letter == s)
            ink.state = row.flag;
    }
    return ink;
}

} // namespace

void CInkStatusReply::Clear()
{
    for (auto& b : bytes_)
        b.reset();
    for (auto& l : lists_)
        l.reset();
    hasInkList_ = false;
    inks_.clear();
    levels_.reset();
    hasTimer_ = false;
    timer_ = {};
    // 0xFF marks field 6 as absent; GetInkLevelSummary tests for it.
    field6_[0] = field6_[1] = 0xFF;
    values24_.reset();
    values54_.reset();
    sheetText_.reset();
    serial_.reset();
    field32_.reset();
    field40_.reset();
    supportAd_.reset();
}

void CInkStatusReply::ReadInkList(const BYTE* data, size_t length)
{
    hasInkList_ = true;
    const size_t entrySize = data[0];
    // An entry must hold its code and state byte to be read at all.
    if (entrySize < 3)
        return;
    // The first byte gives the entry size, so entries longer than three bytes are stepped over
    // correctly and an incomplete last one is dropped. Length 10 with size 3 gives (10 - 1) / 3 =
    // 3 inks.
    const size_t count = (length - 1) / entrySize;
    for (size_t i = 0; i < count; ++i)
        inks_.push_back(EntryOf(data + 1 + i * entrySize));
}

// Stores one field. False makes Parse reject the whole reply, which only a field 54 under four
// bytes causes; other short fields are skipped and unknown types ignored.
bool CInkStatusReply::Handle(BYTE type, const BYTE* data, size_t length, const ModelInkRecord* model)
{
    if (Contains(kSingleByteTypes, std::size(kSingleByteTypes), type)) {
        if (length >= 1)
            bytes_[type] = data[0];
        return true;
    }
    if (Contains(kByteListTypes, std::size(kByteListTypes), type)) {
        // An empty field is stored as an empty list, which keeps it distinct from an absent one.
        lists_[type] = std::vector<BYTE>(data, data + length);
        return true;
    }
    switch (type) {
    case 6:
        if (length >= 2) {
            field6_[0] = data[0];
            field6_[1] = data[1];
        }
        return true;
    case 10:
        if (length >= 1) {
            hasTimer_ = true;
            timer_ = {};
            timer_.first = data[0];
            if (data[0] == kTimerDetailed && length >= kTimerBytes)
                timer_ = {data[0], BigEndian16(data + 1), data[3], data[4], BigEndian16(data + 5), data[7], data[8],
                          data[9]};
        }
        return true;
    case 11: {
        if (model == nullptr || length < 1)
            return true;
        // The model says how many levels to expect after the leading byte: 6 inks in 2 sets need
        // 12, so the field must have at least 13 bytes. One further byte is kept as trailing.
        const BYTE wanted = static_cast<BYTE>(model->inkCount * model->levelSets);
        if (length - 1 < wanted)
            return true;
        InkLevels levels;
        levels.first = data[0];
        levels.levels.assign(data + 1, data + 1 + wanted);
        if (length - 1 > wanted) {
            levels.hasTrailing = true;
            levels.trailing = data[1 + wanted];
        }
        levels_ = std::move(levels);
        return true;
    }
    case 15:
        if (length >= 1)
            ReadInkList(data, length);
        return true;
    case 16: {
        std::vector<uint32_t> values;
        // Three-byte little-endian values: 01 02 03 becomes 0x030201. One or two leftover bytes
        // are dropped.
        for (size_t i = 0; i + 3 <= length; i += 3)
            values.push_back(data[i] | (data[i + 1] << 8) | (static_cast<uint32_t>(data[i + 2]) << 16));
        values24_ = std::move(values);
        return true;
    }
    case 18: sheetText_ = "SB:" + std::string(reinterpret_cast<const char*>(data), length); return true;
    case 31: serial_ = std::string(reinterpret_cast<const char*>(data), length); return true;
    case 32: {
        std::vector<BYTE> copy{type, static_cast<BYTE>(length)};
        copy.insert(copy.end(), data, data + length);
        field32_ = std::move(copy);
        return true;
    }
    case 40:
        if (length >= 4)
            field40_ = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
        return true;
    case 54: {
        if (length < 4)
            return false;
        std::vector<uint32_t> values(length / 4);
        std::memcpy(values.data(), data, values.size() * 4);
        values54_ = std::move(values);
        return true;
    }
    case 72:
        if (length >= 1)
            supportAd_ = data[0] >= 2;
        return true;
    default: return true;
    }
}

int CInkStatusReply::Parse(const BYTE* reply, DWORD length, const ModelInkRecord* model)
{
    try {
        Clear();
        binary_.clear();
        if (reply == nullptr || length == 0)
            return -1;
        const BYTE* end = reply + length;
        // The inner search stops at the first zero byte, so a carriage return inside the binary
        // part is not taken for the end of the header. Without a match cr points at that zero or
        // at end, hence both tests below.
        const BYTE* cr = std::find(reply, std::find(reply, end, 0), '\r');
        if (cr == end || *cr != '\r')
            return -1;
        // Skips the carriage return and the byte after it, whatever that byte is.
        const size_t start = static_cast<size_t>(cr - reply) + 2;
        if (start + kTotalBytes > length)
            return -1;
        binary_.assign(reply + start, end);
        // Little-endian, and it counts its own two bytes: a total of 5 covers one field with a
        // single data byte, since 2 + 2 + 1 = 5.
        const size_t total = binary_[0] | (binary_[1] << 8);
        if (total == 0)
            return -1;
        // Every read stays inside the received bytes, whatever the total claims.
        for (size_t at = kTotalBytes; at < total;) {
            if (at + kFieldHeader > binary_.size())
                break;
            const BYTE type = binary_[at];
            const size_t fieldLength = binary_[at + 1];
            // A field cut off by the end of the data stops the walk without an error; the fields
            // before it still count.
            if (at + kFieldHeader + fieldLength > binary_.size())
                break;
            if (!Handle(type, binary_.data() + at + kFieldHeader, fieldLength, model))
                return -1;
            at += fieldLength + kFieldHeader;
        }
        // Field 1 is required, and when its value is 0 field 2 must be present too.
        if (!bytes_[1] || (*bytes_[1] == 0 && !bytes_[2]))
            return -1;
        return 0;
    } catch (...) {
        return -1;
    }
}

std::optional<BYTE> CInkStatusReply::Byte(BYTE type) const { return bytes_[type]; }

const std::optional<std::vector<BYTE>>& CInkStatusReply::List(BYTE type) const { return lists_[type]; }

bool CInkStatusReply::InGroupA(size_t slot) const { return slot < inks_.size() && (inks_[slot].code & 0xFF) == 0; }

// Warnings for codes 16 to 25 take bits 0 to 9, empty slots start at bit 10 and letter states at
// bit 20. If slot 2 is empty and code 18 was sent, warning bit 2 is cleared and bit 12 set, giving
// 0x1000.
uint32_t CInkStatusReply::GetInkErrorBits() const
{
    if (!bytes_[1])
        return kInkErrorNoStatus;
    uint32_t unknown = 0;
    uint32_t warnings = 0;
    uint32_t empty = 0;
    for (size_t i = 0; i < inks_.size(); ++i) {
        if (inks_[i].level == kLevelLetter)
            unknown |= Bit(kLevelUnknownBit + static_cast<uint32_t>(i));
    }
    if (lists_[4]) {
        for (BYTE code : *lists_[4]) {
            if (code >= kWarningFirst && code <= kWarningLast)
                warnings |= Bit(code - kWarningFirst);
        }
    }
    for (size_t i = 0; i < inks_.size(); ++i) {
        if (inks_[i].level == 0) {
            empty |= Bit(kLevelEmptyBit + static_cast<uint32_t>(i));
            warnings &= ~Bit(static_cast<uint32_t>(i));
        }
    }
    return unknown | warnings | empty;
}

uint32_t CInkStatusReply::GetSupplyWarningFlags() const
{
    constexpr uint32_t kEmptyA = 0x2, kEmptyB = 0x20000, kLowA = 0x1, kLowB = 0x10000;
    uint32_t flags = 0;
    for (size_t i = 0; i < inks_.size(); ++i) {
        if (inks_[i].level == 0)
            flags |= InGroupA(i) ? kEmptyA : kEmptyB;
    }
    if (lists_[4]) {
        for (BYTE code : *lists_[4]) {
            // The low nibble is the slot, so 0x11 means slot 1. A slot missing from the ink list
            // falls into the second group.
            if (IsInkWarning(code))
                flags |= InGroupA(code & 0x0F) ? kLowA : kLowB;
        }
    }
    return flags;
}

BOOL CInkStatusReply::GetInkList(BYTE* destination) const
{
    if (destination == nullptr)
        return FALSE;
    std::memset(destination, 0, kInkListDestinationBytes);
    if (!lists_[27])
        return FALSE;
    const auto& list = *lists_[27];
    // Holds the full count even when it exceeds the bytes copied: a list of 9 writes 9 here,
    // followed by its first 7 bytes.
    destination[0] = static_cast<BYTE>(list.size());
    const size_t copied = std::min(list.size(), static_cast<size_t>(kInkListDestinationBytes - 1));
    if (copied != 0)
        std::memcpy(destination + 1, list.data(), copied);
    return TRUE;
}

// Words 2 to 11 hold the first level set and 18 to 27 the second, so the cap of ten inks keeps the
// first set off the timer words and the second inside the 28-word record.
void CInkStatusReply::GetInkLevelSummary(uint32_t (&record)[kInkSummaryWords], const ModelInkRecord* model) const
{
    constexpr int kFirstSet = 2, kTimerFlag = 12, kTimerValue = 13, kField6Flag = 14, kField6Value = 15,
                  kSecondSet = 18;
    std::fill(std::begin(record), std::end(record), 0u);
    if (levels_ && model != nullptr) {
        const size_t inks = std::min<size_t>(model->inkCount, kInkSummaryMaxInks);
        const auto& levels = levels_->levels;
        record[0] = 1;
        record[1] = model->inkCount;
        for (size_t i = 0; i < inks && i < levels.size(); ++i)
            record[kFirstSet + i] = levels[i];
        if (model->levelSets > 1) {
            // The second set follows the first directly in the field: with 6 inks, levels[6] goes
            // to record[18].
            for (size_t i = 0; i < inks && model->inkCount + i < levels.size(); ++i)
                record[kSecondSet + i] = levels[model->inkCount + i];
        }
    }
    if (hasTimer_ && timer_.b9 != 0) {
        record[kTimerFlag] = 1;
        record[kTimerValue] = timer_.b9;
    }
    if (field6_[0] != 0xFF) {
        record[kField6Flag] = 1;
        record[kField6Value] = 1;
    }
}

// The copy includes the type and length bytes. Size is output only, not a capacity, so destination
// needs room for kStatusFieldMaxBytes; a null destination just asks for the size.
BOOL CInkStatusReply::GetStatusField15(BYTE* destination, DWORD* size) const
{
    if (binary_.size() < kTotalBytes)
        return FALSE;
    const size_t total = binary_[0] | (binary_[1] << 8);
    for (size_t at = kTotalBytes; at < total && at + kFieldHeader <= binary_.size();) {
        const size_t fieldLength = binary_[at + 1];
        if (at + kFieldHeader + fieldLength > binary_.size())
            return FALSE;
        if (binary_[at] == 15) {
            if (destination != nullptr)
                std::memcpy(destination, binary_.data() + at, fieldLength + kFieldHeader);
            if (size != nullptr)
                *size = static_cast<DWORD>(fieldLength + kFieldHeader);
            return TRUE;
        }
        at += fieldLength + kFieldHeader;
    }
    return FALSE;
}

} // namespace CommuUtil
