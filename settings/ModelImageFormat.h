// The compiled model image: a 64-byte header, then a node table, an attribute
// table and a string table of 12-byte records, then a data block of UTF-16
// text slots, each packed directly behind the previous one. Little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace UICore {

static_assert(std::endian::native == std::endian::little, "image records are stored in host order");

namespace ModelImageFormat {
constexpr uint32_t kMagic = 0x10101010;
// Version 2 adds records that keep a double whole (kValueDouble, kAttrDouble)
// and the text of a number with a fraction where the vocabulary types it an
// integer. A real number a 32-bit float holds exactly is written as a float
// (kValueFloat, kAttrFloat), so user and administrator data whose every value
// fits version 1 are written as version 1, which every reader of such data
// takes. Version 1 images from before cut such numbers: a cache of that
// version is compiled again, user and administrator data are still read.
constexpr uint16_t kFormatVersion = 2;
constexpr uint16_t kFormatVersionFloat32 = 1;
constexpr uint32_t kHeaderSize = 64;
constexpr uint32_t kRecordSize = 12;
constexpr uint16_t kNone = 0xFFFF;
constexpr uint32_t kMaxRecords = 0xFFFF; // an index of 0xFFFF means none
// The mark of an image that carries its checksum (see SModelImageHeader).
constexpr uint32_t kChecksumMark = 0x4B435243; // "CRCK"

// Node kinds.
constexpr uint16_t kNodeElement = 0;
constexpr uint16_t kNodeElementWithAttributes = 1;
constexpr uint16_t kNodeCustomElement = 3;
constexpr uint16_t kNodeCustomElementWithAttributes = 4;
constexpr uint16_t kNodeText = 5;

// Attribute record types.
constexpr uint16_t kAttrCount = 0;
constexpr uint16_t kValueInteger = 1;
constexpr uint16_t kValueFloat = 2;
constexpr uint16_t kValueString = 3; // also the name record of a custom-named element
constexpr uint16_t kValueBinary = 4;
constexpr uint16_t kValueDouble = 7;
constexpr uint16_t kAttrCustom = 6;
constexpr uint16_t kAttrInteger = 11;
constexpr uint16_t kAttrFloat = 12;
constexpr uint16_t kAttrText = 13;
constexpr uint16_t kAttrDouble = 14;
constexpr uint16_t kAttrKeyword = 15;

// String kinds.
constexpr uint32_t kStringText = 1;
constexpr uint32_t kStringBinary = 2;
} // namespace ModelImageFormat

#pragma pack(push, 1)

struct SModelImageHeader {
    uint32_t magic;
    uint16_t rootKind;
    uint16_t formatVersion;
    uint32_t version;
    uint32_t totalSize;
    uint32_t nodeTableOffset;
    uint16_t nodeCount;
    uint32_t attrTableOffset;
    uint16_t attrCount;
    uint32_t stringTableOffset;
    uint32_t stringCount;
    uint32_t dataOffset;
    uint32_t dataSize;
    uint32_t customVersion;
    uint16_t printerCategory;
    uint16_t reserved0;
    // CRC-32 of the header's first 52 bytes and then of the four sections, in
    // their order; taken only when checksumMark is kChecksumMark. Every image
    // written carries it; an image without it (written before) is still read
    // as user or administrator data, never as a cache.
    uint32_t checksum;
    uint32_t checksumMark;
    uint8_t reserved[4];
};

struct SModelImageNode {
    uint16_t kind;
    uint16_t id;
    uint16_t parent;
    uint16_t firstChild;
    uint16_t childCount;
    uint16_t attrList;
};

// Bytes 4-11 by type: {u32, u32} for counts, strings, magnitudes and keywords
// (second word: string index or sign); a float's bits in the first word; a
// double's bits in both, the low half in the first.
struct SModelImageAttr {
    uint16_t type;
    uint16_t second;
    uint32_t first32;
    uint32_t second32;
};

struct SModelImageString {
    uint32_t offset;
    uint16_t length;
    uint16_t slotSize;
    uint32_t kind;
};

#pragma pack(pop)

// A double's record words: its bits, the low half in the first.
inline double RecordDouble(const SModelImageAttr& record)
{
    return std::bit_cast<double>(uint64_t{record.second32} << 32 | record.first32);
}

inline void PutRecordDouble(double value, SModelImageAttr* record)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    record->first32 = static_cast<uint32_t>(bits);
    record->second32 = static_cast<uint32_t>(bits >> 32);
}

static_assert(sizeof(SModelImageHeader) == 64);
static_assert(offsetof(SModelImageHeader, rootKind) == 4);
static_assert(offsetof(SModelImageHeader, formatVersion) == 6);
static_assert(offsetof(SModelImageHeader, version) == 8);
static_assert(offsetof(SModelImageHeader, totalSize) == 12);
static_assert(offsetof(SModelImageHeader, nodeTableOffset) == 16);
static_assert(offsetof(SModelImageHeader, nodeCount) == 20);
static_assert(offsetof(SModelImageHeader, attrTableOffset) == 22);
static_assert(offsetof(SModelImageHeader, attrCount) == 26);
static_assert(offsetof(SModelImageHeader, stringTableOffset) == 28);
static_assert(offsetof(SModelImageHeader, stringCount) == 32);
static_assert(offsetof(SModelImageHeader, dataOffset) == 36);
static_assert(offsetof(SModelImageHeader, dataSize) == 40);
static_assert(offsetof(SModelImageHeader, customVersion) == 44);
static_assert(offsetof(SModelImageHeader, printerCategory) == 48);
static_assert(offsetof(SModelImageHeader, reserved0) == 50);
static_assert(offsetof(SModelImageHeader, checksum) == 52);
static_assert(offsetof(SModelImageHeader, checksumMark) == 56);
static_assert(offsetof(SModelImageHeader, reserved) == 60);
static_assert(sizeof(SModelImageNode) == 12);
static_assert(sizeof(SModelImageAttr) == 12);
static_assert(offsetof(SModelImageAttr, first32) == 4);
static_assert(offsetof(SModelImageAttr, second32) == 8);
static_assert(sizeof(SModelImageString) == 12);
static_assert(offsetof(SModelImageString, length) == 4);
static_assert(offsetof(SModelImageString, slotSize) == 6);
static_assert(offsetof(SModelImageString, kind) == 8);

} // namespace UICore
