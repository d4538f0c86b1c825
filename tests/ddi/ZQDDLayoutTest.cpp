// The ZQDD exports read the caller's record at the places of the build's
// pointer size: the layout word, the ANSI name of the older layout and the
// UTF-16 name of the newer one. The places and boundary words are written
// out per build here, not taken from the record type the module uses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "platform/Bitness.h"
#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "standins/StandinFiles.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
namespace files = zq::standin::zqdd;

// ForBuild takes the 32-bit value first and the 64-bit one second. The layout word and the ANSI
// name lie 8 bytes further on in the 64-bit record, the UTF-16 name 16.
constexpr std::size_t kLayoutWordAt = zq::ForBuild<std::size_t>(122, 130);
constexpr std::size_t kAnsiNameAt = zq::ForBuild<std::size_t>(638, 646);
constexpr std::size_t kWideNameAt = zq::ForBuild<std::size_t>(1972, 1988);
// The two words are neighbours, 3011 and 3012 or 3031 and 3032, so an off-by-one in the comparison
// shows.
constexpr WORD kLastOlderWord = zq::ForBuild<WORD>(3011, 3031);
constexpr WORD kFirstNewerWord = zq::ForBuild<WORD>(3012, 3032);

class ZQDDLayoutTest : public ::testing::Test {
protected:
    // The driver must be ready first, because the module is copied into its folder and named in
    // its ini file. Only the key of the running build is written.
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqdd.so", DriverInstallation::DriverFolder() / "libZQDDT.so",
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(WritePrivateProfileStringW(u"ExportAPI", zq::ForBuild(u"ZQDIModule32", u"ZQDIModule64"),
                                               u"ZQDDT.DLL", DriverInstallation::IniPath().c_str()));
        fs::create_directories(zq::SystemRoot() / files::kFolder);
        // Sets the answer of ZQDD_Open to 21, so that a 21 in the test shows the call got as far
        // as the module.
        std::ofstream(zq::standin::DataFile(files::kFolder, files::kResults)) << "ZQDD_Open 21\n";
    }

    // Everything not asked for stays zero, so a name left out reads as an empty string. Both names
    // are copied with their terminators.
    static std::vector<BYTE> Record(WORD word, bool ansiName, bool wideName)
    {
        std::vector<BYTE> record(4096, 0);
        std::memcpy(record.data() + kLayoutWordAt, &word, sizeof word);
        const std::u16string printer = kInkPrinterName;
        if (ansiName) {
            const std::string ansi = WideToUtf8(printer);
            std::memcpy(record.data() + kAnsiNameAt, ansi.c_str(), ansi.size() + 1);
        }
        if (wideName)
            std::memcpy(record.data() + kWideNameAt, printer.c_str(), (printer.size() + 1) * sizeof(char16_t));
        return record;
    }

    // Declared before driver_, so it is constructed first and destroyed last, and the root is in
    // place for the driver's whole life.
    ScopedSystemRoot root_;
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(ZQDDLayoutTest, TheBoundaryWordsOfTheBuildChooseTheName)
{
    struct Case {
        WORD word;
        bool ansiName;
        bool wideName;
        int32_t answer;
    };
    // Each word is tried with only the name its layout reads and then with only the other one,
    // which must fail to find a module. This proves which name was read, not just that one was
    // found.
    const Case cases[] = {
        {kLastOlderWord, true, false, 21},
        {kLastOlderWord, false, true, ZQDD_NO_MODULE_OPEN},
        {kFirstNewerWord, false, true, 21},
        {kFirstNewerWord, true, false, ZQDD_NO_MODULE_OPEN},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> record = Record(c.word, c.ansiName, c.wideName);
        EXPECT_EQ(ZQDD_Open(record.data()), c.answer) << "word " << c.word << (c.ansiName ? ", ANSI" : ", UTF-16");
    }
}

} // namespace
} // namespace zq::test
