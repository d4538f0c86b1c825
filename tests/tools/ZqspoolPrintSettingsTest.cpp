// zqspool properties on the sample printers of both lines
// (scripts/add-sample-printer.sh) with the print-setting combos on the main
// page: the page is written with the combos filled, a layout chosen in the
// page-layout combo is stored at OK, and a greyed entry of the colour menu
// stores nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

ProcessResult Zqspool(const std::vector<std::string>& args) { return zq::test::RunProgram(ZQSPOOL_PATH, args); }

// The number of distinct colours of the picture; 0 when it cannot be read.
std::size_t Colours(const fs::path& file)
{
    const std::string bytes = zq::test::ReadFileBytes(file);
    zq::PixelBuffer image;
    if (!zq::DecodePng(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image))
        return 0;
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        colours.insert(static_cast<std::uint32_t>(image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2]));
    return colours.size();
}

class ZqspoolPrintSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallBothSamplePrinters(); }

    // The user's printing preferences of the printer, as the spooler keeps
    // them; empty when there are none.
    static std::vector<BYTE> Preferences(const std::string& printer)
    {
        std::u16string name(printer.begin(), printer.end());
        HANDLE handle = nullptr;
        if (!OpenPrinterW(name.data(), &handle, nullptr))
            return {};
        DWORD needed = 0;
        GetPrinterW(handle, 9, nullptr, 0, &needed);
        std::vector<BYTE> record(needed);
        std::vector<BYTE> devMode;
        if (needed != 0 && GetPrinterW(handle, 9, record.data(), needed, &needed)) {
            const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_9W*>(record.data())->pDevMode;
            if (stored) {
                const auto* bytes = reinterpret_cast<const BYTE*>(stored);
                devMode.assign(bytes, bytes + stored->dmSize + stored->dmDriverExtra);
            }
        }
        ClosePrinter(handle);
        return devMode;
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
    zq::test::ScopedTempDir dir;
};

} // namespace

TEST_F(ZqspoolPrintSettingsTest, TheMainPageIsWrittenWithTheCombosFilled)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const fs::path file = dir.path() / (printer + "-main.png");
        const ProcessResult shown = Zqspool({"properties", printer, "--page", "1", "--screenshot", file.string()});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_GT(Colours(file), 2u) << "the page is not blank";
    }
}

TEST_F(ZqspoolPrintSettingsTest, APageLayoutChosenInTheComboIsStoredAtOk)
{
    const ProcessResult stored = Zqspool({"properties", "Ink", "--select", "1040=1", "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.out.find("stored: nothing"), std::string::npos) << stored.out;
}

TEST_F(ZqspoolPrintSettingsTest, AGreyedColourEntryFailsAndLeavesThePreferencesAsTheyWere)
{
    const ProcessResult stored = Zqspool({"properties", "Ink", "--select", "1040=1", "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    const std::vector<BYTE> before = Preferences("Ink");
    ASSERT_FALSE(before.empty()) << "the first run stored the printing preferences";

    // Envelopes (media entry 3) grey the automatic colour mode (entry 2).
    const fs::path shot = dir.path() / "greyed.png";
    const ProcessResult greyed = Zqspool(
        {"properties", "Ink", "--select", "1001=3", "--menu", "1041=2", "--screenshot", shot.string(), "--ok"});
    EXPECT_EQ(greyed.exitCode, 1);
    EXPECT_EQ(greyed.err.rfind("zqspool: properties: ", 0), 0u) << greyed.err;
    EXPECT_NE(greyed.err.find("greyed"), std::string::npos) << greyed.err;
    EXPECT_EQ(greyed.err.find('\n'), greyed.err.size() - 1) << greyed.err;
    EXPECT_FALSE(fs::exists(shot)) << "a failed script writes no picture";
    EXPECT_EQ(Preferences("Ink"), before) << "nothing was stored";
}

TEST_F(ZqspoolPrintSettingsTest, ACustomSizeEnteredFromTheMainPageIsStoredAtOk)
{
    // The main page's "Custom..." button opens the user paper size dialog; its
    // OK sets the typed size (saved under a name first, or not), and the
    // paper size combo keeps it when the sheet's OK stores the preferences.
    struct Case {
        const char* name;
        std::vector<std::string> save;
        short paper;
    };
    const Case cases[] = {
        {"typed only", {}, DMPAPER_USER},
        {"saved as a user size", {"--text", "2922=Typed", "--click", "2930"}, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"properties", "Ink",    "--page",     "1",      "--click",
                                         "2920",       "--text", "2923=150.0", "--text", "2925=200.0"};
        args.insert(args.end(), c.save.begin(), c.save.end());
        args.push_back("--ok");
        const ProcessResult stored = Zqspool(args);
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        EXPECT_NE(stored.out.find("result: ok\nstored: printing preferences\n"), std::string::npos) << stored.out;
        const std::vector<BYTE> devMode = Preferences("Ink");
        ASSERT_GE(devMode.size(), sizeof(DEVMODEW));
        const auto* dm = reinterpret_cast<const DEVMODEW*>(devMode.data());
        EXPECT_EQ(dm->dmPaperSize, c.paper);
        EXPECT_EQ(dm->dmPaperWidth, 1500);
        EXPECT_EQ(dm->dmPaperLength, 2000);
    }
}
