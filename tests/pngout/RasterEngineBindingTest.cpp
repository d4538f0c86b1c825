/*
 * Loads the raster engine library through RasterEngineBinding and calls it by ordinal. The binding
 * tests compare the bound entries with the library's own export table and check what remains after
 * Free or a failed load. The rendering test joins the whole chain: the engine draws a rectangle on
 * a page with a margin, hands its bands to a callback, PngPageWriter encodes them into memory, and
 * libpng decodes the result for a check dot by dot.
 */
#include "pngout/RasterEngineBinding.h"
#include "pngout/PngPageWriter.h"

#include "platform/ModuleExports.h"
#include "platform/WideString.h"

#include <gtest/gtest.h>
#include <png.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using CreateFn = void* (*)(const void*, const void*);
using HandleFn = WORD (*)(void*);
using UintHandleFn = WORD (*)(UINT, void*);
using RectFn = WORD (*)(int32_t, int32_t, int32_t, int32_t, void*);
using ColourFn = WORD (*)(const BYTE*, UINT, void*);
using TransformFn = WORD (*)(const int32_t*, void*);
using BandCallback = WORD (*)(void*, UINT, BYTE*, UINT, void*, UINT);

#pragma pack(push, 1)
// Start of the engine's configuration, packed so that no padding moves a field. The last array
// fills it up to 80 bytes whatever the pointer size: with 8-byte pointers the named fields take 26
// and the rest 54.
struct Configuration {
    BandCallback callback;
    void* renderContext;
    uint32_t four;
    uint32_t flags;
    uint16_t xResolution;
    BYTE rest[80 - 2 * sizeof(void*) - 10];
};
#pragma pack(pop)
static_assert(sizeof(Configuration) == 80);

// Each byte of the path becomes one UTF-16 unit, which is right for ASCII paths only; the build
// directory must be one.
std::u16string EnginePath()
{
    std::string path = (std::filesystem::path(ZQ_BUILD_LIB_DIR) / "libzqrasterengine.so").string();
    return std::u16string(path.begin(), path.end());
}

// Ordinals of the table that the stand-in library really exports.
size_t ExportedBoundOrdinals()
{
    const std::u16string wide = EnginePath();
    const std::string path(wide.begin(), wide.end());
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // A library that does not open counts as 0, which the caller's check for more than 0
        // entries then reports.
        return 0;
    }
    const auto* table = static_cast<const ZqOrdinalExport*>(dlsym(library, ZQ_ORDINAL_EXPORTS_SYMBOL));
    size_t count = 0;
    // The table ends with an entry whose ordinal is 0. Ordinals the binding does not know are
    // passed over, so the count should equal BoundCount.
    for (; table != nullptr && table->ordinal != 0; ++table) {
        const auto& bound = RasterEngineBinding::Ordinals();
        count += std::find(bound.begin(), bound.end(), table->ordinal) != bound.end() ? 1 : 0;
    }
    dlclose(library);
    return count;
}

struct Render {
    PngPageWriter* writer;
    UINT width; // rendered width, margin included
};

// Receives one finished band from the engine and passes it to the PNG writer. Band n covers rows
// 64n to 64n + 64 of the page with its margin. Bits 8 to 23 of the code give the row length in
// units of four bytes.
WORD RasterEngineBindingOnBand(void*, UINT index, BYTE* rows, UINT code, void* context, UINT)
{
    auto* render = static_cast<Render*>(context);
    if (rows == nullptr || render == nullptr || render->writer == nullptr) {
        return 0;
    }
    PngBandRect band{0, LONG(64 * index), LONG(render->width), LONG(64 * index + 64)};
    return WORD(render->writer->WriteBand(rows, size_t((code >> 8) & 0xFFFF) * 4, band));
}

// Appends each piece of PNG data to the vector passed as user, so the file builds up in memory in
// the order it is written.
BOOL RasterEngineBindingCollect(void* user, const BYTE* data, size_t size)
{
    auto* out = static_cast<std::vector<BYTE>*>(user);
    out->insert(out->end(), data, data + size);
    return TRUE;
}

