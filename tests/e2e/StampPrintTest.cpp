// A stamp chosen in the printing preferences is on the page the server
// receives, where the driver's own stamp bitmap puts it: on both sample
// printers, for text stamps and the ink printer's built-in and picture stamps, the
// printed page differs from the same page printed without the stamp exactly
// where `zqspool stamp-bitmap` draws the stamp on a page of that size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
// The box of the pixels that are not white, right and bottom exclusive.
struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool Holds(int x, int y, int margin) const
    {
        return x >= left - margin && x < right + margin && y >= top - margin && y < bottom + margin;
    }
};

// The 24-bit BMP file stamp-bitmap writes, as rows of red, green, blue from
// the top; false for another file.
bool ReadBmp24(const std::string& file, int& width, int& height, std::vector<unsigned char>& rgb)
{
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
        return false;
    const auto at = [&file](std::size_t offset, auto value) {
        std::memcpy(&value, file.data() + offset, sizeof(value));
        return value;
    };
    const std::uint32_t bits = at(10, std::uint32_t{});
    width = at(18, std::int32_t{});
    const std::int32_t stored = at(22, std::int32_t{});
    if (at(28, std::uint16_t{}) != 24 || width <= 0 || stored == 0)
        return false;
    height = std::abs(stored);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (file.size() < bits + stride * height)
        return false;
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = stored > 0 ? height - 1 - y : y;
        const auto* from = reinterpret_cast<const unsigned char*>(file.data()) + bits + row * stride;
        for (int x = 0; x < width; ++x) {
            unsigned char* to = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            to[0] = from[x * 3 + 2];
            to[1] = from[x * 3 + 1];
            to[2] = from[x * 3];
        }
    }
    return true;
}

// A stamp chosen on the stamp page: its kind and the sheet's actions.
struct StampChoice {
    std::string kind;
    std::vector<std::string> choice;
};

class StampPrintTest : public SamplePrintersOnServerTest {
protected:
    void ExpectStampsWhereTheBitmapPutsThem(const std::string& printer, const std::vector<StampChoice>& kinds);

    // Stores the printer's draft quality (300 dpi) in its printing
    // preferences, where the stamps are chosen afterwards: where a stamp
    // lands does not depend on the resolution, and a page of a quarter of
    // the dots is printed, drawn and compared in a quarter of the time.
    static void StoreDraftQuality(const std::string& printer)
    {
        // The quality list of the main page: Draft is the ink printer's
        // first entry and the page printer's second (after Custom).
        const std::string draft = printer == "Ink" ? "1002=0" : "1002=1";
        const auto stored = Spool({"properties", printer, "--page", "1", "--select", draft, "--ok"});
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        ASSERT_NE(stored.out.find("stored: printing preferences"), std::string::npos) << stored.out;
    }

    // Prints the text file and keeps the first page the server received as
    // `name`; false when no page arrived.
    bool PrintFirstPage(const std::string& printer, const fs::path& name)
    {
        for (const auto& entry : fs::directory_iterator(server.store()))
            if (entry.is_directory())
                fs::remove_all(entry.path());
        const auto printed = Spool({"print", printer, text_});
        EXPECT_EQ(printed.exitCode, 0) << printed.err;
        for (const auto& entry : fs::directory_iterator(server.store())) {
            if (entry.is_directory() && fs::exists(entry.path() / "page-001.png")) {
                fs::copy_file(entry.path() / "page-001.png", name, fs::copy_options::overwrite_existing);
                return true;
            }
        }
        return false;
    }

