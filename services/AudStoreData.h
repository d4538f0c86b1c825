// The content of the settings-store data file held in memory: a depth-first
// sequence of key records, each carrying its value records inline. Every walk
// is bounded by the bytes actually held, so a damaged or hostile file can never
// make a reader leave the buffer.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace AUDF {

#pragma pack(push, 1)
struct AudKeyRecordHeader {
    DWORD level;    // 0 for a top-level key, parent's level + 1 below
    DWORD nameSize; // bytes of the UTF-16LE name, no terminator, at least 2
    DWORD valueCount;
    DWORD valueBytes; // total size of this key's value records
};
struct AudValueRecordHeader {
    DWORD marker; // kAudValueMarker
    DWORD type;
    DWORD nameSize; // bytes of the UTF-16LE name, no terminator
    DWORD dataSize;
};
#pragma pack(pop)
static_assert(sizeof(AudKeyRecordHeader) == 16);
static_assert(offsetof(AudKeyRecordHeader, valueBytes) == 12);
static_assert(sizeof(AudValueRecordHeader) == 16);
static_assert(offsetof(AudValueRecordHeader, dataSize) == 12);

inline constexpr DWORD kAudValueMarker = 0x0000FFFF;
inline constexpr std::size_t kAudNoKey = static_cast<std::size_t>(-1);

// Summary of one key for the key-information query.
struct AudKeyInfo {
    DWORD subkeyCount = 0;
    DWORD longestSubkeyName = 0; // characters
    DWORD valueCount = 0;
    DWORD longestValueName = 0; // characters
    DWORD longestValueData = 0; // bytes
};

class CAudStoreData {
public:
    CAudStoreData() = default;
    explicit CAudStoreData(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}

    const std::vector<BYTE>& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }
    void Clear() { bytes_.clear(); }

    // Structural test of a whole file: every key record lies inside the data,
    // the first has level 0, each next one at most one level deeper than the
    // one before, every name is at least one character and every key's value
    // records fit inside the record. An empty file is sound.
    static bool IsSound(const BYTE* data, std::size_t size);
    bool IsSound() const { return IsSound(bytes_.data(), bytes_.size()); }

    // Finds the key of a backslash-separated path (leading backslashes of a
    // component skipped, a final backslash allowed). 0 and the record offset,
    // 2 when it does not exist, 13 for a path without components on a store
    // holding data. A null path stands on the first record.
    LONG SearchKey(const WCHAR* path, std::size_t& keyOffset) const;

    // Values of the key at keyOffset. Results are Win32 codes.
    LONG QueryValue(std::size_t keyOffset, std::u16string_view name, DWORD* type, BYTE* data, DWORD* size) const;
    LONG SetValue(std::size_t keyOffset, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
    LONG DeleteValue(std::size_t keyOffset, std::u16string_view name);
    LONG EnumValue(std::size_t keyOffset, DWORD index, std::u16string& name, DWORD& type,
                   std::vector<BYTE>& data) const;

    // Keys. CreateKey makes every missing component of the path (each new key
    // goes behind its parent's last descendant); DeleteKey refuses a key that
    // still has subkeys.
    LONG CreateKey(const WCHAR* path, std::size_t& keyOffset, bool& created);
    LONG DeleteKey(const WCHAR* path);
    LONG EnumKey(std::size_t keyOffset, DWORD index, std::u16string& name) const;
    LONG QueryKeyInfo(std::size_t keyOffset, AudKeyInfo& info) const;

    // Names compare equal when they have the same length and differ at most in
    // the case of ASCII letters.
    static bool NamesEqual(std::u16string_view a, std::u16string_view b);

private:
    bool ReadKey(std::size_t offset, AudKeyRecordHeader& key) const;
    bool ReadValue(std::size_t offset, std::size_t limit, AudValueRecordHeader& value) const;
    std::size_t KeyRecordEnd(std::size_t offset) const; // kAudNoKey when it does not fit
    std::size_t SubtreeEnd(std::size_t offset) const;   // end of the key and its descendants
    std::size_t FirstValueOffset(std::size_t keyOffset) const;
    std::u16string NameAt(std::size_t offset, DWORD nameSize) const;
    std::size_t FindValue(std::size_t keyOffset, std::u16string_view name) const;
    void AdjustKey(std::size_t keyOffset, LONG countDelta, LONG bytesDelta);
    LONG FindOrCreateChild(std::size_t parentOffset, DWORD level, std::u16string_view name, std::size_t& childOffset,
                           bool& created);

    std::vector<BYTE> bytes_;
};

// Splits a store key path into its components (see SearchKey).
std::vector<std::u16string_view> SplitAudKeyPath(std::u16string_view path);

} // namespace AUDF
