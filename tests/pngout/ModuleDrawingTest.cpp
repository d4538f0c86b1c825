// Drawing primitives through the built module library, as the rendering core
// reaches them: DsplStartDoc installs the entry table, the core draws through
// it, and the page comes back as PNG data in the job record stream.
#include <gtest/gtest.h>
#include <png.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DsplFixture.h"
#include "formats/JobRecords.h"
#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "pngout/DsplContext.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace zq::dspl;
using zq::pngout::test::CoreContext;

// Held as an array, not a pointer, so that sizeof gives the whole path with its terminating null,
// which SetUp copies into the context in one piece.
constexpr char16_t kModuleDrawingIni[] = u"C:\\Driver\\zqdrv.ini";
constexpr std::int32_t kModuleDrawingWidth = 48;
constexpr std::int32_t kModuleDrawingHeight = 40;

using StartDocFn = INT (*)(void*);
using EndDocFn = INT (*)(void*);
using StartPageFn = INT (*)(void*, INT*, INT*);
using EndPageFn = INT (*)(void*, INT);
using NextBandFn = INT (*)(void*, void*, INT);
using RecordFn = INT (*)(void*, const void*);
using OutputFn = INT (*)(void*, const void*, const void*);
using BitBltFn = INT (*)(void*, const void*, const void*, const void*, INT, INT);

// Looks the table up in the context on each call, so it gives null until DsplStartDoc has
// installed the table. The cast is unchecked: Fn has to match the signature of the entry kept at
// that slot.
template <typename Fn>
Fn Slot(void* ctx, std::size_t slot)
{
    const void* table = ContextEntryTable(ctx);
    return table == nullptr ? nullptr : reinterpret_cast<Fn>(ReadPointerAt<void>(table, slot));
}

class ModuleDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before the library can be linked into it and the ini file
        // written there. The ini entry names the same library file that was linked.
        std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(u"C:\\Driver")));
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        ASSERT_TRUE(
            WritePrivateProfileStringW(u"CommonDrvInfo", u"IMMDModule", u"libzqrasterengine.so", kModuleDrawingIni));
        // The copy takes in the terminating null, so the path in the context ends where it should
        // whatever bytes stood there before.
        std::memcpy(static_cast<BYTE*>(core.ctx()) + kCtxDriverDataPath, kModuleDrawingIni, sizeof(kModuleDrawingIni));
        WriteAt<std::int32_t>(core.ctx(), kCtxPageWidth, kModuleDrawingWidth);
        WriteAt<std::int32_t>(core.ctx(), kCtxPageHeight, kModuleDrawingHeight);
        // RTLD_NOW resolves the module's symbols at load, so an unresolved one fails here and not
        // in the middle of a drawing call. RTLD_LOCAL keeps its symbols out of the lookup of other
        // libraries.
        module_ = dlopen(ZQ_BUILD_LIB_DIR "/" ZQ_PNG_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr);
        startDoc_ = reinterpret_cast<StartDocFn>(dlsym(module_, "DsplStartDoc"));
        ASSERT_NE(startDoc_, nullptr);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, so the module may never have
        // been loaded.
        if (module_ != nullptr)
            dlclose(module_);
    }

    // The RGBA dots of the one page of the job.
    std::vector<png_byte> PageDots()
    {
        std::vector<png_byte> rgba;
        for (const auto& record : zq::pngout::test::ParseRecords(core.Stream())) {
            if (record.type != zq::jobrecords::kPngData)
                continue;
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, record.payload.data(), record.payload.size()))
                break;
            // Set after the begin call, which fills in the format found in the PNG data, and
            // before PNG_IMAGE_SIZE, which computes the buffer size from it: 48 x 40 x 4 = 7680
            // bytes here.
            image.format = PNG_FORMAT_RGBA;
            EXPECT_EQ(image.width, png_uint_32(kModuleDrawingWidth));
            EXPECT_EQ(image.height, png_uint_32(kModuleDrawingHeight));
            rgba.resize(PNG_IMAGE_SIZE(image));
            if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
                rgba.clear();
        }
        // Empty when no PNG record was found or decoding failed, which the size check in the test
        // then reports.
        return rgba;
    }

    zq::test::ScopedSystemRoot root;
    CoreContext core;
    void* module_ = nullptr;
    StartDocFn startDoc_ = nullptr;
};

