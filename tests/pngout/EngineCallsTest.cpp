/*
 * Checks which calls the raster page engine makes for pens, paths, clips and page settings, and
 * what the finished page looks like. Most tests render through a recording engine that writes down
 * each call as a line, a number followed by its arguments; the lines are filtered by prefix and
 * compared in order. The category tests inspect the rendered dots, their attributes and the
 * blank-page result instead. Context fields are set before a page is rendered, because the page
 * takes its modes from them.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DsplFixture.h"
#include "RasterPageFixture.h"
#include "platform/Registry.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"
#include "pngout/RasterPageEngine.h"

namespace {

using zq::dspl::WriteAt;
using zq::pngout::RasterPageEngine;
using zq::pngout::test::Brush;
using zq::pngout::test::Command;
using EngineCallsBytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;

constexpr char kRecordingEngine[] = "libzqrecordingengine.so";
constexpr BYTE kEngineCallsStroke = 1u << 2;
constexpr BYTE kEngineCallsFill = 1u << 3;
// Marks the points of a command as 32-bit; without it they are read as 16-bit pairs, and other
// engine entries are called for paths.
constexpr BYTE kEngineCallsWide = 1u << 7;
constexpr WORD kEngineCallsFlatCap = 0x0200;

// Lays out a 20-byte pen record: style at 2, miter limit at 4, width at 6, colour at 8 and the
// colour of the gaps at 12. The limit is 10 unless a test overwrites it. Colours keep red in the
// low byte, so 0x0000FF reaches the engine as 255,0,0.
EngineCallsBytes Pen(WORD style, WORD width, std::uint32_t colour, std::uint32_t gapColour)
{
    EngineCallsBytes record(20, 0);
    WriteAt<WORD>(record.data(), 2, style);
    WriteAt<WORD>(record.data(), 4, 10);
    WriteAt<WORD>(record.data(), 6, width);
    WriteAt<std::uint32_t>(record.data(), 8, colour);
    WriteAt<std::uint32_t>(record.data(), 12, gapColour);
    return record;
}

// Pages rendered through the recording engine; the test keeps the library
// loaded so that its record outlives the document.
class EngineCallsTest : public zq::pngout::test::RasterPageTest {
protected:
    void SetUp() override
    {
        RasterPageTest::SetUp();
        UseEngine(kRecordingEngine);
        // Opening a library that is already loaded gives the same instance with one more
        // reference, so the two functions found here work on the same record the rendered page
        // writes to.
        library_ = dlopen(ZQ_BUILD_LIB_DIR "/libzqrecordingengine.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr);
        clear_ = reinterpret_cast<void (*)()>(dlsym(library_, "zq_clear_recorded_calls"));
        calls_ = reinterpret_cast<const char* (*)()>(dlsym(library_, "zq_recorded_calls"));
        ASSERT_NE(clear_, nullptr);
        ASSERT_NE(calls_, nullptr);
    }
    void TearDown() override
    {
        // The pointer is null when SetUp stopped before the library was opened.
        if (library_ != nullptr)
            dlclose(library_);
    }
    // Renders a page and gives the calls the engine received.
    Lines Record(const std::function<void(RasterPageEngine&, void*)>& draw)
    {
        // Clearing comes first, so the lines belong to this page alone and a test can render one
        // page per case.
        clear_();
        EXPECT_TRUE(RenderPage(draw));
        Lines lines;
        std::istringstream in(calls_());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static Lines WithPrefixes(const Lines& lines, const std::vector<std::string>& prefixes)
    {
        Lines kept;
        for (const auto& line : lines) {
            for (const auto& prefix : prefixes) {
                if (line.rfind(prefix, 0) == 0) {
                    kept.push_back(line);
                    // A line is kept once even if several prefixes match it. Prefixes may be
                    // shorter than a call number: "15" keeps 1500, 1502 and 1503 alike.
                    break;
                }
            }
        }
        return kept;
    }
    // The calls after the page's set-up, up to its end.
    static Lines Drawing(const Lines& lines)
    {
        // The first 1103 closes the set-up and the bare 1101 ends the page, so what is returned
        // lies strictly between them.
        auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("1103", 0) == 0; });
        auto last = std::find(lines.begin(), lines.end(), "1101");
        // A missing or reversed mark gives an empty list, since a range built from such iterators
        // would be invalid.
        if (first == lines.end() || last == lines.end() || last < first)
            return {};
        Lines drawn(first + 1, last);
        // Later 1103 calls can stand between the drawing calls and are dropped, so that the
        // expected lists need not mention them.
        drawn.erase(
            std::remove_if(drawn.begin(), drawn.end(), [](const std::string& l) { return l.rfind("1103", 0) == 0; }),
            drawn.end());
        return drawn;
    }

    void* library_ = nullptr;
    void (*clear_)() = nullptr;
    const char* (*calls_)() = nullptr;
};

// Draws a horizontal line from x 0 to 40 at the given height. The command carries the flags, the
// shape (18, a run of connected lines) and the number of points.
INT Line(RasterPageEngine& e, void* ctx, std::int32_t y)
{
    const std::int32_t xy[4] = {0, y, 40, y};
    return e.Output(ctx, Command(kEngineCallsStroke | kEngineCallsWide, 18, 2).data(), xy);
}

TEST_F(EngineCallsTest, PenAttributesReachTheEngineOnlyWhenTheyChange)
{
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        e.SetPen(ctx, Pen(kEngineCallsFlatCap, 1, 0x0000FF, 0xFFFFFF).data());
        Line(e, ctx, 10);
        Line(e, ctx, 20);
        e.SetPen(ctx, Pen(kEngineCallsFlatCap, 1, 0xFF0000, 0xFFFFFF).data());
        Line(e, ctx, 30);
    }));
    // The first line sends all attributes, the second none, and the third just the new colour. A
    // pen of width 1 goes out as width 0, while the three 1600 calls checked below show that every
    // line is still stroked.
    EXPECT_EQ(WithPrefixes(calls, {"1300", "1301", "1302", "1303", "1305"}),
              (Lines{"1301 none", "1300 0", "1302 0", "1303 0", "1305 0 255,0,0", "1305 0 0,0,255"}));
    EXPECT_EQ(WithPrefixes(calls, {"1600"}).size(), 3u);
}

TEST_F(EngineCallsTest, DashLengthsFollowThePenWidth)
{
    // 600 dpi over a transparent background: dashes of 600 / 8 + w, gaps of 600 / 24 + w.
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        const EngineCallsBytes mix{0, 0, 13, 11};
        e.SetRop2Mix(ctx, mix.data());
        e.SetPen(ctx, Pen(kEngineCallsFlatCap | 1, 1, 0, 0xFFFFFF).data());
        Line(e, ctx, 10);
        Line(e, ctx, 12);
        e.SetPen(ctx, Pen(kEngineCallsFlatCap | 1, 3, 0, 0xFFFFFF).data());
        Line(e, ctx, 20);
        e.SetPen(ctx, Pen(kEngineCallsFlatCap, 3, 0, 0xFFFFFF).data());
        Line(e, ctx, 30);
    }));
    // At 600 dpi the base lengths are 75 and 25, so width 1 gives 76,26 and width 3 gives 78,28.
    // The second line sends nothing because the pattern has not changed, and the solid pen takes
    // the pattern away with "none".
    EXPECT_EQ(WithPrefixes(calls, {"1301"}), (Lines{"1301 76,26", "1301 78,28", "1301 none"}));
}

TEST_F(EngineCallsTest, PenStyleGivesCapJoinAndMiterLimit)
{
    struct Case {
        WORD style;
        WORD miterLimit;
        WORD width;
        Lines expected;
    };
    // The style holds the cap in the 0x0F00 digit (0, 1 and 2 become 1, 2 and 0) and the join in
    // the 0xF000 digit (0, 1 and 2 stay as they are). The miter limit follows in 1304 only for
    // join 2 with a limit that is not 0: the fourth row sends 4, the last row sends none.
    const std::vector<Case> cases{
        {0x0000, 10, 5, {"1300 5", "1302 1", "1303 0"}},
        {0x0100, 10, 1, {"1300 0", "1302 2", "1303 0"}},
        {0x0200 | 0x1000, 10, 2, {"1300 2", "1302 0", "1303 1"}},
        {0x0300 | 0x2000, 4, 2, {"1300 2", "1302 0", "1303 2", "1304 4"}},
        {0x2000, 0, 2, {"1300 2", "1302 1", "1303 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const Lines calls = Drawing(Record([&](RasterPageEngine& e, void* ctx) {
            EngineCallsBytes pen = Pen(c.style, c.width, 0, 0xFFFFFF);
            WriteAt<WORD>(pen.data(), 4, c.miterLimit);
            e.SetPen(ctx, pen.data());
            Line(e, ctx, 10);
        }));
        EXPECT_EQ(WithPrefixes(calls, {"1300", "1302", "1303", "1304"}), c.expected);
    }
}

TEST_F(EngineCallsTest, SixteenBitPointsUseTheSixteenBitEntries)
{
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        const std::int16_t curve[8] = {0, 0, 1, 5, 2, 5, 3, 0};
        e.Output(ctx, Command(kEngineCallsStroke, 1, 4).data(), curve);
        const std::int16_t line[6] = {0, 9, 4, 9, 8, 9};
        e.Output(ctx, Command(kEngineCallsStroke, 18, 3).data(), line);
    }));
    // Moves, lines and curves go to 1202, 1204 and 1208, where 32-bit points use 1201, 1203 and
    // 1207. The first point becomes the move, so 4 curve points leave 3 and 3 line points leave 2.
    EXPECT_EQ(WithPrefixes(calls, {"120"}), (Lines{"1202 0,0", "1208 3", "1202 0,9", "1204 2"}));
}

TEST_F(EngineCallsTest, CurvesContinueAnOpenFigure)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> curve;
        Lines expected;
    };
    // The line before the curve ends at 10,0. A curve of 4 points starting there needs no extra
    // line; one starting at 11,0 first gets a line to that point, the second "1203 1". With 3
    // points there is no starting point, so all of them belong to the curve.
    const std::vector<Case> cases{
        {"from the current point: no line back to it", {10, 0, 12, 4, 14, 4, 16, 0}, {"1201 0,0", "1203 1", "1207 3"}},
        {"from elsewhere: a line to the first point",
         {11, 0, 12, 4, 14, 4, 16, 0},
         {"1201 0,0", "1203 1", "1203 1", "1207 3"}},
        {"three points: all curve points", {12, 4, 14, 4, 16, 0}, {"1201 0,0", "1203 1", "1207 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines calls = Drawing(Record([&](RasterPageEngine& e, void* ctx) {
            const EngineCallsBytes begin{0, 0, 0, 0};
            e.BeginPath(ctx, begin.data());
            const std::int32_t line[4] = {0, 0, 10, 0};
            e.Output(ctx, Command(kEngineCallsWide | 1u, 18, 2).data(), line);
            e.Output(ctx, Command(kEngineCallsWide | 2u, 1, std::uint32_t(c.curve.size() / 2)).data(), c.curve.data());
            // Byte 1 holds the paint flags, so the collected path is stroked when it ends. The
            // single 1201 in the expected calls shows that line and curve form one figure.
            const EngineCallsBytes end{0, kEngineCallsStroke, 0, 0};
            e.EndPath(ctx, end.data());
        }));
        EXPECT_EQ(WithPrefixes(calls, {"120"}), c.expected);
    }
}

TEST_F(EngineCallsTest, BezierOfSevenPointsIsOneMoveAndTwoCurves)
{
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        const std::int32_t xy[14] = {0, 0, 1, 5, 2, 5, 3, 0, 4, 5, 5, 5, 6, 0};
        e.Output(ctx, Command(kEngineCallsStroke | kEngineCallsWide, 1, 7).data(), xy);
    }));
    // One point is the move and the other 6 make two curves of 3 points each, sent in a single
    // call.
    EXPECT_EQ(WithPrefixes(calls, {"120"}), (Lines{"1201 0,0", "1207 6"}));
}

TEST_F(EngineCallsTest, DashedPenOverAnOpaqueBackgroundStrokesTheGapsFirst)
{
    // 600 dpi: dashes of 600 / 8 + 1 and gaps of 600 / 24 + 1 dots.
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        e.SetPen(ctx, Pen(kEngineCallsFlatCap | 1, 1, 0x0000FF, 0x00FF00).data());
        Line(e, ctx, 10);
    }));
    EXPECT_EQ(WithPrefixes(calls, {"1301", "1305", "1308", "1218", "1600"}),
              (Lines{"1301 0,76,26,0", "1305 0 0,255,0", "1308 240", "1218", "1600", "1301 76,26", "1305 0 255,0,0",
                     "1600"}));
}

TEST_F(EngineCallsTest, ColourParametersFollowTheCorrectionOutsideCategoryMode)
{
    struct Case {
        WORD mode;
        WORD kind;
        std::int32_t category;
        const char* expected; // null: not sent
    };
    // The arguments differ by bit 6 alone: 131 or 195, 129 or 193, and 0 or 64 in the first place.
    // Mode and kind both count, as modes 1 and 0 with kind 0 give different sets, and kind 9 mixes
    // them. With category 1 or 11 the call is not made at all.
    const std::vector<Case> cases{
        {1, 0, 0, "1318 0,131,129,129"},
        {4, 2, 0, "1318 0,131,129,129"},
        {0, 0, 0, "1318 0,195,193,193"},
        {0, 53, 0, "1318 0,195,193,193"},
        {0, 10, 0, "1318 0,131,129,129"},
        {5, 52, 0, "1318 64,195,193,193"},
        {0, 7, 0, "1318 64,195,193,193"},
        {0, 9, 0, "1318 0,131,193,193"},
        {1, 0, 1, nullptr},
        {0, 2, 11, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.category));
        WriteAt<WORD>(ctx_.data(), 1630, c.mode);
        WriteAt<WORD>(ctx_.data(), 1632, c.kind);
        WriteAt<std::int32_t>(ctx_.data(), zq::dspl::kCtxDriverCategory, c.category);
        WriteAt<std::uint32_t>(ctx_.data(), 5028, 1u << 5); // no blank check in category mode
        // Nothing is drawn, so the call comes from the page itself. The lines are not passed
        // through Drawing, which would cut away the set-up.
        const Lines sent = WithPrefixes(Record([](RasterPageEngine&, void*) {}), {"1318"});
        EXPECT_EQ(sent, c.expected != nullptr ? Lines{c.expected} : Lines{});
    }
}

TEST_F(EngineCallsTest, PageModeComesFromTheContext)
{
    struct Case {
        std::uint32_t plain;   // context 5416
        WORD firstWord;        // context 0
        std::uint32_t control; // context 5384
        const char* expected;
    };
    // clang-format off
    const std::vector<Case> cases{
        {0, 0, 0, "1100 0"},
        {0, 1u << 14, 0, "1100 3"},
        {0, 1u << 14, 1u << 17, "1100 2"},
        {1, 1u << 14, 0, "1100 2"},
        {0, 0, 1u << 17, "1100 0"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        WriteAt<std::uint32_t>(ctx_.data(), 5416, c.plain);
        WriteAt<WORD>(ctx_.data(), 0, c.firstWord);
        WriteAt<std::uint32_t>(ctx_.data(), zq::dspl::kCtxColourControl, c.control);
        EXPECT_EQ(WithPrefixes(Record([](RasterPageEngine&, void*) {}), {"1100"}), Lines{c.expected});
    }
}

TEST_F(EngineCallsTest, HairlineWidthWidensPensAndNarrowRectangles)
{
    WriteAt<std::uint32_t>(ctx_.data(), zq::dspl::kCtxDeviceFlags, 1u << 12); // 600 dpi: 3 dots
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        e.SetPen(ctx, Pen(kEngineCallsFlatCap, 1, 0, 0xFFFFFF).data());
        Line(e, ctx, 10);
        e.SetBrush(ctx, Brush(0, 0x0000FF).data());
        // The stroke left the copy operation in the engine; the first
        // rectangle then sends blackness, so the second is not widened.
        const EngineCallsBytes black{0, 0, 1, 1};
        e.SetRop2Mix(ctx, black.data());
        // Two rectangles, each 1 dot wide and 15 high, given by opposite corners; the engine
        // receives position and size. The first goes out 3 wide as "5,5,3,15", the second keeps
        // its width of 1.
        const std::int32_t narrow[8] = {5, 5, 6, 20, 10, 5, 11, 20};
        e.Output(ctx, Command(kEngineCallsFill | kEngineCallsWide, 6, 4).data(), narrow);
    }));
    EXPECT_EQ(WithPrefixes(calls, {"1300", "1211"}), (Lines{"1300 3", "1211 5,5,3,15", "1211 10,5,1,15"}));
}

TEST_F(EngineCallsTest, ThinBlockFillsWidenToTheHairlineOnlyWhenCopyingTheBrush)
{
    WriteAt<std::uint32_t>(ctx_.data(), zq::dspl::kCtxDeviceFlags, 1u << 12); // 600 dpi: 3 dots
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        e.BitBlt32(ctx, zq::pngout::test::Blit(0xF0, 4, 4, 5, 40).data(), nullptr, nullptr, 0, 0);
        e.BitBlt32(ctx, zq::pngout::test::Blit(0xF0, 4, 4, 40, 6).data(), nullptr, nullptr, 0, 0);
        e.BitBlt32(ctx, zq::pngout::test::Blit(0x5A, 4, 4, 5, 40).data(), nullptr, nullptr, 0, 0);
    }));
    // The first block is 1 dot wide and the second 2 dots high; both grow to 3 in that direction
    // alone. The third has the same shape as the first but combines with the page through 0x5A, so
    // it stays 1 dot wide.
    EXPECT_EQ(WithPrefixes(calls, {"1211"}), (Lines{"1211 4,4,3,36", "1211 4,4,36,3", "1211 4,4,1,36"}));
}

EngineCallsBytes ClipRecord(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    EngineCallsBytes record(20, 0);
    // Bits 0 and 7 mark a record that sets a rectangle; the tests release a clip with a record of
    // zeros. The corners follow as four 32-bit values from offset 4.
    record[1] = 1u | (1u << 7);
    WriteAt(record.data(), 4, left);
    WriteAt(record.data(), 8, top);
    WriteAt(record.data(), 12, right);
    WriteAt(record.data(), 16, bottom);
    return record;
}

TEST_F(EngineCallsTest, ClipRectanglesAreSentOnceAndKeptOnOneLevel)
{
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        e.SetClip(ctx, ClipRecord(1, 2, 11, 22).data()); // no level open yet: one is pushed behind it
        e.SetClip(ctx, ClipRecord(1, 2, 11, 22).data()); // the same again: nothing to send
        e.SetClip(ctx, ClipRecord(3, 4, 5, 6).data());   // replaces the first on its level
        const EngineCallsBytes release(20, 0);
        e.SetClip(ctx, release.data()); // pop the level and push it again
        e.SetClip(ctx, release.data());
    }));
    // The page's end pops the level.
    EXPECT_EQ(WithPrefixes(calls, {"1211", "15"}), (Lines{"1211 1,2,10,20", "1500 0", "1502", "1211 3,4,2,2", "1500 0",
                                                          "1503", "1502", "1503", "1502", "1503"}));
}

TEST_F(EngineCallsTest, PathClipPopsEveryLevelClipsThenPushes)
{
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        const EngineCallsBytes begin{0, 0, 0, 0};
        // With no paint flag in byte 1 the finished path becomes the clip instead of being stroked
        // or filled.
        const EngineCallsBytes clipEnd{0, 0, 0, 0};
        const std::int32_t square[4] = {2, 2, 9, 9};
        for (int i = 0; i < 2; ++i) {
            e.BeginPath(ctx, begin.data());
            e.Output(ctx, Command(kEngineCallsWide, 6, 2).data(), square);
            e.EndPath(ctx, clipEnd.data());
        }
        e.SetClip(ctx, ClipRecord(3, 4, 5, 6).data()); // a level is open: the rectangle goes on it
    }));
    // The first path clips and opens a level. The second closes that level before it clips,
    // otherwise it would be cut by the first, and opens a new one. The rectangle then sends just
    // its clip, "1500 0", and the end of the page closes the level.
    EXPECT_EQ(WithPrefixes(calls, {"15"}), (Lines{"1500 1", "1502", "1503", "1500 1", "1502", "1500 0", "1503"}));
}

// The rectangle has equal left and right edges, so no 1211 is sent. A move to 7,8 and a line of
// one point take its place, and the empty area is still set as a clip, so that nothing drawn later
// escapes it.
TEST_F(EngineCallsTest, ZeroWidthClipIsAOnePointFigure)
{
    const Lines calls = Drawing(
        Record([](RasterPageEngine& e, void* ctx) { e.SetClip(ctx, ClipRecord(7, 8, 7, 30).data()); }));
    // The page's end releases the level.
    EXPECT_EQ(WithPrefixes(calls, {"12", "15"}), (Lines{"1201 7,8", "1203 1", "1210", "1500 0", "1502", "1503"}));
}

TEST_F(EngineCallsTest, MixOfTwoCopyBytesDrawsWithTheBrushCopy)
{
    const Lines calls = Drawing(Record([](RasterPageEngine& e, void* ctx) {
        const EngineCallsBytes mix{0, 0, 13, 13};
        e.SetRop2Mix(ctx, mix.data());
        const std::int32_t xy[4] = {0, 0, 4, 4};
        e.Output(ctx, Command(kEngineCallsFill | kEngineCallsWide, 6, 2).data(), xy);
        const EngineCallsBytes xorMix{0, 0, 7, 7};
        e.SetRop2Mix(ctx, xorMix.data());
        e.Output(ctx, Command(kEngineCallsFill | kEngineCallsWide, 6, 2).data(), xy);
    }));
    // The numbers are raster operations in decimal: 240 is 0xF0, which copies the brush, and 90 is
    // 0x5A, which combines brush and page by exclusive or. They come from the mix bytes 13 (copy)
    // and 7 (exclusive or).
    EXPECT_EQ(WithPrefixes(calls, {"1308"}), (Lines{"1308 240", "1308 90"}));
}

TEST(HairlineWidth, FollowsTheDeviceLineAndResolution)
{
    struct Case {
        std::uint32_t deviceFlags;
        std::int32_t category;
        WORD resolution;
        WORD expected;
    };
    // Bit 12 of the device flags asks for the wider line, and 300, 600 and 1200 dpi give 2, 3 and
    // 4 dots. The result is 0 for a resolution outside these, such as 360, without the bit, or in
    // category mode.
    const std::vector<Case> cases{
        {1u << 12, 0, 300, 2}, {1u << 12, 0, 600, 3}, {1u << 12, 0, 1200, 4},
        {1u << 12, 0, 360, 0}, {0, 0, 600, 0},        {1u << 12, 1, 600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        // The context has no spool output and so no printer to ask, which leaves the table for the
        // resolution as the source of the width.
        std::vector<unsigned char> ctx(zq::dspl::kContextSize);
        WriteAt(ctx.data(), zq::dspl::kCtxDeviceFlags, c.deviceFlags);
        WriteAt(ctx.data(), zq::dspl::kCtxDriverCategory, c.category);
        WriteAt(ctx.data(), zq::dspl::kCtxResolutionX, c.resolution);
        EXPECT_EQ(RasterPageEngine::HairlineWidth(ctx.data()), c.expected);
    }
}

TEST(HairlineWidth, PrinterValueWinsWhenItIsFourBytes)
{
    zq::test::ScopedSystemRoot root;
    HANDLE printer = zq::pngout::test::AddTestPrinter(u"HairlinePrinter");
    ASSERT_NE(printer, nullptr);
    std::vector<unsigned char> ctx(zq::dspl::kContextSize);
    std::vector<unsigned char> out(zq::dspl::kSpoolOutputSize);
    // The printer is reached from the context through the spool output, so both links are needed
    // before a stored width can be found.
    zq::dspl::WritePointerAt(out.data(), zq::dspl::kOutPrinter, printer);
    zq::dspl::WritePointerAt(ctx.data(), zq::dspl::kCtxSpoolOutput, out.data());
    WriteAt<std::uint32_t>(ctx.data(), zq::dspl::kCtxDeviceFlags, 1u << 12);
    WriteAt<WORD>(ctx.data(), zq::dspl::kCtxResolutionX, 600);
    EXPECT_EQ(RasterPageEngine::HairlineWidth(ctx.data()), 3);
    DWORD five = 5;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"HairLineWidth"), REG_DWORD, reinterpret_cast<LPBYTE>(&five),
                              sizeof(five)),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The stored 5 replaces the 3 that the resolution gives. The 2-byte value stored next is
    // ignored, and the width returns to 3 instead of becoming 2.
    EXPECT_EQ(RasterPageEngine::HairlineWidth(ctx.data()), 5);
    const WORD two = 2;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"HairLineWidth"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<WORD*>(&two)), sizeof(two)),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(RasterPageEngine::HairlineWidth(ctx.data()), 3) << "a value of another size is not a width";
    ClosePrinter(printer);
}

using CategoryPageTest = zq::pngout::test::RasterPageTest;

TEST_F(CategoryPageTest, AttributePlaneAndBlankCheckByMode)
{
    struct Case {
        const char* name;
        std::int32_t category;
        std::uint32_t categoryFlags; // context 5028
        std::uint32_t printFlags;    // context 5332
        WORD blankWord;              // context 5056
        BYTE attribute;              // of every dot
        BOOL blank;
    };
    // Each case is rendered twice, first with a fill and then empty, and the blank result belongs
    // to the empty page. An attribute of 255 means that no attribute plane was delivered. Bit 5 at
    // 5028 turns the blank check off, and bit 18 there asks for barcode marking, which fills the
    // plane with the normal attribute.
    const std::vector<Case> cases{
        {"outside category mode: the engine's attribute, blank check off", 0, 0, 0, 0, 0, FALSE},
        {"outside category mode, blank check asked", 0, 0, 0, 1u << 8, 0, TRUE},
        {"category mode: no attribute plane, blank check on", 1, 0, 0, 0, 255, TRUE},
        {"category mode, blank check turned off", 11, 1u << 5, 0, 0, 255, FALSE},
        {"category mode, duplex: no blank check", 1, 0, 1u << 12, 0, 255, FALSE},
        {"category mode with barcodes: the normal attribute everywhere", 1, (1u << 18) | (1u << 5), 0, 0, 9, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAt(ctx_.data(), zq::dspl::kCtxDriverCategory, c.category);
        WriteAt(ctx_.data(), 5028, c.categoryFlags);
        WriteAt(ctx_.data(), 5332, c.printFlags);
        WriteAt(ctx_.data(), 5056, c.blankWord);
        // Byte 4670 is the attribute for ordinary dots and 4671 the one for barcodes. No barcode
        // is drawn here, so 200 must not appear in any case.
        WriteAt<BYTE>(ctx_.data(), 4670, 9);
        WriteAt<BYTE>(ctx_.data(), 4671, 200);
        ASSERT_TRUE(RenderPage([](RasterPageEngine& e, void* ctx) {
            e.SetBrush(ctx, Brush(0, 0xFF0000).data());
            const std::int32_t xy[4] = {2, 2, 6, 6};
            if (e.Output(ctx, Command(kEngineCallsFill | kEngineCallsWide, 6, 2).data(), xy) != 1)
                ADD_FAILURE() << "fill";
        }));
        EXPECT_EQ(lastPageBlank_, FALSE) << "a page with a fill is never blank";
        EXPECT_EQ(WrongPixels({{2, 2, 6, 6, 0xFF0000}}), 0u);
        std::size_t otherAttribute = 0;
        for (std::int32_t y = 0; y < std::int32_t(height_); ++y) {
            for (std::int32_t x = 0; x < std::int32_t(width_); ++x)
                otherAttribute += AttributeAt(x, y) != c.attribute;
        }
        EXPECT_EQ(otherAttribute, 0u);
        ASSERT_TRUE(RenderPage([](RasterPageEngine&, void*) {}));
        EXPECT_EQ(lastPageBlank_, c.blank);
    }
}

} // namespace

namespace {

// With barcode marking on, the engine holds a page in memory, and that memory has to follow a
// reset to a new size. One engine renders both pages: the first is 64 dots wide, the second 100,
// and its fill lies between x 70 and 90, where a page kept at the old width would lose it.
TEST_F(CategoryPageTest, HeldPageFollowsADeviceResetToAWiderPage)
{
    WriteAt(ctx_.data(), zq::dspl::kCtxDriverCategory, std::int32_t{1});
    WriteAt(ctx_.data(), 5028, (1u << 18) | (1u << 5));
    WriteAt<BYTE>(ctx_.data(), 4670, 9);
    RasterPageEngine engine;
    ASSERT_EQ(engine.StartDoc(ctx_.data()), 1);
    const auto fill = [](RasterPageEngine& e, void* ctx) {
        e.SetBrush(ctx, Brush(0, 0xFF0000).data());
        const std::int32_t xy[4] = {70, 2, 90, 6};
        if (e.Output(ctx, Command(kEngineCallsFill | kEngineCallsWide, 6, 2).data(), xy) != 1)
            ADD_FAILURE() << "fill";
    };
    ASSERT_TRUE(RenderPageOf(engine, [](RasterPageEngine&, void*) {}));
    EXPECT_EQ(width_, 64u);
    // The reset takes the new context and the old one together, so the change is made in a copy
    // and ctx_ takes it over only after the reset has succeeded.
    std::vector<unsigned char> wider = ctx_;
    WriteAt<std::int32_t>(wider.data(), zq::dspl::kCtxPageWidth, 100);
    ASSERT_EQ(engine.ResetDevice(wider.data(), ctx_.data()), 1);
    ctx_ = wider;
    ASSERT_TRUE(RenderPageOf(engine, fill));
    EXPECT_EQ(engine.EndDoc(ctx_.data()), 1);
    EXPECT_EQ(width_, 100u);
    EXPECT_EQ(WrongPixels({{70, 2, 90, 6, 0xFF0000}}), 0u);
    std::size_t otherAttribute = 0;
    for (std::int32_t y = 0; y < std::int32_t(height_); ++y) {
        for (std::int32_t x = 0; x < std::int32_t(width_); ++x)
            otherAttribute += AttributeAt(x, y) != 9;
    }
    EXPECT_EQ(otherAttribute, 0u);
}

TEST_F(CategoryPageTest, BarsDrawnOnAPageAreMarkedAsABarcode)
{
    // Twelve bars 100 dots long at 300 dpi, as the detector's defaults ask.
    WriteAt<std::int32_t>(ctx_.data(), zq::dspl::kCtxPageWidth, 200);
    WriteAt<std::int32_t>(ctx_.data(), zq::dspl::kCtxPageHeight, 150);
    WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxResolutionX, 300);
    WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxResolutionY, 300);
    WriteAt(ctx_.data(), zq::dspl::kCtxDriverCategory, std::int32_t{1});
    WriteAt(ctx_.data(), 5028, (1u << 18) | (1u << 5));
    WriteAt<BYTE>(ctx_.data(), 4670, 9);
    WriteAt<BYTE>(ctx_.data(), 4671, 200);
    ASSERT_TRUE(RenderPage([](RasterPageEngine& e, void* ctx) {
        std::vector<std::int32_t> bars;
        // Each bar is 3 dots thick and starts 7 dots below the last, leaving gaps of 4. The first
        // covers rows 20 to 22 and the twelfth rows 97 to 99; two corner points per bar make the
        // 24 points of the command.
        for (std::int32_t i = 0; i < 12; ++i)
            bars.insert(bars.end(), {20, 20 + 7 * i, 120, 23 + 7 * i});
        if (e.Output(ctx, Command(kEngineCallsFill | kEngineCallsWide, 6, 24).data(), bars.data()) != 1)
            ADD_FAILURE() << "bars";
    }));
    std::size_t wrong = 0;
    for (std::int32_t y = 0; y < 150; ++y) {
        for (std::int32_t x = 0; x < 200; ++x) {
            // The barcode is the whole box around the bars, gaps included: x from 20 to 119 and y
            // from 20 to 99, since 20 + 7 * 11 + 3 is 100. Dots outside it keep the ordinary
            // attribute 9.
            const bool inBarcode = x >= 20 && x < 120 && y >= 20 && y < 20 + 7 * 11 + 3;
            wrong += AttributeAt(x, y) != (inBarcode ? 200 : 9);
        }
    }
    EXPECT_EQ(wrong, 0u);
    // Row 21 lies in the first bar and row 24 in the gap below it, so marking the box has changed
    // the attributes and not the colours.
    EXPECT_EQ(ColourAt(50, 21), 0x000000u);
    EXPECT_EQ(ColourAt(50, 24), 0xFFFFFFu);
}

} // namespace
