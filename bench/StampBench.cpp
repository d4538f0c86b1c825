// Rendering a turned text stamp over an A4 page at 600 dots per inch, as the
// stamp-bitmap export does for every job that carries a stamp.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/gdi/WinGdi.h"
#include "stamp/StampImage.h"

namespace {

// A4 is 210 by 297 mm: 210 / 25.4 * 600 gives 4960.6 and 297 / 25.4 * 600 gives 7015.7, both
// rounded up.
constexpr LONG kA4Width600 = 4961;
constexpr LONG kA4Height600 = 7016;

Stamp::SStampSet TurnedTextStamp(SHORT style)
{
    Stamp::SStampSet s;
    std::memset(&s, 0, sizeof(s));
    // Runs before the assignments below, so that their values stand over whatever it puts in the
    // record.
    Stamp::StoreStampSet(&s, nullptr, 0);
    s.id = 1;
    s.type = Stamp::kTypeUserText;
    s.style = style;
    s.position = 1;
    s.fitMode = 1;
    s.scale = 80;
    s.density = 100;
    s.angle = 450;
    s.category = style == 1 ? 1 : 2;
    s.numbers[0] = 50;
    s.color = 0x00FF0000;
    s.styleBits = 1u << 4; // box frame
    // The wrapper is given the record's own address and size, and only the record is returned, so
    // the text has to be set through it before the return.
    Stamp::CStampWrapper items(&s, sizeof(s));
    Stamp::CStampDataValue text;
    text.AssignString(u"CONFIDENTIAL");
    items.SetItem(text, Stamp::Text);
    return s;
}

void RenderA4(benchmark::State& state, SHORT style, BOOL monochrome)
{
    const Stamp::SStampSet record = TurnedTextStamp(style);
    // One memory DC serves all passes, so creating it is not timed.
    HDC dc = CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        // A new image on each pass puts construction and sizing in the measured time and carries
        // no state over from the last render.
        Stamp::CStampImage image(&record, sizeof(record), Stamp::kPrintMode, 0);
        image.SetOutputSize(kA4Width600, kA4Height600);
        image.SetPageSize(kA4Width600, kA4Height600);
        HBITMAP out = nullptr;
        if (!image.RenderToBitmap(out, dc, monochrome)) {
            state.SkipWithError("render failed");
            // Leaves the loop rather than the function, so that DeleteDC still runs.
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    DeleteDC(dc);
}

void BM_TurnedTextStampA4(benchmark::State& state) { RenderA4(state, 1, FALSE); }

void BM_TurnedTextStampA4Monochrome(benchmark::State& state) { RenderA4(state, 1, TRUE); }

// Style 2 also gives the record category 2, where the two benchmarks above use 1 for both.
void BM_RepeatedPatternA4(benchmark::State& state) { RenderA4(state, 2, FALSE); }

} // namespace

BENCHMARK(BM_TurnedTextStampA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedTextStampA4Monochrome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedPatternA4)->Unit(benchmark::kMillisecond);
