// Small colour profiles made by the tests: a header, a tag table and the tags'
// data, written into the colour folder of the test's system root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemRoot.h"

namespace zq::test {

inline constexpr std::uint32_t kTagLookupTableId = 0x4C555449; // 'LUTI'
inline constexpr std::uint32_t kTagDriverName = 0x6472766E;    // 'drvn'
inline constexpr std::uint32_t kTagMediaAdjust = 0x6D646561;   // 'mdea'

struct ProfileTag {
    std::uint32_t signature;
    std::vector<std::uint8_t> data;
};

inline void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A valid profile holding the tags in order, each tag's data after the table.
inline std::vector<std::uint8_t> BuildColorProfile(const std::vector<ProfileTag>& tags)
{
    constexpr std::size_t kHeader = 128;
    std::size_t table = kHeader + 4 + 12 * tags.size();
    std::vector<std::uint8_t> bytes(table);
    PutU32(bytes, 36, 0x61637370); // 'acsp'
    PutU32(bytes, kHeader, static_cast<std::uint32_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        std::size_t entry = kHeader + 4 + 12 * i;
        PutU32(bytes, entry, tags[i].signature);
        PutU32(bytes, entry + 4, static_cast<std::uint32_t>(bytes.size()));
        PutU32(bytes, entry + 8, static_cast<std::uint32_t>(tags[i].data.size()));
        bytes.insert(bytes.end(), tags[i].data.begin(), tags[i].data.end());
    }
    PutU32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// 'LUTI' data whose 16-bit id at offset 8 is the given one.
inline ProfileTag LookupTableIdTag(std::uint16_t id)
{
    std::vector<std::uint8_t> data(12);
    data[8] = static_cast<std::uint8_t>(id >> 8);
    data[9] = static_cast<std::uint8_t>(id);
    return {kTagLookupTableId, data};
}

// Writes the bytes as a file of the colour folder; its host path.
inline std::filesystem::path WriteColorProfile(std::u16string_view name, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::path folder = MapWindowsPath(kColorPath);
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / std::filesystem::path(std::u16string(name));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

} // namespace zq::test