TEST_F(ModuleDrawingTest, ImageAndLineDrawnThroughTheEntryTableReachThePage)
{
    void* ctx = core.ctx();
    ASSERT_EQ(startDoc_(ctx), 1);
    INT bandHeight = 0, bandsPerStrip = 0;
    ASSERT_GT(Slot<StartPageFn>(ctx, kSlotStartPage)(ctx, &bandHeight, &bandsPerStrip), 0);
    unsigned char band[16] = {};
    INT more = Slot<NextBandFn>(ctx, kSlotNextBand)(ctx, band, 0);
    // A result of 0 counts as failure, 1 means that more bands follow and 2 that the page is
    // finished; the loop after the drawing calls relies on this.
    ASSERT_NE(more, 0);

    // A 2 x 2 top-down 24-bit image (red green / blue white) stretched over 4 x 4 dots.
    std::vector<unsigned char> bitmap(28 + 16, 0);
    // Header fields by offset: format at 0, width at 4, height at 8 (negative for top-down) and
    // row length at 12. Two dots take 6 bytes, padded to a row of 8, so the two rows fill the 16
    // bytes after the 28-byte header.
    WriteAt<WORD>(bitmap.data(), 0, 6);
    WriteAt<std::int32_t>(bitmap.data(), 4, 2);
    WriteAt<std::int32_t>(bitmap.data(), 8, -2);
    WriteAt<std::uint32_t>(bitmap.data(), 12, 8);
    const unsigned char dots[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    std::memcpy(bitmap.data() + 28, dots, sizeof(dots));
    std::vector<unsigned char> blit(20, 0);
    blit[2] = 0xCC;
    blit[3] = 0xCC;
    // Right and bottom are exclusive, so dots 10 to 13 are covered both ways and each source dot
    // becomes a 2 x 2 block.
    const std::int32_t destination[4] = {10, 10, 14, 14};
    std::memcpy(blit.data() + 4, destination, sizeof(destination));
    const std::int32_t source[4] = {0, 0, 2, 2};
    EXPECT_EQ(Slot<BitBltFn>(ctx, kSlotBitBlt32)(ctx, blit.data(), bitmap.data(), source, 0, 0), 1);

    std::vector<unsigned char> pen(20, 0);
    WriteAt<WORD>(pen.data(), 2, 0x0200); // solid, flat ends
    WriteAt<WORD>(pen.data(), 6, 1);
    WriteAt<std::uint32_t>(pen.data(), 8, 0x0000FF);
    EXPECT_EQ(Slot<RecordFn>(ctx, kSlotSetPen)(ctx, pen.data()), 1);
    std::vector<unsigned char> command(8, 0);
    // Bit 2 asks for a stroke and bit 7 says that the points are 32-bit. The kind follows at
    // offset 2 and the number of points at 4.
    command[1] = (1u << 2) | (1u << 7);
    WriteAt<WORD>(command.data(), 2, 18);
    WriteAt<std::uint32_t>(command.data(), 4, 2);
    const std::int32_t line[4] = {20, 30, 40, 30};
    EXPECT_EQ(Slot<OutputFn>(ctx, kSlotOutput)(ctx, command.data(), line), 1);

    // The guard turns a module that never finishes its page into a failed assertion on the next
    // line instead of an endless loop.
    for (int guard = 0; more == 1 && guard < 100; ++guard)
        more = Slot<NextBandFn>(ctx, kSlotNextBand)(ctx, band, 0);
    ASSERT_EQ(more, 2);
    ASSERT_EQ(Slot<EndPageFn>(ctx, kSlotEndPage)(ctx, 0), 1);
    ASSERT_EQ(Slot<EndDocFn>(ctx, kSlotEndDoc)(ctx), 1);

    const std::vector<png_byte> page = PageDots();
    ASSERT_EQ(page.size(), std::size_t(kModuleDrawingWidth) * kModuleDrawingHeight * 4);
    // Packs red into the lowest byte, so 0x0000FF is red, the same order as the pen colour above.
    // Alpha is not compared.
    auto colour = [&](std::int32_t x, std::int32_t y) {
        const png_byte* p = &page[(std::size_t(y) * kModuleDrawingWidth + std::size_t(x)) * 4];
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    };
    // Mismatches are counted so that a broken page gives one failure and not up to 1920.
    std::size_t wrong = 0;
    for (std::int32_t y = 0; y < kModuleDrawingHeight; ++y) {
        for (std::int32_t x = 0; x < kModuleDrawingWidth; ++x) {
            std::uint32_t expected = 0xFFFFFF;
            if (x >= 10 && x < 14 && y >= 10 && y < 14) {
                const bool right = x >= 12, lower = y >= 12;
                expected = lower ? (right ? 0xFFFFFFu : 0xFF0000u) : (right ? 0x00FF00u : 0x0000FFu);
            }
            // The stroke leaves out its end point, so the line from 20 to 40 covers dots 20 to 39.
            if (y == 30 && x >= 20 && x < 40)
                expected = 0x0000FF;
            wrong += colour(x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace
