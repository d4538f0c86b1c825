// Filling a page-sized DIB section with FillRect, the way the stamp renderer,
// the sheets' previews and the window renderer clear their bitmaps, against
// clearing the same bytes with memset: the ratio says what the per-pixel
// work of the GDI layer costs over the memory traffic it cannot avoid.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/gdi/WinGdi.h"

namespace {

// A4 at 300 dots per inch.
constexpr LONG kWidth = 2480;
constexpr LONG kHeight = 3508;

struct Page {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;
    explicit Page(WORD bitCount)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = bitCount;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
    }
    ~Page()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::size_t Bytes(WORD bitCount) const { return ((kWidth * bitCount + 31) / 32) * 4 * std::size_t{kHeight}; }
};

void BM_FillRect(benchmark::State& state)
{
    const WORD bitCount = static_cast<WORD>(state.range(0));
    Page page(bitCount);
    if (!page.bits) {
        state.SkipWithError("no DIB section");
        return;
    }
    HBRUSH brush = CreateSolidBrush(RGB(250, 240, 230));
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        FillRect(page.dc, &all, brush);
        benchmark::DoNotOptimize(page.bits);
        benchmark::ClobberMemory();
    }
    DeleteObject(brush);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.Bytes(bitCount)));
}
BENCHMARK(BM_FillRect)->Arg(32)->Arg(24)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ClearBytes(benchmark::State& state)
{
    const WORD bitCount = static_cast<WORD>(state.range(0));
    Page page(bitCount);
    if (!page.bits) {
        state.SkipWithError("no DIB section");
        return;
    }
    for (auto _ : state) {
        std::memset(page.bits, 0xE6, page.Bytes(bitCount));
        benchmark::DoNotOptimize(page.bits);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.Bytes(bitCount)));
}
BENCHMARK(BM_ClearBytes)->Arg(32)->Arg(24)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