    // The stamp of the printer's stored preferences as the driver's stamp
    // bitmap draws it on a page of width x height (the slot that holds a
    // stamp); false when neither slot draws one.
    bool StampBitmap(const std::string& printer, int width, int height, int& bmpWidth, int& bmpHeight,
                     std::vector<unsigned char>& rgb)
    {
        const std::string record = (files_.path() / "document.dev").string();
        const auto document = Spool({"devmode", "document", printer, "--out", record});
        EXPECT_EQ(document.exitCode, 0) << document.err;
        for (const char* slot : {"0", "1"}) {
            const std::string bitmap = (files_.path() / "stamp.bmp").string();
            fs::remove(bitmap);
            const auto drawn = Spool({"stamp-bitmap", printer, "--devmode", record, "--slot", slot, "--out", bitmap,
                                      "--size", std::to_string(width) + "x" + std::to_string(height)});
            EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
            // A slot without a stamp draws a white page.
            if (fs::exists(bitmap) && ReadBmp24(ReadFileBytes(bitmap), bmpWidth, bmpHeight, rgb) &&
                std::any_of(rgb.begin(), rgb.end(), [](unsigned char v) { return v != 255; }))
                return true;
        }
        return false;
    }
};

// Each kind of stamp the printer's sheet offers (a choice on its stamp page,
// 2) prints on the page where the driver's stamp bitmap draws it, and no two
// kinds print the same page.
void StampPrintTest::ExpectStampsWhereTheBitmapPutsThem(const std::string& printer,
                                                        const std::vector<StampChoice>& kinds)
{
    ASSERT_NO_FATAL_FAILURE(StoreDraftQuality(printer));
    // The page without a stamp: the printer's defaults have none.
    ASSERT_EQ(Spool({"properties", printer, "--page", "2", "--select", "1101=0", "--ok"}).exitCode, 0);
    const fs::path plainFile = files_.path() / "plain.png";
    ASSERT_TRUE(PrintFirstPage(printer, plainFile)) << "no page arrived";
    PixelBuffer plain;
    ASSERT_TRUE(LoadPng(plainFile, plain));
    // A hash of each stamped page by its kind.
    std::vector<std::pair<std::string, std::size_t>> printedKinds;
    for (const StampChoice& c : kinds) {
        SCOPED_TRACE(printer + ", " + c.kind + " stamp");
        std::vector<std::string> args{"properties", printer, "--page", "2"};
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        args.push_back("--ok");
        const auto stored = Spool(args);
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        ASSERT_NE(stored.out.find("stored: printing preferences"), std::string::npos) << stored.out;
        const fs::path stampedFile = files_.path() / "stamped.png";
        ASSERT_TRUE(PrintFirstPage(printer, stampedFile)) << "no page arrived";

        PixelBuffer stamped;
        ASSERT_TRUE(LoadPng(stampedFile, stamped));
        ASSERT_EQ(plain.width, stamped.width);
        ASSERT_EQ(plain.height, stamped.height);
        int width = 0, height = 0;
        std::vector<unsigned char> stamp;
        ASSERT_TRUE(StampBitmap(printer, plain.width, plain.height, width, height, stamp))
            << "the driver draws the stamp";
        ASSERT_EQ(width, plain.width);
        ASSERT_EQ(height, plain.height);

        InkBox box{width, height, 0, 0};
        long ink = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &stamp[(static_cast<std::size_t>(y) * width + x) * 3];
                if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                    continue;
                ++ink;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
        ASSERT_GT(ink, 100) << "the stamp bitmap holds the stamp";
        long inside = 0, outside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
                if (std::memcmp(&plain.rgba[at], &stamped.rgba[at], 3) == 0)
                    continue;
                ++(box.Holds(x, y, 2) ? inside : outside);
            }
        }
        EXPECT_GT(inside, ink / 4) << "the page carries the stamp inside the box the stamp bitmap draws it in ("
                                   << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom << ")";
        EXPECT_EQ(outside, 0) << "and nothing of it elsewhere";
        const std::size_t page = std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(stamped.rgba.data()), stamped.rgba.size()));
        for (const auto& [kind, other] : printedKinds)
            EXPECT_NE(other, page) << "the " << c.kind << " stamp prints the same page as the " << kind << " stamp";
        printedKinds.emplace_back(c.kind, page);
    }
}

