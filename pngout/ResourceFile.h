// The driver's binary resource file: tables of fixed-size records (paper
// sizes, media types, paper sources, hairline widths...), loaded whole, with
// the per-model paper-size overrides of the settings store applied.
//
// Every table and record handed out lies inside the loaded bytes: a table
// whose records would reach past the end of the file is treated as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::pngout {

inline constexpr DWORD kResMediaTypes = 3000;
inline constexpr DWORD kResPaperSizes = 3010;
inline constexpr DWORD kResPaperSources = 3020;
inline constexpr DWORD kResHairlineWidths = 3070;

inline constexpr DWORD kPaperRecordBytes = 128;
inline constexpr DWORD kOldPaperRecordBytes = 92;
inline constexpr std::size_t kPaperOverrideFlagOffset = 102;
inline constexpr std::size_t kPaperOverrideValueOffset = 104;

#pragma pack(push, 1)
struct ResourceFileHeader {
    std::uint16_t format;
    std::uint16_t tableCount;
    std::uint32_t flags;
    std::uint32_t value;
    std::uint16_t paperLayout; // nonzero: paper records in the 128-byte layout
    std::uint8_t unused[18];
};
struct ResourceTableEntry {
    std::uint32_t type;
    std::uint8_t reserved1[4];
    std::uint32_t recordSize;
    std::uint16_t recordCount;
    std::uint8_t reserved2[2];
    std::uint32_t offset; // of the first record, from the file start
    std::uint8_t reserved3[8];
};
// One paper-size override of the settings store.
struct PaperSizeOverride {
    std::uint16_t paperId;
    std::uint16_t value;
    std::uint16_t flag;
    std::uint16_t unused;
};
#pragma pack(pop)
static_assert(sizeof(ResourceFileHeader) == 32);
static_assert(offsetof(ResourceFileHeader, paperLayout) == 12);
static_assert(sizeof(ResourceTableEntry) == 28);
static_assert(offsetof(ResourceTableEntry, recordSize) == 8);
static_assert(offsetof(ResourceTableEntry, recordCount) == 12);
static_assert(offsetof(ResourceTableEntry, offset) == 16);
static_assert(sizeof(PaperSizeOverride) == 8);

using ResourceRecord = std::span<const BYTE>;

class ResourceFile {
public:
    // Finds the resource file that the printer driver's INI file names for
    // the resource number and loads it; false leaves the holder empty.
    bool LoadResourceFile(HANDLE printer, WORD resourceNumber);
    // Takes the whole file content; false (holder empty) when the header or
    // the table directory does not fit in it.
    bool LoadBytes(std::vector<BYTE> bytes);
    void ApplyPaperOverrides(std::span<const PaperSizeOverride> overrides);

    bool IsLoaded() const { return loaded_; }
    WORD Format() const { return format_; }
    // Bits 1 and 2 of the header's flag word.
    DWORD Flags() const { return flags_; }
    DWORD HeaderValue() const { return value_; }
    // The INI file the resource file was named in (after a PPD's redirection).
    const std::u16string& IniPath() const { return iniPath_; }

    // Record `index` of a table; empty when the type is absent or the index is
    // not below its count.
    ResourceRecord GetResourceRecord(DWORD type, DWORD index, ResourceTableEntry* entry = nullptr) const;
    // The first record of the type whose u16 id matches.
    ResourceRecord FindResourceRecord(DWORD type, WORD id) const;

private:
    struct Table {
        ResourceTableEntry entry;
        BYTE* first;
    };
    void Clear();
    bool ReadTables();
    void WidenOldPaperRecords();
    BYTE* MutableRecord(const Table& table, DWORD index) const;
    const Table* TableOf(DWORD type) const;

    std::vector<BYTE> bytes_;
    std::vector<BYTE> widenedPapers_;
    std::vector<Table> tables_;
    bool loaded_ = false;
    WORD format_ = 0;
    DWORD flags_ = 0;
    DWORD value_ = 0;
    std::u16string iniPath_;
};

// Reads a server media id written as text: "0x"/"0X" and hexadecimal digits,
// or an optional sign and decimal digits; at most 30 characters, stopping at
// the first other character or the end of the text; empty text gives 0.
std::int32_t MediaIdFromText(std::span<const BYTE> text);

// Readers of little-endian fields inside a record; 0 for a field that does not
// lie wholly inside it.
WORD RecordU16(ResourceRecord record, std::size_t offset);
std::int16_t RecordI16(ResourceRecord record, std::size_t offset);
// The bytes of a record from offset up to its end (empty past the end).
std::span<const BYTE> RecordTail(ResourceRecord record, std::size_t offset);

} // namespace zq::pngout
