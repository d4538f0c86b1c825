// zqspool properties on the sample printers of both lines: the main page with
// its preview pictures, and the poster dialog the page's button opens, before
// and after a click on one of its tiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// The edge of the sample sheet pictures, and the background of the picture
// with every overlay.
constexpr BYTE kSheetFrame[] = {90, 90, 90};
constexpr BYTE kOverlayBackground[] = {232, 240, 248};
constexpr BYTE kLeftOutTile[] = {128, 128, 128};

zq::PixelBuffer ReadPng(const fs::path& file)
{
    zq::PixelBuffer image;
    EXPECT_TRUE(zq::LoadPng(file, image)) << file;
    return image;
}

int CountOf(const zq::PixelBuffer& image, const BYTE (&rgb)[3])
{
    int count = 0;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        count += image.rgba[i] == rgb[0] && image.rgba[i + 1] == rgb[1] && image.rgba[i + 2] == rgb[2];
    return count;
}

int Differing(const zq::PixelBuffer& a, const zq::PixelBuffer& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        count += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return count;
}

class ZqspoolPreviewTest : public zq::test::SamplePrintersTest {
protected:
    std::string File(const std::string& name) const { return (dir.path() / name).string(); }
};

// The page layout list entry of the 2 x 2 poster, and a point of the poster
// picture (in its client coordinates) inside its first tile.
constexpr char kFourTilePoster[] = "1040=8";
constexpr char kFirstTile[] = "3105=30,18";

} // namespace

TEST_F(ZqspoolPreviewTest, TheMainPageOfBothLinesShowsItsPreviewPictures)
{
    for (const char* printer : {"Ink", "Page"}) {
        const std::string picture = File(std::string(printer) + "-main.png");
        const ProcessResult r = Zqspool({"properties", printer, "--screenshot", picture});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const zq::PixelBuffer image = ReadPng(picture);
        EXPECT_GT(CountOf(image, kSheetFrame), 2 * (22 + 30)) << printer << ": the sheets' frames are drawn";
        EXPECT_GT(CountOf(image, kOverlayBackground), 100) << printer << ": the overlay picture's background";
    }
}

TEST_F(ZqspoolPreviewTest, AClickOnAPosterTileLeavesItOutOfThePrintUntilTheSheetIsCancelled)
{
    const std::string before = File("poster.png"), after = File("poster-clicked.png");
    const ProcessResult opened = Zqspool(
        {"properties", "Ink", "--select", kFourTilePoster, "--click", "1702", "--screenshot", before});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const ProcessResult clicked = Zqspool({"properties", "Ink", "--select", kFourTilePoster, "--click", "1702",
                                           "--click-at", kFirstTile, "--screenshot", after});
    ASSERT_EQ(clicked.exitCode, 0) << clicked.err;
    EXPECT_NE(clicked.out.find("stored: nothing"), std::string::npos) << clicked.out;
    const zq::PixelBuffer first = ReadPng(before), second = ReadPng(after);
    EXPECT_GT(Differing(first, second), 50) << "the tile is repainted";
    EXPECT_GT(CountOf(second, kLeftOutTile), CountOf(first, kLeftOutTile) + 50) << "grey: left out";
}

TEST_F(ZqspoolPreviewTest, AClickOutsideThePosterPictureIsBadInputWithNoPicture)
{
    const std::string picture = File("poster-outside.png");
    const ProcessResult r = Zqspool({"properties", "Ink", "--select", kFourTilePoster, "--click", "1702", "--click-at",
                                     "3105=5000,5", "--screenshot", picture});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(picture));
}

// A screenshot is written as any output a user names: a link at its name is
// replaced by the picture, never written through, and a link planted at a
// temporary name beside it is never opened.
TEST_F(ZqspoolPreviewTest, AScreenshotReplacesALinkAtItsNameAndOpensNoPlantedName)
{
    const std::string victim = File("victim.txt");
    zq::test::WriteFileBytes(victim, "not yours");
    const std::string picture = File("main.png");
    fs::create_symlink(victim, picture);
    for (const char* suffix : {".partial", ".tmp", ".new"})
        fs::create_symlink(victim, picture + suffix);
    const ProcessResult r = Zqspool({"properties", "Ink", "--screenshot", picture});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zq::test::ReadFileBytes(victim), "not yours");
    EXPECT_FALSE(fs::is_symlink(picture));
    EXPECT_GT(ReadPng(picture).width, 0);
}
