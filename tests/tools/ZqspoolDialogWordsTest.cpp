// The words of the sample printers' dialogs name what they show: the paper
// source information labels the media and size it shows, not values alone;
// the resolution slider and the Ink Options page name resolutions where they
// show resolutions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::Zqspool;

class ZqspoolDialogWordsTest : public zq::test::SamplePrintersTest {};

} // namespace

TEST_F(ZqspoolDialogWordsTest, EachControlNamesWhatItShows)
{
    struct Row {
        const char* printer;
        std::vector<std::string> command;
        const char* shown;
        const char* why;
    };
    const Row rows[] = {
        {"Ink",
         {"dialog", "Ink", "7830", "--show-text", "38004", "--show-text", "38002"},
         "text 38004: Media\ntext 38002: : Plain Paper\n",
         "the paper source information labels its media"},
        {"Ink",
         {"dialog", "Ink", "7830", "--show-text", "38005", "--show-text", "38003"},
         "text 38005: Size\ntext 38003: : Letter\n",
         "the paper source information labels its size"},
        // The resolution slider's levels are resolutions: quality names there
        // ("Normal") contradicted the quality chosen ("Fine") at the same level.
        {"Ink",
         {"dialog", "Ink", "8430", "--show-text", "8436", "--show-text", "8437"},
         "text 8436: 300\ntext 8437: 600\n",
         "the resolution slider names its levels by resolution"},
        // The Ink Options page names the resolution the quality prints at, not
        // a quality name of another quality ("Photo" while the quality is Fine).
        {"Ink",
         {"properties", "Ink", "--page", "4", "--show-text", "1506", "--show-text", "1531"},
         "text 1506: Fine\ntext 1531: 600 x 600 dpi\n",
         "the ink options' resolution of the default quality"},
        {"Ink",
         {"properties", "Ink", "--page", "4", "--select", "1506=0", "--show-text", "1506", "--show-text", "1531"},
         "text 1506: Draft\ntext 1531: 300 x 300 dpi\n",
         "the ink options' resolution follows the quality"},
        // The device sheet's sort unit entries each say something else: the
        // unit installed with shift sorting was "Sort Unit Not Installed"
        // beside "No Sort Unit".
        {"Page",
         {"properties", "Page", "--device", "--select", "2005=1", "--show-text", "2005"},
         "text 2005: Sort Unit Installed, Shift Sort\n",
         "the page line's sort unit with shift sorting"},
        // With the job user's name sent, its list says where the name is kept,
        // not "Off".
        {"Page",
         {"properties", "Page", "--device", "--click", "2006", "--show-text", "2008", "--show-text", "2007"},
         "text 2008: User name:\ntext 2007: Kept for the Printer\n",
         "the job user's name, switched on"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.printer) + ": " + row.why);
        const ProcessResult r = Zqspool(row.command);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(row.shown), std::string::npos) << r.out;
    }
}

// The page-layout combo's picture follows its entry: each of its seven
// entries (one page, two and four pages per sheet, the four posters), normal
// and greyed, has a picture of its own in the image module, and each picture
// keeps a clear margin so that it stays off the combo's border.
TEST(SampleLayoutPicturesTest, EachEntryHasItsOwnPictureInsideAClearMargin)
{
    const std::filesystem::path folder = std::filesystem::path(ZQ_ROOT) / "standins" / "uiresources";
    std::ifstream in(folder / "zquicres.zqrc");
    ASSERT_TRUE(in) << folder;
    std::map<unsigned, std::string> files;
    const std::regex line("^icon (576(?:1[7-9]|2[0-9]|30)) \"([^\"]+)\"$");
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            files[static_cast<unsigned>(std::stoul(match[1].str()))] = match[2].str();
    }
    ASSERT_EQ(files.size(), 14u);
    for (const unsigned first : {57617u, 57624u}) {
        std::set<std::string> pictures;
        for (unsigned id = first; id < first + 7; ++id) {
            SCOPED_TRACE(files[id]);
            pictures.insert(zq::test::ReadFileBytes(folder / files[id]));
            zq::PixelBuffer image;
            ASSERT_TRUE(zq::LoadPng(folder / files[id], image));
            ASSERT_EQ(image.width, 40);
            ASSERT_EQ(image.height, 25);
            const auto clear = [&image](int x, int y) {
                return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] == 0;
            };
            int drawn = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const bool margin = x < 3 || y < 3 || y >= image.height - 3;
                    if (margin) {
                        EXPECT_TRUE(clear(x, y)) << x << "," << y;
                    }
                    drawn += !clear(x, y);
                }
            EXPECT_GT(drawn, 50);
        }
        EXPECT_EQ(pictures.size(), 7u) << "entries share a picture";
    }
}
