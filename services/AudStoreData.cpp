/*
 * Reads and edits key and value records directly in one byte buffer, with no separate tree built.
 * The hierarchy lies in record order and the level field, so key walks step from record to record
 * and compare levels. Keys are addressed by byte offset: SearchKey or CreateKey turns a path into
 * an offset, which the value and enumeration methods take. Inserting or erasing bytes shifts every
 * record behind the edit, so offsets obtained earlier for that part must be looked up again; value
 * edits also correct the owning key's header.
 */
#include "services/AudStoreData.h"

#include "platform/WinError.h"

#include <algorithm>
#include <cstring>

namespace AUDF {
namespace {

constexpr std::size_t kHeaderSize = 16;

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Copies bytewise because records are not aligned: a key with a one-letter name and no values
// takes 18 bytes, so the next header starts at offset 18. The caller must know that the target
// lies inside the buffer.
template <typename T>
void StoreAt(std::vector<BYTE>& bytes, std::size_t offset, const T& value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Writes the low byte first, the order NameAt reads back: "A" becomes 41 00 in hexadecimal.
std::vector<BYTE> EncodeName(std::u16string_view name)
{
    std::vector<BYTE> out(name.size() * 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
        out[2 * i] = static_cast<BYTE>(name[i] & 0xFF);
        out[2 * i + 1] = static_cast<BYTE>(name[i] >> 8);
    }
    return out;
}

} // namespace

// Runs of backslashes count as one separator and yield no empty components, so "\A\\B\" gives "A"
// and "B". The views point into the caller's string, which must outlive them.
std::vector<std::u16string_view> SplitAudKeyPath(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == u'\\')
            ++pos;
        if (pos >= path.size())
            break;
        std::size_t end = path.find(u'\\', pos);
        if (end == std::u16string_view::npos)
            end = path.size();
        parts.push_back(path.substr(pos, end - pos));
        pos = end;
    }
    return parts;
}

