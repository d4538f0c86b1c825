// Also: cutting a page-wide photograph out of a block transfer's source
// bitmap and decoding a run-length encoded one, the work the module does
// before it hands an image to the rasterising engine.
//
// Writing an A4 page at 600 dpi through the page writer, against encoding the
// same raster with libpng alone at the same settings (RGB, 8 bits, no filter,
// deflate level 1). The page writer's extra work is the crop and the pixel
// conversion from engine pixels.
#include "pngout/PngPageWriter.h"
#include "pngout/SourceBitmap.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kWidth = 4961;
constexpr UINT kHeight = 7016;
constexpr UINT kBandRows = 64;

// One band of engine pixels (red, green, blue, attribute): text-like dark
// strokes on white, so that the deflate work resembles a real page.
std::vector<BYTE> MakeEngineBand()
{
    std::vector<BYTE> band(size_t(kWidth) * kBandRows * 4, 255);
    for (UINT y = 0; y < kBandRows; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            BYTE* p = &band[(size_t(y) * kWidth + x) * 4];
            p[3] = 0;
            if ((x / 7 + y / 5) % 9 == 0 || (x * 31 + y * 17) % 97 < 3) {
                p[0] = BYTE(x);
                p[1] = BYTE(y * 3);
                p[2] = 20;
            }
        }
    }
    return band;
}

std::vector<BYTE> ToRgb(const std::vector<BYTE>& engine)
{
    std::vector<BYTE> rgb;
    rgb.reserve(engine.size() / 4 * 3);
    for (size_t i = 0; i < engine.size(); i += 4) {
        rgb.insert(rgb.end(), {engine[i], engine[i + 1], engine[i + 2]});
    }
    return rgb;
}

BOOL CountBytes(void* user, const BYTE*, size_t size)
{
    *static_cast<size_t*>(user) += size;
    return TRUE;
}

void CountPngBytes(png_structp png, png_bytep, size_t size) { *static_cast<size_t*>(png_get_io_ptr(png)) += size; }

void BM_PageWriterA4At600(benchmark::State& state)
{
    std::vector<BYTE> band = MakeEngineBand();
    size_t bytes = 0;
    PngPageWriter writer(CountBytes, &bytes);
    for (auto _ : state) {
        bytes = 0;
        if (writer.BeginPngPage(FALSE, kWidth, kHeight, 0, TRUE, FALSE) != 1) {
            state.SkipWithError("page start failed");
            break;
        }
        for (UINT top = 0; top < kHeight; top += kBandRows) {
            PngBandRect rect{0, LONG(top), LONG(kWidth), LONG(top + kBandRows)};
            writer.WriteBand(band.data(), size_t(kWidth) * 4, rect);
        }
        if (writer.EndPngPage() != 1) {
            state.SkipWithError("page end failed");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = double(bytes);
}

bool EncodeWithLibpng(const std::vector<BYTE>& rgbBand, size_t* bytes)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(kBandRows);
    for (UINT i = 0; i < kBandRows; ++i) {
        rows[i] = const_cast<BYTE*>(&rgbBand[size_t(i) * kWidth * 3]);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, CountPngBytes, nullptr);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (UINT top = 0; top < kHeight; top += kBandRows) {
        png_write_rows(png, rows.data(), std::min(kBandRows, kHeight - top));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_LibpngAloneA4At600(benchmark::State& state)
{
    std::vector<BYTE> rgb = ToRgb(MakeEngineBand());
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        if (!EncodeWithLibpng(rgb, &bytes)) {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = double(bytes);
}

constexpr std::int32_t kImageSide = 2400; // 4 x 4 inches at 600 dpi

// A bottom-up 24-bit bitmap record, blue first, with a colour gradient.
std::vector<BYTE> MakePhotograph()
{
    const std::uint32_t stride = ((kImageSide * 24 + 31) / 32) * 4;
    std::vector<BYTE> record(sizeof(zq::pngout::BitmapRecord32) + size_t(stride) * kImageSide);
    zq::pngout::BitmapRecord32 header{zq::pngout::kBitmapBgr24, 0, kImageSide, kImageSide, stride, 0, 0, 0};
    std::memcpy(record.data(), &header, sizeof(header));
    for (std::int32_t y = 0; y < kImageSide; ++y) {
        BYTE* row = &record[sizeof(header) + size_t(y) * stride];
        for (std::int32_t x = 0; x < kImageSide; ++x) {
            row[x * 3] = BYTE(x);
            row[x * 3 + 1] = BYTE(y);
            row[x * 3 + 2] = BYTE(x + y);
        }
    }
    return record;
}

void BM_CutPhotographForTheEngine(benchmark::State& state)
{
    const std::vector<BYTE> record = MakePhotograph();
    const auto bitmap = zq::pngout::SourceBitmap::From32(record.data());
    for (auto _ : state) {
        zq::pngout::BlitImage image;
        if (!bitmap.Extract({0, 0, kImageSide, kImageSide}, &image)) {
            state.SkipWithError("extract failed");
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

// Rows of short encoded runs and absolute runs, as a scanned form gives.
std::vector<BYTE> MakeRunLengthRows()
{
    std::vector<BYTE> data;
    for (std::int32_t y = 0; y < kImageSide; ++y) {
        for (std::int32_t x = 0; x < kImageSide;) {
            if ((x / 40 + y / 30) % 2 == 0) {
                data.insert(data.end(), {40, BYTE(y % 200)});
                x += 40;
            } else {
                data.insert(data.end(), {0, 20});
                for (int i = 0; i < 20; ++i)
                    data.push_back(BYTE(x + i));
                x += 20;
            }
        }
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

void BM_DecodeRunLengthImage(benchmark::State& state)
{
    const std::vector<BYTE> data = MakeRunLengthRows();
    const std::uint32_t stride = ((kImageSide * 8 + 31) / 32) * 4;
    for (auto _ : state) {
        std::vector<BYTE> out;
        if (!zq::pngout::DecodeRunLength(data.data(), data.size(), false, kImageSide, kImageSide, stride, &out)) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(BM_CutPhotographForTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRunLengthImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWriterA4At600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngAloneA4At600)->Unit(benchmark::kMillisecond);
