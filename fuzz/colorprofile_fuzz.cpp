// Feeds arbitrary bytes as a colour profile file: the header, the tag table and
// every tag read must stay inside the file, and a profile reported valid must
// give every tag's data whole.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ColorProfile.h"
#include "platform/FileApi.h"
#include "platform/SystemRoot.h"

namespace {

char g_root[] = "/tmp/zq-colorprofile-fuzz.XXXXXX";

void RemoveRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

std::filesystem::path ProfileFile()
{
    static std::filesystem::path file = [] {
        if (!mkdtemp(g_root))
            abort();
        atexit(RemoveRoot);
        setenv("ZQ_SYSTEM_ROOT", g_root, 1);
        std::filesystem::path folder = zq::MapWindowsPath(zq::kColorPath);
        std::filesystem::create_directories(folder);
        return folder / "fuzz.icm";
    }();
    return file;
}

constexpr TAGTYPE kTags[] = {0x4C555449, 0x6472766E, 0x6D646561, 0};

std::uint32_t ReadU32(const std::uint8_t* data)
{
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) | data[3];
}

void ReadTag(HPROFILE profile, TAGTYPE tag, BOOL valid)
{
    BOOL present = FALSE;
    if (!IsColorProfileTagPresent(profile, tag, &present))
        abort();
    DWORD size = 0;
    BOOL reference = FALSE;
    BOOL sized = GetColorProfileElement(profile, tag, 0, &size, nullptr, &reference);
    if (!present) {
        if (sized)
            abort();
        return;
    }
    if (valid && !sized)
        abort();
    if (!sized)
        return;
    std::vector<std::uint8_t> whole(size);
    DWORD copied = size;
    if (!GetColorProfileElement(profile, tag, 0, &copied, whole.data(), nullptr) || copied != size)
        abort();
    std::uint8_t id[2];
    DWORD idSize = sizeof(id);
    GetColorProfileElement(profile, tag, 8, &idSize, id, nullptr);
    if (idSize > sizeof(id))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::filesystem::path file = ProfileFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    PROFILE named{PROFILE_FILENAME, const_cast<char16_t*>(u"fuzz.icm"), 0};
    HPROFILE profile = OpenColorProfileW(&named, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!profile) {
        if (size >= 132)
            abort();
        return 0;
    }
    BOOL valid = FALSE;
    if (!IsColorProfileValid(profile, &valid))
        abort();
    if (valid && ReadU32(data) != size)
        abort();
    TAGTYPE tags[5] = {kTags[0], kTags[1], kTags[2], kTags[3], size >= 136 ? ReadU32(data + 132) : 0};
    for (TAGTYPE tag : tags)
        ReadTag(profile, tag, valid);
    if (!CloseColorProfile(profile))
        abort();
    return 0;
}