TEST(RasterEngineBinding, BindsTheOrdinalsTheLibraryHasAndNoOthers)
{
    EXPECT_EQ(68u, RasterEngineBinding::Ordinals().size());
    EXPECT_EQ(1000, RasterEngineBinding::Ordinals().front());
    EXPECT_EQ(1804, RasterEngineBinding::Ordinals().back());

    RasterEngineBinding engine;
    ASSERT_TRUE(engine.LoadAndBind(EnginePath().c_str()));
    EXPECT_EQ(ExportedBoundOrdinals(), engine.BoundCount());
    EXPECT_GT(engine.BoundCount(), 0u);
    // Some ordinals have no export in this engine, so fewer entries are bound than the binding has
    // room for.
    EXPECT_LT(engine.BoundCount(), RasterEngineBinding::kEntryCount);
    EXPECT_NE(nullptr, engine.Entry(1000));
    EXPECT_NE(nullptr, engine.Entry(1601));
    EXPECT_EQ(nullptr, engine.Entry(1105)) << "not exported by this engine";
    EXPECT_EQ(nullptr, engine.Entry(999)) << "not a bound ordinal";
    engine.Free();
    EXPECT_EQ(nullptr, engine.Entry(1000)) << "entries go with the library";
    EXPECT_EQ(0u, engine.BoundCount());
}

TEST(RasterEngineBinding, MissingLibraryFailsToLoad)
{
    RasterEngineBinding engine;
    EXPECT_FALSE(engine.LoadAndBind(u"/nonexistent/libnothing.so"));
    EXPECT_EQ(0u, engine.BoundCount());
}

TEST(RasterEngineBinding, RenderedPageReachesThePngWithoutItsMargin)
{
    constexpr UINT kMargin = 8, kWidth = 40, kHeight = 100;
    RasterEngineBinding engine;
    ASSERT_TRUE(engine.LoadAndBind(EnginePath().c_str()));

    std::vector<BYTE> png;
    PngPageWriter writer(RasterEngineBindingCollect, &png);
    // The callback reports bands in rendered dots, so the width takes in both margins: 40 + 16 =
    // 56.
    Render render{&writer, kWidth + 2 * kMargin};
    Configuration configuration{RasterEngineBindingOnBand, &render, 4, 0x4203F, 300, {}};
    // Width and height with both margins, then the band height. The 64 must agree with the one the
    // callback uses to place its bands.
    uint32_t size[3] = {kWidth + 2 * kMargin, kHeight + 2 * kMargin, 64};
    void* instance = engine.EntryAs<CreateFn>(1000)(&configuration, size);
    ASSERT_NE(nullptr, instance);

    ASSERT_EQ(0, engine.EntryAs<UintHandleFn>(1100)(0, instance));
    // The last two values shift the drawing by the margin, so page column 0 lands in rendered
    // column 8.
    const int32_t portrait[6] = {1, 0, 0, 1, int32_t(kMargin), int32_t(kMargin)};
    ASSERT_EQ(0, engine.EntryAs<TransformFn>(1400)(portrait, instance));
    // The writer's page is opened before the drawing calls, since the bands that come back through
    // the callback are written into it.
    ASSERT_EQ(1, writer.BeginPngPage(FALSE, kWidth, kHeight, kMargin, TRUE, FALSE));
    const BYTE red[3] = {255, 0, 0};
    ASSERT_EQ(0, engine.EntryAs<ColourFn>(1305)(red, 0, instance));
    // With the margin these are rendered rows 78 to 82, so the rectangle lies in the second band
    // and a wrong band offset would move it.
    ASSERT_EQ(0, engine.EntryAs<RectFn>(1211)(0, 70, 10, 5, instance)); // page rows 70-74, columns 0-9
    ASSERT_EQ(0, engine.EntryAs<UintHandleFn>(1601)(0, instance));
    ASSERT_EQ(0, engine.EntryAs<HandleFn>(1101)(instance));
    ASSERT_EQ(1, writer.EndPngPage());
    EXPECT_FALSE(writer.IsPageBlank());
    EXPECT_EQ(0, engine.EntryAs<HandleFn>(1001)(instance));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGB;
    // The size depends on the format chosen above, so the format must be set first.
    std::vector<BYTE> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(kWidth, image.width);
    ASSERT_EQ(kHeight, image.height);
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            bool drawn = x < 10 && y >= 70 && y < 75;
            const BYTE* p = &pixels[(size_t(y) * kWidth + x) * 3];
            // Red is 255 on white and on red dots alike; the green value below tells the rectangle
            // from the page.
            ASSERT_EQ(255, p[0]) << x << "," << y;
            ASSERT_EQ(drawn ? 0 : 255, p[1]) << x << "," << y;
        }
    }
}

} // namespace
