// Profile-file reads: the path manager reads dozens of keys of the driver INI
// file per operation, so a read of a cached file must not parse it again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kSections = 40;
constexpr int kKeysPerSection = 50;

// A fresh machine with a driver INI file of 40 sections of 50 keys.
struct DriverIni {
    zq::test::ScopedSystemRoot root;
    DriverIni()
    {
        std::string text;
        for (int s = 0; s < kSections; ++s) {
            text += "[Section" + std::to_string(s) + "]\r\n";
            for (int k = 0; k < kKeysPerSection; ++k)
                text += "Key" + std::to_string(k) + "=C:\\ProgramData\\ORVIX\\value" + std::to_string(k) + "\r\n";
        }
        zq::test::WriteFileBytes(zq::MapWindowsPath(u"C:\\Windows") / "ZQBENCH.INI", text);
    }
};

void BM_ReadOneKeyOfACachedFile(benchmark::State& state)
{
    DriverIni ini;
    WCHAR value[260];
    for (auto _ : state) {
        DWORD n = GetPrivateProfileStringW(u"Section39", u"Key49", u"", value, 260, u"ZQBENCH.INI");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadOneKeyOfACachedFile);

void BM_ReadAfterEachRewrite(benchmark::State& state)
{
    DriverIni ini;
    WCHAR value[260];
    int i = 0;
    for (auto _ : state) {
        std::u16string v = u"v" + std::u16string(1, static_cast<char16_t>(u'a' + (i++ % 26)));
        WritePrivateProfileStringW(u"Section0", u"Key0", v.c_str(), u"ZQBENCH.INI");
        DWORD n = GetPrivateProfileStringW(u"Section39", u"Key49", u"", value, 260, u"ZQBENCH.INI");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadAfterEachRewrite);

} // namespace