// The typed texts are none of the built-in stamps' words (DRAFT,
// CONFIDENTIAL), so that each kind of stamp prints pixels of its own.
TEST_F(StampPrintTest, EachStampOfTheInkPrinterIsOnThePrintedPageWhereTheDriversStampBitmapPutsIt)
{
    const std::string picture = ZQ_SAMPLES_DIR "/sample-image.png";
    ExpectStampsWhereTheBitmapPutsThem("Ink", {{"built-in", {"--select", "1101=2"}},
                                               {"text", {"--select", "1101=3", "--text", "8131=FOR REVIEW ONLY"}},
                                               {"picture",
                                                {"--select", "1101=3", "--click", "1103", "--click", "3008",
                                                 "--file-answer", picture, "--click", "3010", "--click", "3003"}}});
}

// The page printer's stamp is a text of its own (the model's DRAFT, or one
// typed in its stamp dialog): its sheet offers no built-in or picture stamp.
TEST_F(StampPrintTest, EachStampOfThePagePrinterIsOnThePrintedPageWhereTheDriversStampBitmapPutsIt)
{
    ExpectStampsWhereTheBitmapPutsThem(
        "Page", {{"text", {"--select", "1101=1"}},
                 {"typed text",
                  {"--select", "1101=1", "--click", "1103", "--text", "3002=FOR REVIEW ONLY", "--click", "3003"}}});
}

// A picture stamp whose file was moved after it was chosen: the job prints,
// without the picture, and print says which stamp and which file in one line.
TEST_F(StampPrintTest, APictureStampWhoseFileIsGonePrintsThePageWithoutItAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(StoreDraftQuality("Ink"));
    ASSERT_EQ(Spool({"properties", "Ink", "--page", "2", "--select", "1101=0", "--ok"}).exitCode, 0);
    const fs::path plainFile = files_.path() / "plain.png";
    ASSERT_TRUE(PrintFirstPage("Ink", plainFile)) << "no page arrived";

    const fs::path picture = files_.path() / "logo.png";
    fs::copy_file(ZQ_SAMPLES_DIR "/sample-image.png", picture);
    const auto stored = Spool({"properties", "Ink", "--page", "2", "--select", "1101=3", "--click", "1103", "--click",
                               "3008", "--file-answer", picture.string(), "--click", "3010", "--click", "3003",
                               "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    const fs::path stampedFile = files_.path() / "stamped.png";
    ASSERT_TRUE(PrintFirstPage("Ink", stampedFile)) << "no page arrived";
    PixelBuffer plain, stamped;
    ASSERT_TRUE(LoadPng(plainFile, plain));
    ASSERT_TRUE(LoadPng(stampedFile, stamped));
    ASSERT_FALSE(plain.rgba == stamped.rgba) << "the picture stamp is printed while its file is there";

    fs::rename(picture, files_.path() / "moved.png");
    for (const auto& entry : fs::directory_iterator(server.store()))
        if (entry.is_directory())
            fs::remove_all(entry.path());
    const auto printed = Spool({"print", "Ink", text_});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_NE(printed.out.find("printed 1 page(s)"), std::string::npos) << printed.out;
    EXPECT_EQ(std::count(printed.err.begin(), printed.err.end(), '\n'), 1) << printed.err;
    EXPECT_NE(printed.err.find("warning: the stamp \""), std::string::npos) << printed.err;
    EXPECT_NE(printed.err.find(picture.string() + " does not exist"), std::string::npos) << printed.err;
    fs::path page;
    for (const auto& entry : fs::directory_iterator(server.store()))
        if (entry.is_directory() && fs::exists(entry.path() / "page-001.png"))
            page = entry.path() / "page-001.png";
    ASSERT_FALSE(page.empty()) << "no page arrived";
    PixelBuffer without;
    ASSERT_TRUE(LoadPng(page, without));
    EXPECT_TRUE(without.rgba == plain.rgba) << "the page as it prints without a stamp";
}

} // namespace
} // namespace zq::test