bool CAudStoreData::NamesEqual(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

bool CAudStoreData::ReadKey(std::size_t offset, AudKeyRecordHeader& key) const
{
    // Testing the offset first keeps the subtraction from wrapping, and it also rejects kAudNoKey,
    // the largest possible offset.
    if (offset > bytes_.size() || bytes_.size() - offset < kHeaderSize)
        return false;
    std::memcpy(&key, bytes_.data() + offset, kHeaderSize);
    return true;
}

// The limit lets callers confine a value to its own key record. The marker is not tested here;
// FindValue and EnumValue do that themselves.
bool CAudStoreData::ReadValue(std::size_t offset, std::size_t limit, AudValueRecordHeader& value) const
{
    limit = std::min(limit, bytes_.size());
    if (offset > limit || limit - offset < kHeaderSize)
        return false;
    std::memcpy(&value, bytes_.data() + offset, kHeaderSize);
    // Summed in 64 bits, since two sizes near 4 GB would wrap in 32 bits and pass the range test
    // as a small total.
    const std::uint64_t total = std::uint64_t{kHeaderSize} + value.nameSize + value.dataSize;
    return total <= limit - offset;
}

// The result is also the offset of the next record in file order, which is the first child if the
// key has any.
std::size_t CAudStoreData::KeyRecordEnd(std::size_t offset) const
{
    AudKeyRecordHeader key{};
    if (!ReadKey(offset, key))
        return kAudNoKey;
    const std::uint64_t total = std::uint64_t{kHeaderSize} + key.nameSize + key.valueBytes;
    if (total > bytes_.size() - offset)
        return kAudNoKey;
    return offset + static_cast<std::size_t>(total);
}

// Descendants follow their key directly and have a greater level. With levels 0, 1, 2, 1, 0 the
// first key's subtree ends at the fifth record. When a record's length does not fit, the subtree
// is taken to reach the end of the data.
std::size_t CAudStoreData::SubtreeEnd(std::size_t offset) const
{
    AudKeyRecordHeader key{};
    if (!ReadKey(offset, key))
        return bytes_.size();
    std::size_t pos = KeyRecordEnd(offset);
    while (pos != kAudNoKey && pos < bytes_.size()) {
        AudKeyRecordHeader next{};
        if (!ReadKey(pos, next) || next.level <= key.level)
            break;
        pos = KeyRecordEnd(pos);
    }
    return pos == kAudNoKey ? bytes_.size() : pos;
}

// Does no checking of its own: callers confirm with KeyRecordEnd that the key record fits before
// they use the result.
std::size_t CAudStoreData::FirstValueOffset(std::size_t keyOffset) const
{
    AudKeyRecordHeader key{};
    ReadKey(keyOffset, key);
    return keyOffset + kHeaderSize + key.nameSize;
}

// The caller must have checked that the whole record lies in the buffer, as the bytes are read
// without a test here.
std::u16string CAudStoreData::NameAt(std::size_t offset, DWORD nameSize) const
{
    std::u16string name(nameSize / 2, u'\0');
    for (std::size_t i = 0; i < name.size(); ++i)
        name[i] = static_cast<char16_t>(bytes_[offset + 2 * i] | (bytes_[offset + 2 * i + 1] << 8));
    return name;
}

bool CAudStoreData::IsSound(const BYTE* data, std::size_t size)
{
    if (size == 0)
        return true;
    if (data == nullptr)
        return false;
    std::size_t pos = 0;
    DWORD previousLevel = 0;
    bool first = true;
    while (pos < size) {
        if (size - pos < kHeaderSize)
            return false;
        AudKeyRecordHeader key{};
        std::memcpy(&key, data + pos, kHeaderSize);
        // A level may drop by any amount but rise by only one, so that no key lacks a parent: 0,
        // 1, 2, 0 passes, 0, 2 fails.
        if (first ? key.level != 0 : key.level > previousLevel + 1)
            return false;
        if (key.nameSize < 2 || key.nameSize % 2 != 0)
            return false;
        // With at least 16 header bytes and 2 name bytes the walk always advances. Value bytes are
        // only measured here, not parsed, which is why the value walks test each record again.
        const std::uint64_t total = std::uint64_t{kHeaderSize} + key.nameSize + key.valueBytes;
        if (total > size - pos)
            return false;
        pos += static_cast<std::size_t>(total);
        previousLevel = key.level;
        first = false;
    }
    return true;
}

LONG CAudStoreData::SearchKey(const WCHAR* path, std::size_t& keyOffset) const
{
    keyOffset = kAudNoKey;
    if (path == nullptr) {
        keyOffset = 0;
        return ERROR_SUCCESS;
    }
    const auto parts = SplitAudKeyPath(path);
    if (parts.empty())
        return bytes_.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA;

    // The position is never reset between components, so each search continues inside the key just
    // matched. For "A\B" on value-free records A (level 0), X (1) and B (1), A matches at 0, X at
    // 18 is passed over, and B is found at 36.
    std::size_t pos = 0;
    for (DWORD level = 0; level < parts.size(); ++level) {
        bool found = false;
        while (pos < bytes_.size()) {
            AudKeyRecordHeader key{};
            const std::size_t end = KeyRecordEnd(pos);
            if (end == kAudNoKey || !ReadKey(pos, key))
                return ERROR_FILE_NOT_FOUND;
            // A level above the one sought means the matched parent's subtree has ended; going on
            // could find a key of the same name under another parent.
            if (key.level < level)
                return ERROR_FILE_NOT_FOUND;
            if (key.level == level && key.nameSize == parts[level].size() * 2 &&
                NamesEqual(NameAt(pos + kHeaderSize, key.nameSize), parts[level])) {
                found = true;
                keyOffset = pos;
                // Children start directly behind the matched record, so the next component is
                // searched from there.
                pos = end;
                break;
            }
            pos = end;
        }
        if (!found) {
            keyOffset = kAudNoKey;
            return ERROR_FILE_NOT_FOUND;
        }
    }
    return ERROR_SUCCESS;
}

// Values are bounded by the end of their key, not of the buffer, so a wrong count cannot lead the
// walk into the next key. An empty name matches a value stored with an empty name.
std::size_t CAudStoreData::FindValue(std::size_t keyOffset, std::u16string_view name) const
{
    AudKeyRecordHeader key{};
    const std::size_t keyEnd = KeyRecordEnd(keyOffset);
    if (keyEnd == kAudNoKey || !ReadKey(keyOffset, key) || key.valueCount == 0 || key.valueBytes == 0)
        return kAudNoKey;
    std::size_t pos = FirstValueOffset(keyOffset);
    for (DWORD i = 0; i < key.valueCount; ++i) {
        AudValueRecordHeader value{};
        if (!ReadValue(pos, keyEnd, value) || value.marker != kAudValueMarker)
            return kAudNoKey;
        if (value.nameSize == name.size() * 2 && NamesEqual(NameAt(pos + kHeaderSize, value.nameSize), name))
            return pos;
        pos += kHeaderSize + value.nameSize + value.dataSize;
    }
    return kAudNoKey;
}

LONG CAudStoreData::QueryValue(std::size_t keyOffset, std::u16string_view name, DWORD* type, BYTE* data,
                               DWORD* size) const
{
    const std::size_t pos = FindValue(keyOffset, name);
    if (pos == kAudNoKey)
        return ERROR_FILE_NOT_FOUND;
    AudValueRecordHeader value{};
    ReadValue(pos, bytes_.size(), value);
    LONG result = ERROR_SUCCESS;
    if (data != nullptr && size != nullptr) {
        // A buffer that is too small stays untouched, but type and required size are still
        // reported: a 4-byte value asked for with size 2 returns ERROR_MORE_DATA and sets the size
        // to 4. Passing null data asks for the size alone.
        if (*size >= value.dataSize)
            std::memcpy(data, bytes_.data() + pos + kHeaderSize + value.nameSize, value.dataSize);
        else
            result = ERROR_MORE_DATA;
    }
    if (size != nullptr)
        *size = value.dataSize;
    if (type != nullptr)
        *type = value.type;
    return result;
}

// Must follow each insertion or removal of a value record, because KeyRecordEnd relies on
// valueBytes to find the next key. Callers have already checked the key record.
void CAudStoreData::AdjustKey(std::size_t keyOffset, LONG countDelta, LONG bytesDelta)
{
    AudKeyRecordHeader key{};
    ReadKey(keyOffset, key);
    // Unsigned arithmetic: the deltas are exact, and a stored count never wraps
    // into undefined behaviour.
    key.valueCount += static_cast<DWORD>(countDelta);
    // A negative delta works by wrapping modulo 2^32: 40 plus the unsigned form of -24 gives 16.
    key.valueBytes += static_cast<DWORD>(bytesDelta);
    StoreAt(bytes_, keyOffset, key);
}

LONG CAudStoreData::DeleteValue(std::size_t keyOffset, std::u16string_view name)
{
    const std::size_t pos = FindValue(keyOffset, name);
    if (pos == kAudNoKey)
        return ERROR_FILE_NOT_FOUND;
    AudValueRecordHeader value{};
    ReadValue(pos, bytes_.size(), value);
    const std::size_t recordSize = kHeaderSize + value.nameSize + value.dataSize;
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(pos),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(pos + recordSize));
    // The key header lies before its values, so keyOffset is still right after the erase.
    AdjustKey(keyOffset, -1, -static_cast<LONG>(recordSize));
    return ERROR_SUCCESS;
}

