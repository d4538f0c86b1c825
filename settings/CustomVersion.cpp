/*
 * Extracts a version number from the first bytes of a configuration file without loading the whole
 * of it. The format argument picks between a binary header field and a text scan for a quoted
 * attribute. Both read from where the file stands, since nothing here seeks, and a short read
 * fails.
 */
#include "settings/CustomVersion.h"

#include <cstdint>

#include "services/CommonHelpers.h"
#include "services/File.h"
#include "settings/ModelImageFormat.h"

namespace UICore {

namespace {

constexpr DWORD kXmlProbeSize = 256;
constexpr char kPattern[] = "ctmver=\"";
constexpr std::size_t kPatternLength = sizeof(kPattern) - 1;
constexpr std::size_t kMaxVersionCharacters = 15;

int ReadImageVersion(IFile* file, DWORD* version)
{
    SModelImageHeader header{};
    if (file->Read(&header, ModelImageFormat::kHeaderSize) < ModelImageFormat::kHeaderSize)
        return 0;
    *version = header.customVersion;
    return 1;
}

// Position just after the pattern, or 0 when it is not there.
std::size_t FindPattern(const char* bytes, std::size_t size)
{
    std::size_t matched = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == kPattern[matched]) {
            if (++matched == kPatternLength)
                return i + 1;
        } else {
            // A plain restart is enough because 'c' occurs only once in the pattern: after a
            // mismatch only the current byte can begin a new match, as in "cctmver".
            matched = bytes[i] == kPattern[0] ? 1 : 0;
        }
    }
    return 0;
}

int ReadXmlVersion(IFile* file, DWORD* version)
{
    char bytes[kXmlProbeSize];
    if (file->Read(bytes, kXmlProbeSize) < kXmlProbeSize)
        return 0;
    std::size_t start = FindPattern(bytes, kXmlProbeSize);
    if (start == 0) {
        *version = 0;
        return 1;
    }
    WCHAR text[kMaxVersionCharacters + 1] = {};
    std::size_t n = 0;
    // At most 15 characters may precede the closing quote. A quote at n = 15 is still accepted;
    // another character there ends the loop and gives 0.
    for (std::size_t i = start; i < kXmlProbeSize && n <= kMaxVersionCharacters; ++i, ++n) {
        if (bytes[i] == '"') {
            int value = 0;
            ParseIntegerW(&value, text, static_cast<int>(n + 1));
            *version = static_cast<DWORD>(value);
            return 1;
        }
        if (n == kMaxVersionCharacters)
            break;
        text[n] = static_cast<unsigned char>(bytes[i]);
    }
    return 0;
}

} // namespace

int ReadCustomVersion(IFile* file, DWORD format, DWORD* version)
{
    if (file == nullptr || version == nullptr)
        return 0;
    return format == kCustomVersionFormatImage ? ReadImageVersion(file, version) : ReadXmlVersion(file, version);
}

} // namespace UICore
