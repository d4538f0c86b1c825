/*
 * Takes ownership of a profile's bytes, reads the big-endian tag table once at construction, and
 * answers queries from the resulting list. A damaged profile can still be opened and searched;
 * IsValid is the separate, strict verdict.
 */
#include "platform/IccProfileReader.h"

#include <algorithm>
#include <utility>

namespace zq {

namespace {

constexpr std::size_t kSizeOffset = 0;
constexpr std::size_t kSignatureOffset = 36;
constexpr std::size_t kTagCountOffset = IccProfileReader::kHeaderSize;
constexpr std::size_t kTagTableOffset = kTagCountOffset + 4;

} // namespace

std::optional<IccProfileReader> IccProfileReader::Parse(std::vector<std::uint8_t> bytes)
{
    // At least 132 bytes are needed: a 128-byte header and the 4-byte count. The constructor's
    // first read and its subtraction rely on this.
    if (bytes.size() < kTagTableOffset)
        return std::nullopt;
    return IccProfileReader(std::move(bytes));
}

IccProfileReader::IccProfileReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes))
{
    std::uint64_t count = ReadU32(kTagCountOffset);
    // With 160 bytes, (160 - 132) / 12 leaves room for 2 entries; a stated count of 5 then yields
    // two tags and an incomplete table.
    std::uint64_t entriesInFile = (bytes_.size() - kTagTableOffset) / kTagEntrySize;
    tableComplete_ = count <= entriesInFile;
    std::size_t readable = static_cast<std::size_t>(std::min(count, entriesInFile));
    tags_.reserve(readable);
    for (std::size_t i = 0; i < readable; ++i) {
        std::size_t entry = kTagTableOffset + i * kTagEntrySize;
        tags_.push_back({ReadU32(entry), ReadU32(entry + 4), ReadU32(entry + 8)});
    }
}

std::uint32_t IccProfileReader::ReadU32(std::size_t offset) const
{
    // There is no bounds check here, so callers must pass an offset with four bytes behind it.
    return (std::uint32_t{bytes_[offset]} << 24) | (std::uint32_t{bytes_[offset + 1]} << 16) |
           (std::uint32_t{bytes_[offset + 2]} << 8) | std::uint32_t{bytes_[offset + 3]};
}

// The sum is 64-bit: offset 0xFFFFFFFF plus size 2 would wrap to 1 in 32 bits and pass.
bool IccProfileReader::TagInFile(const Tag& tag) const { return std::uint64_t{tag.offset} + tag.size <= bytes_.size(); }

bool IccProfileReader::IsValid() const
{
    if (ReadU32(kSignatureOffset) != kSignature || ReadU32(kSizeOffset) != bytes_.size() || !tableComplete_)
        return false;
    return std::all_of(tags_.begin(), tags_.end(), [this](const Tag& tag) { return TagInFile(tag); });
}

const IccProfileReader::Tag* IccProfileReader::FindTag(std::uint32_t signature) const
{
    auto found = std::find_if(tags_.begin(), tags_.end(),
                              [signature](const Tag& tag) { return tag.signature == signature; });
    return found == tags_.end() ? nullptr : &*found;
}

bool IccProfileReader::IsShared(const Tag& tag) const
{
    return std::any_of(tags_.begin(), tags_.end(), [&tag](const Tag& other) {
        // Identity is by address, so pass the tag FindTag returned; a copy would match its own
        // entry.
        return &other != &tag && other.offset == tag.offset && other.size == tag.size;
    });
}

const std::uint8_t* IccProfileReader::TagData(const Tag& tag) const
{
    return TagInFile(tag) ? bytes_.data() + tag.offset : nullptr;
}

} // namespace zq