LONG CAudStoreData::SetValue(std::size_t keyOffset, std::u16string_view name, DWORD type, const BYTE* data, DWORD size)
{
    if (KeyRecordEnd(keyOffset) == kAudNoKey || (data == nullptr && size != 0))
        return ERROR_INVALID_DATA;
    const std::size_t existing = FindValue(keyOffset, name);
    if (existing != kAudNoKey) {
        AudValueRecordHeader value{};
        ReadValue(existing, bytes_.size(), value);
        // Data of equal size is overwritten in place, so no record moves and offsets held
        // elsewhere stay usable. Any other size removes the old record and inserts a new one.
        if (value.dataSize == size) {
            value.type = type;
            StoreAt(bytes_, existing, value);
            if (size != 0)
                std::memcpy(bytes_.data() + existing + kHeaderSize + value.nameSize, data, size);
            return ERROR_SUCCESS;
        }
        DeleteValue(keyOffset, name);
    }
    const auto encodedName = EncodeName(name);
    const AudValueRecordHeader header{kAudValueMarker, type, static_cast<DWORD>(encodedName.size()), size};
    std::vector<BYTE> record(kHeaderSize);
    std::memcpy(record.data(), &header, kHeaderSize);
    record.insert(record.end(), encodedName.begin(), encodedName.end());
    if (size != 0)
        record.insert(record.end(), data, data + size);
    // New values go in front of the existing ones, so this value becomes index 0 for EnumValue and
    // the others move up by one. A value "Ab" with 4 data bytes makes a record of 16 + 4 + 4 = 24
    // bytes, which is what valueBytes grows by.
    const std::size_t insertAt = FirstValueOffset(keyOffset);
    if (insertAt > bytes_.size())
        return ERROR_INVALID_DATA;
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(insertAt), record.begin(), record.end());
    AdjustKey(keyOffset, 1, static_cast<LONG>(record.size()));
    return ERROR_SUCCESS;
}

