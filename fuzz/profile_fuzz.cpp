// Feeds arbitrary bytes to the profile-file reader and writer as the content
// of an INI file (any encoding): lookups with small buffers must stay inside
// them and a write must leave a file that reads back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Ini.h"
#include "platform/SystemRoot.h"

namespace {

char g_root[] = "/tmp/zq-profile-fuzz.XXXXXX";

void RemoveRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

std::filesystem::path IniFile()
{
    static std::filesystem::path file = [] {
        if (!mkdtemp(g_root))
            abort();
        atexit(RemoveRoot);
        setenv("ZQ_SYSTEM_ROOT", g_root, 1);
        return zq::MapWindowsPath(u"C:\\Windows") / "fuzz.ini";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::filesystem::path file = IniFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    WCHAR small[3];
    WCHAR large[512];
    for (DWORD capacity : {0u, 1u, 2u, 3u}) {
        GetPrivateProfileSectionNamesW(small, capacity, u"fuzz.ini");
        GetPrivateProfileStringW(u"S", nullptr, u"", small, capacity, u"fuzz.ini");
        GetPrivateProfileStringW(u"S", u"K", u"default", small, capacity, u"fuzz.ini");
        GetPrivateProfileSectionW(u"S", small, capacity, u"fuzz.ini");
    }
    GetPrivateProfileSectionNamesW(large, 512, u"fuzz.ini");
    GetPrivateProfileIntW(u"S", u"K", 7, u"fuzz.ini");
    if (WritePrivateProfileStringW(u"S", u"K", u"written", u"fuzz.ini")) {
        GetPrivateProfileStringW(u"S", u"K", u"", large, 512, u"fuzz.ini");
        if (std::u16string(large) != u"written")
            abort();
    }
    WritePrivateProfileStringW(u"S", nullptr, nullptr, u"fuzz.ini");
    return 0;
}
