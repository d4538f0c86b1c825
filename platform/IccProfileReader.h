// A reader of a colour profile's header and tag table over the bytes of the
// file. Every offset and size the file states is checked against its length
// before it is used: a profile comes from outside, and a tag that points past
// the end gives nothing rather than a read beyond the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zq {

class IccProfileReader {
public:
    static constexpr std::size_t kHeaderSize = 128;
    static constexpr std::size_t kTagEntrySize = 12;
    static constexpr std::uint32_t kSignature = 0x61637370; // 'acsp'

    struct Tag {
        std::uint32_t signature;
        std::uint32_t offset;
        std::uint32_t size;
    };

    // Null when the bytes cannot hold a header and a tag count.
    static std::optional<IccProfileReader> Parse(std::vector<std::uint8_t> bytes);

    // The header's signature, its stated size matches the file, the whole tag
    // table lies in the file and so does the data of every tag.
    bool IsValid() const;

    // The first tag of that signature whose table entry lies in the file.
    const Tag* FindTag(std::uint32_t signature) const;

    // Whether another tag shares the data of this one.
    bool IsShared(const Tag& tag) const;

    // The tag's data, or null when it does not lie wholly in the file.
    const std::uint8_t* TagData(const Tag& tag) const;

private:
    explicit IccProfileReader(std::vector<std::uint8_t> bytes);

    std::uint32_t ReadU32(std::size_t offset) const;
    bool TagInFile(const Tag& tag) const;

    std::vector<std::uint8_t> bytes_;
    std::vector<Tag> tags_;
    bool tableComplete_ = false;
};

} // namespace zq