// Walks from the first value for each call. An index past the last value and a record that fails
// its checks both end in ERROR_NO_MORE_ITEMS, so a caller's loop stops either way.
LONG CAudStoreData::EnumValue(std::size_t keyOffset, DWORD index, std::u16string& name, DWORD& type,
                              std::vector<BYTE>& data) const
{
    AudKeyRecordHeader key{};
    const std::size_t keyEnd = KeyRecordEnd(keyOffset);
    if (keyEnd == kAudNoKey || !ReadKey(keyOffset, key))
        return ERROR_INVALID_DATA;
    std::size_t pos = FirstValueOffset(keyOffset);
    for (DWORD i = 0; i < key.valueCount; ++i) {
        AudValueRecordHeader value{};
        if (!ReadValue(pos, keyEnd, value) || value.marker != kAudValueMarker)
            break;
        if (i == index) {
            name = NameAt(pos + kHeaderSize, value.nameSize);
            type = value.type;
            const BYTE* begin = bytes_.data() + pos + kHeaderSize + value.nameSize;
            data.assign(begin, begin + value.dataSize);
            return ERROR_SUCCESS;
        }
        pos += kHeaderSize + value.nameSize + value.dataSize;
    }
    return ERROR_NO_MORE_ITEMS;
}

// Without a parent the whole buffer is searched for a top-level key. The created flag is only ever
// set here, never cleared, so it tells CreateKey whether any component of the path was new.
LONG CAudStoreData::FindOrCreateChild(std::size_t parentOffset, DWORD level, std::u16string_view name,
                                      std::size_t& childOffset, bool& created)
{
    std::size_t pos = 0;
    std::size_t end = bytes_.size();
    if (parentOffset != kAudNoKey) {
        pos = KeyRecordEnd(parentOffset);
        end = SubtreeEnd(parentOffset);
        if (pos == kAudNoKey)
            return ERROR_INVALID_DATA;
    }
    while (pos < end) {
        AudKeyRecordHeader key{};
        const std::size_t next = KeyRecordEnd(pos);
        if (next == kAudNoKey || !ReadKey(pos, key))
            return ERROR_INVALID_DATA;
        // Deeper descendants are walked over too; the level test leaves just the direct children.
        if (key.level == level && NamesEqual(NameAt(pos + kHeaderSize, key.nameSize), name)) {
            childOffset = pos;
            return ERROR_SUCCESS;
        }
        pos = next;
    }
    const auto encodedName = EncodeName(name);
    const AudKeyRecordHeader header{level, static_cast<DWORD>(encodedName.size()), 0, 0};
    std::vector<BYTE> record(kHeaderSize);
    std::memcpy(record.data(), &header, kHeaderSize);
    record.insert(record.end(), encodedName.begin(), encodedName.end());
    // Inserting at the end of the subtree keeps the level rule of IsSound, as the record before it
    // is the parent or a descendant. The parent's offset lies ahead of the insertion and stays
    // valid.
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(end), record.begin(), record.end());
    childOffset = end;
    created = true;
    return ERROR_SUCCESS;
}

