/*
 * Renders a page through RasterPageEngine into a PNG file, decodes that file to RGBA in memory and
 * compares its dots with a list of coloured rectangles. SetUp prepares the driver directory, the
 * ini naming the engine library and the context; RenderPage then wraps RenderPageOf in a document
 * start and end, and RenderPageOf hands the finished file to Decode. Size and pixels stay in the
 * fixture, so the pixel queries speak of the page decoded last and need a successful render first.
 * The free functions at the end build byte records with fields at fixed offsets.
 */
#include "RasterPageFixture.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "tests/pngout/DriverLibraryLink.h"

namespace zq::pngout::test {

using zq::dspl::WriteAt;

namespace {
constexpr char16_t kRasterPageIni[] = u"C:\\Driver\\zqdrv.ini";
constexpr char16_t kRasterPagePageFile[] = u"C:\\Driver\\page.bin";
// Caps the further NextBand calls: an engine that keeps returning 1 ends as a failed page, since
// the result is then not 2, and the test does not hang.
constexpr int kBandGuard = 100;
} // namespace

void RasterPageTest::UseEngine(const char* library)
{
    LinkDriverLibrary(u"C:\\Driver", library);
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"CommonDrvInfo", u"IMMDModule", zq::Utf8ToWide(library).c_str(), kRasterPageIni));
}

void RasterPageTest::SetUp()
{
    // Must come before UseEngine, which writes the ini into this directory.
    std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(u"C:\\Driver")));
    UseEngine("libzqrasterengine.so");
    // Zeroes the whole context, so a field not written below reads as zero, also when the buffer
    // was used before.
    ctx_.assign(zq::dspl::kContextSize, 0);
    WriteAt<std::int32_t>(ctx_.data(), zq::dspl::kCtxPageWidth, kPageWidth);
    WriteAt<std::int32_t>(ctx_.data(), zq::dspl::kCtxPageHeight, kPageHeight);
    WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxOrientation, 1);
    WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxColourSetting, 2);
    WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxResolutionX, 600);
    WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxResolutionY, 600);
    // sizeof counts bytes and includes the terminator: 19 characters and the null make 20 units,
    // 40 bytes.
    std::memcpy(ctx_.data() + zq::dspl::kCtxDriverDataPath, kRasterPageIni, sizeof(kRasterPageIni));
}

bool RasterPageTest::RenderPage(const std::function<void(RasterPageEngine&, void*)>& draw)
{
    RasterPageEngine engine;
    if (engine.StartDoc(ctx_.data()) != 1)
        return false;
    const bool ok = RenderPageOf(engine, draw);
    // EndDoc stands left of the && so that a started document is ended even when its page failed.
    return engine.EndDoc(ctx_.data()) == 1 && ok;
}

bool RasterPageTest::RenderPageOf(RasterPageEngine& engine, const std::function<void(RasterPageEngine&, void*)>& draw)
{
    void* ctx = ctx_.data();
    // CREATE_ALWAYS empties the file, so Decode cannot pick up the PNG of an earlier page.
    HANDLE file = CreateFileW(kRasterPagePageFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    INT bandHeight = 0, bandsPerStrip = 0;
    bool ok = engine.StartPage(ctx, &file, &bandHeight, &bandsPerStrip) > 0;
    unsigned char band[16] = {};
    INT more = ok ? engine.NextBand(ctx, band, 0) : 0;
    if (more != 0)
        draw(engine, ctx);
    for (int guard = 0; more == 1 && guard < kBandGuard; ++guard)
        more = engine.NextBand(ctx, band, 0);
    // Only 2 counts as the end of the bands; EndPage is skipped after any other result.
    ok = ok && more == 2 && engine.EndPage(ctx, 0) == 1;
    lastPageBlank_ = engine.IsPageBlank();
    CloseHandle(file);
    return ok && Decode();
}

void RasterPageTest::RunDrawCases(const std::vector<DrawCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        INT result = -1;
        // A failed render leaves the function, so the cases after it are not run.
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) { result = c.draw(e, ctx); }));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(width_, png_uint_32(kPageWidth));
        EXPECT_EQ(height_, png_uint_32(kPageHeight));
        // WrongPixels walks the decoded size, so a page that came out too small is caught by the
        // two size checks before it.
        EXPECT_EQ(WrongPixels(c.painted), 0u);
    }
}

bool RasterPageTest::Decode()
{
    const std::string data = zq::test::ReadFileBytes(zq::MapWindowsPath(std::u16string_view(kRasterPagePageFile)));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On failure the size and pixels of the page decoded before stay in place.
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return false;
    image.format = PNG_FORMAT_RGBA; // the attribute plane is the alpha; colours are compared alone
    width_ = image.width;
    height_ = image.height;
    // The buffer size depends on the format set above: four bytes a dot, 64 * 100 * 4 = 25600 for
    // a full page.
    rgb_.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, rgb_.data(), 0, nullptr) != 0;
}

std::uint32_t RasterPageTest::ColourAt(std::int32_t x, std::int32_t y) const
{
    // Rows are packed without padding: dot (3, 2) of a page 64 wide starts at (2 * 64 + 3) * 4 =
    // 524. Nothing checks the range, so x and y must lie on the decoded page.
    const png_byte* p = &rgb_[(std::size_t(y) * width_ + std::size_t(x)) * 4];
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

BYTE RasterPageTest::AttributeAt(std::int32_t x, std::int32_t y) const
{
    return rgb_[(std::size_t(y) * width_ + std::size_t(x)) * 4 + 3];
}

std::size_t RasterPageTest::WrongPixels(const std::vector<Area>& areas) const
{
    std::size_t wrong = 0;
    for (png_uint_32 y = 0; y < height_; ++y) {
        for (png_uint_32 x = 0; x < width_; ++x) {
            std::uint32_t expected = kWhite;
            for (const Area& a : areas) {
                // The loop goes on after a hit, which lets a later area paint over an earlier one.
                if (std::int32_t(x) >= a.left && std::int32_t(x) < a.right && std::int32_t(y) >= a.top &&
                    std::int32_t(y) < a.bottom) {
                    expected = a.colour;
                }
            }
            if (ColourAt(std::int32_t(x), std::int32_t(y)) != expected)
                ++wrong;
        }
    }
    return wrong;
}

// Builds 16 bytes with the colour at 4 and white at 8; the bytes not written stay zero.
std::vector<unsigned char> Brush(BYTE kind, std::uint32_t colour)
{
    std::vector<unsigned char> record(16, 0);
    record[2] = kind;
    WriteAt<std::uint32_t>(record.data(), 4, colour);
    WriteAt<std::uint32_t>(record.data(), 8, kWhite);
    return record;
}

std::vector<unsigned char> Command(BYTE flags, WORD kind, std::uint32_t count)
{
    std::vector<unsigned char> record(8, 0);
    record[1] = flags;
    WriteAt<WORD>(record.data(), 2, kind);
    WriteAt<std::uint32_t>(record.data(), 4, count);
    return record;
}

std::vector<unsigned char> Blit(BYTE rop, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    std::vector<unsigned char> record(20, 0);
    record[2] = rop;
    record[3] = 0xAA;
    // The written width follows from the argument type, here four bytes, so the four edges fill
    // offsets 4 to 19.
    WriteAt(record.data(), 4, left);
    WriteAt(record.data(), 8, top);
    WriteAt(record.data(), 12, right);
    WriteAt(record.data(), 16, bottom);
    return record;
}

} // namespace zq::pngout::test
