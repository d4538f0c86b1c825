// zqspool dialog and zqspool screenshots open a dialog on the user's stored
// printing preferences, as the document sheet opens it: after the user kept
// a poster on the sheet, the poster dialog names that poster and shows its
// tiles instead of the printer's defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

// Main's list of pages per sheet and posters, its "Poster 2 x 2" entry on
// both sample printers, and the poster dialog with its poster's name.
constexpr char kLayoutList[] = "1040";
constexpr char kPoster2x2Entry[] = "8";
constexpr char kPosterDialog[] = "301";
constexpr char kPosterName[] = "3107";

class ZqspoolStoredSettingsDialogTest : public zq::test::SamplePrintersTest {
protected:
    void StorePoster(const std::string& printer)
    {
        const ProcessResult kept = Zqspool({"properties", printer, "--select",
                                            std::string(kLayoutList) + "=" + kPoster2x2Entry, "--show-text",
                                            kLayoutList, "--ok"});
        ASSERT_EQ(kept.exitCode, 0) << kept.err;
        ASSERT_NE(kept.out.find("text 1040: Poster 2 x 2\n"), std::string::npos) << kept.out;
        ASSERT_NE(kept.out.find("stored: printing preferences\n"), std::string::npos) << kept.out;
    }
};

} // namespace

TEST_F(ZqspoolStoredSettingsDialogTest, TheDialogCommandShowsTheStoredPoster)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        StorePoster(printer);
        const ProcessResult shown = Zqspool({"dialog", printer, kPosterDialog, "--show-text", kPosterName});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find("text 3107: Poster 2 x 2\n"), std::string::npos) << shown.out;
    }
}

TEST_F(ZqspoolStoredSettingsDialogTest, ScreenshotsDrawThePosterDialogOnTheStoredPoster)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const fs::path before = dir.path() / (std::string(printer) + "-before");
        const fs::path after = dir.path() / (std::string(printer) + "-after");
        const ProcessResult first = Zqspool({"screenshots", printer, before.string()});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        StorePoster(printer);
        const ProcessResult second = Zqspool({"screenshots", printer, after.string()});
        ASSERT_EQ(second.exitCode, 0) << second.err;
        const std::string file = std::string("dialog-") + kPosterDialog + ".png";
        // The dialog on the stored poster is the one `zqspool dialog` draws
        // on it, and not the one of the printer's defaults.
        const fs::path alone = dir.path() / (std::string(printer) + "-alone.png");
        const ProcessResult drawn = Zqspool({"dialog", printer, kPosterDialog, "--screenshot", alone.string()});
        ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
        EXPECT_TRUE(zq::test::SameFiles(after / file, alone));
        EXPECT_TRUE(
            zq::test::DifferentBytes(zq::test::ReadFileBytes(after / file), zq::test::ReadFileBytes(before / file)))
            << "the dialog on the stored poster is not the one of the defaults";
    }
}