LONG CAudStoreData::CreateKey(const WCHAR* path, std::size_t& keyOffset, bool& created)
{
    created = false;
    keyOffset = kAudNoKey;
    // The insertion point is derived from levels and record lengths, so nothing is added to a
    // store that fails the structural test.
    if (path == nullptr || !IsSound())
        return ERROR_INVALID_DATA;
    const auto parts = SplitAudKeyPath(path);
    if (parts.empty())
        return ERROR_INVALID_DATA;
    std::size_t parent = kAudNoKey;
    // On an empty store "A\B" puts A at offset 0 with level 0, then B at 18 with level 1, and
    // returns 18.
    for (DWORD level = 0; level < parts.size(); ++level) {
        std::size_t child = kAudNoKey;
        const LONG rc = FindOrCreateChild(parent, level, parts[level], child, created);
        if (rc != ERROR_SUCCESS)
            return rc;
        parent = child;
    }
    keyOffset = parent;
    return ERROR_SUCCESS;
}

LONG CAudStoreData::DeleteKey(const WCHAR* path)
{
    std::size_t offset = kAudNoKey;
    if (path == nullptr || SplitAudKeyPath(path).empty())
        return ERROR_INVALID_DATA;
    const LONG rc = SearchKey(path, offset);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::size_t recordEnd = KeyRecordEnd(offset);
    if (recordEnd == kAudNoKey)
        return ERROR_INVALID_DATA;
    // The two ends are equal exactly when no deeper record follows, that is, when the key has no
    // subkeys. Its values lie inside the record and are erased with it.
    if (SubtreeEnd(offset) != recordEnd)
        return ERROR_ACCESS_DENIED;
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(recordEnd));
    return ERROR_SUCCESS;
}

LONG CAudStoreData::EnumKey(std::size_t keyOffset, DWORD index, std::u16string& name) const
{
    AudKeyRecordHeader parent{};
    if (!ReadKey(keyOffset, parent) || KeyRecordEnd(keyOffset) == kAudNoKey)
        return ERROR_INVALID_DATA;
    const std::size_t end = SubtreeEnd(keyOffset);
    DWORD seen = 0;
    for (std::size_t pos = KeyRecordEnd(keyOffset); pos < end;) {
        AudKeyRecordHeader key{};
        const std::size_t next = KeyRecordEnd(pos);
        if (next == kAudNoKey || !ReadKey(pos, key))
            break;
        // The counter moves only for direct children because the level is tested first. Below a
        // level 0 key, with levels 1, 2, 1, index 1 yields the third record.
        if (key.level == parent.level + 1 && seen++ == index) {
            name = NameAt(pos + kHeaderSize, key.nameSize);
            return ERROR_SUCCESS;
        }
        pos = next;
    }
    return ERROR_NO_MORE_ITEMS;
}

// Counts what the enumerations can reach instead of copying the stored valueCount, so the figures
// agree with what a caller can list. Each step restarts its walk, so the cost grows with the
// square of the number of entries.
LONG CAudStoreData::QueryKeyInfo(std::size_t keyOffset, AudKeyInfo& info) const
{
    info = AudKeyInfo{};
    AudKeyRecordHeader parent{};
    if (!ReadKey(keyOffset, parent) || KeyRecordEnd(keyOffset) == kAudNoKey)
        return ERROR_INVALID_DATA;
    std::u16string name;
    for (DWORD i = 0; EnumKey(keyOffset, i, name) == ERROR_SUCCESS; ++i) {
        ++info.subkeyCount;
        info.longestSubkeyName = std::max<DWORD>(info.longestSubkeyName, static_cast<DWORD>(name.size()));
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    for (DWORD i = 0; EnumValue(keyOffset, i, name, type, data) == ERROR_SUCCESS; ++i) {
        ++info.valueCount;
        info.longestValueName = std::max<DWORD>(info.longestValueName, static_cast<DWORD>(name.size()));
        info.longestValueData = std::max<DWORD>(info.longestValueData, static_cast<DWORD>(data.size()));
    }
    return ERROR_SUCCESS;
}

} // namespace AUDF
