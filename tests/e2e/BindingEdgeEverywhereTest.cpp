// The binding edge named the same everywhere a user meets it, on both sample
// printers and in every layout: the words of the binding radio that is
// ticked and of the other two, the bar both preview pictures of the main
// page draw, the value the presets dialog's list gives the binding position
// and the two-sided line of the current-settings list (the popup's), the edge
// the printing preferences store (function 27, with the edge the sheet is
// turned over on, function 117) and the job the server receives
// (`BindingPosition`, `TwoSidePrinting`). Long and short are the sheet's as
// it is printed: "Long edge" binds on a long edge of the sheet the preview
// draws, "Short edge" on a short one. The sheet reopened and closed with OK,
// without a change, stores the same record byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/WideString.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/Printers.h"
#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/support/DocumentSheet.h"
#include "tests/support/SettingsListing.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

// The sample preview pictures: the binding bar, and the frame of the sheet
// it lies on.
constexpr BYTE kBindingBar[] = {200, 30, 30};
constexpr BYTE kSheetFrame[] = {90, 90, 90};
// A radio button as the window layer draws it: a circle 13 pixels across
// (its outline 6 pixels from the centre), white inside, and a 5 x 5 dot in
// the middle when it is ticked.
constexpr BYTE kRadioOutline[] = {128, 128, 128};
constexpr BYTE kWhite[] = {255, 255, 255};
constexpr BYTE kBlack[] = {0, 0, 0};
constexpr int kRadioOutlineAt = 6, kRadioDot = 2, kRadioRing = 5;

const char* const kEdges[] = {"Left", "Right", "Top"}; // by element of function 27
const char* const kRadios[] = {"1403", "1404", "1405"};

bool Is(const PixelBuffer& image, int x, int y, const BYTE (&rgb)[3])
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return false;
    const BYTE* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2];
}

// A binding bar of a preview picture: the edge of its sheet it lies on,
// whether that is one of the sheet's long edges, and the sheet's shape.
struct Bar {
    std::string edge;
    bool longEdge = false;
    bool wideSheet = false;
};

// How many pixels of the sheet's frame run on from (x, y) in one direction.
int FrameRun(const PixelBuffer& image, int x, int y, int dx, int dy)
{
    int run = 0;
    for (; Is(image, x, y, kSheetFrame); x += dx, y += dy)
        ++run;
    return run;
}

// Every bar in the picture: each patch of the bar's colour, on the side of
// its sheet where the sheet's frame does not run on beyond it (the bar lies
// on the frame of its edge, and the frames of the two edges beside it run
// from its ends across the sheet).
std::vector<Bar> BindingBars(const PixelBuffer& image)
{
    std::vector<Bar> bars;
    std::vector<bool> seen(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (seen[static_cast<std::size_t>(y) * image.width + x] || !Is(image, x, y, kBindingBar))
                continue;
            int left = x, right = x, top = y, bottom = y;
            std::vector<std::pair<int, int>> patch = {{x, y}};
            seen[static_cast<std::size_t>(y) * image.width + x] = true;
            for (std::size_t i = 0; i < patch.size(); ++i) {
                const auto [px, py] = patch[i];
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
                for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (Is(image, nx, ny, kBindingBar) && !seen[static_cast<std::size_t>(ny) * image.width + nx]) {
                        seen[static_cast<std::size_t>(ny) * image.width + nx] = true;
                        patch.emplace_back(nx, ny);
                    }
                }
            }
            const int width = right - left + 1, height = bottom - top + 1;
            Bar bar;
            int across = 0; // the sheet's size across the bar
            if (height > width) {
                const int onRight = FrameRun(image, right + 1, top, 1, 0),
                          onLeft = FrameRun(image, left - 1, top, -1, 0);
                bar.edge = onRight > onLeft ? "Left" : "Right";
                across = width + std::max(onRight, onLeft);
                bar.wideSheet = across > height;
                bar.longEdge = height > across;
            } else {
                const int below = FrameRun(image, left, bottom + 1, 0, 1),
                          above = FrameRun(image, left, top - 1, 0, -1);
                bar.edge = below > above ? "Top" : "Bottom";
                across = height + std::max(below, above);
                bar.wideSheet = width > across;
                bar.longEdge = width > across;
            }
            bars.push_back(bar);
        }
    }
    return bars;
}

// Whether a radio button is drawn centred on (x, y); ticked tells whether
// its dot is there.
bool RadioAt(const PixelBuffer& image, int x, int y, bool* ticked)
{
    for (const auto& [dx, dy] :
         {std::pair{kRadioOutlineAt, 0}, {-kRadioOutlineAt, 0}, {0, kRadioOutlineAt}, {0, -kRadioOutlineAt}})
        if (!Is(image, x + dx, y + dy, kRadioOutline))
            return false;
    for (int d = kRadioDot + 1; d <= kRadioRing; ++d)
        if (!Is(image, x + d, y, kWhite) || !Is(image, x - d, y, kWhite) || !Is(image, x, y + d, kWhite) ||
            !Is(image, x, y - d, kWhite))
            return false;
    bool dot = true, blank = true;
    for (int dy = -kRadioDot; dy <= kRadioDot; ++dy)
        for (int dx = -kRadioDot; dx <= kRadioDot; ++dx) {
            dot = dot && Is(image, x + dx, y + dy, kBlack);
            blank = blank && Is(image, x + dx, y + dy, kWhite);
        }
    *ticked = dot;
    return dot || blank;
}

// The ticked radio of the lowest row of radio buttons (the main page's
// binding radios, below its orientation radios), from the left: 0, 1 or 2;
// -1 when that row has not three radios with one ticked.
int TickedBindingRadio(const PixelBuffer& image)
{
    int row = -1;
    std::vector<std::pair<int, bool>> radios; // x, ticked
    for (int y = image.height - 1; y >= 0 && row < 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            bool ticked = false;
            if (RadioAt(image, x, y, &ticked)) {
                row = y;
                radios.emplace_back(x, ticked);
            }
        }
    }
    const auto ticked = std::count_if(radios.begin(), radios.end(), [](const auto& radio) { return radio.second; });
    if (radios.size() != 3 || ticked != 1)
        return -1;
    return static_cast<int>(std::find_if(radios.begin(), radios.end(), [](const auto& radio) { return radio.second; }) -
                            radios.begin());
}

using zq::test::ElementOf;

// The text --show-text printed for a control.
std::string ShownText(const std::string& out, const std::string& control)
{
    const std::string mark = "text " + control + ": ";
    const std::size_t at = out.find(mark);
    if (at == std::string::npos)
        return "(not shown)";
    const std::size_t end = out.find('\n', at);
    return out.substr(at + mark.size(), end - at - mark.size());
}

// A layout: the choices that make it, each a run of the main page ended with
// OK ("CUSTOM" stands for the custom size's entry in the paper list), and the
// shape of the sheet as it is printed and read.
struct Layout {
    const char* name;
    std::vector<std::vector<std::string>> steps;
    bool booklet;
    bool wide;
};

const std::vector<std::string> kWideCustomSize = {"--select", "1006=CUSTOM", "--answer", "ok",
                                                  "--text",   "2923=297.0",  "--text",   "2925=210.0"};

const Layout kLayouts[] = {
    {"Portrait", {}, false, false},
    {"Landscape", {{"--click", "1013"}}, false, true},
    {"WiderThanLong", {kWideCustomSize}, false, true},
    {"WiderThanLongLandscape", {kWideCustomSize, {"--click", "1013"}}, false, false},
    {"TwoPagesPerSheet", {{"--select", "1040=1"}}, false, true},
    {"TwoPagesPerSheetLandscape", {{"--click", "1013", "--select", "1040=1"}}, false, false},
    {"FourPagesPerSheet", {{"--select", "1040=2"}}, false, false},
    {"Booklet", {}, true, false},
    {"BookletLandscape", {{"--click", "1013"}}, true, true},
    // The wide page fitted onto Letter prints on an upright sheet.
    {"WiderThanLongFittedOntoLetter", {kWideCustomSize, {"--select", "1401=1"}}, false, false},
};

// A choice of the edge: a run of the main page or of the layout page (3),
// and the edge it binds on.
struct Choice {
    const char* name;
    std::vector<std::string> actions;
    enum { LongEdge, ShortEdge, RightEdge } binds;
};

const Choice kTwoSidedChoices[] = {
    {"the two-sided box", {"--click", "1402"}, Choice::LongEdge},
    {"Short edge in the list", {"--page", "3", "--select", "1203=2"}, Choice::ShortEdge},
    {"the right edge's radio", {"--click", "1404"}, Choice::RightEdge},
};
const Choice kBookletChoices[] = {
    {"Booklet, long edge in the list", {"--page", "3", "--select", "1203=3"}, Choice::LongEdge},
    {"Booklet, short edge in the list", {"--page", "3", "--select", "1203=4"}, Choice::ShortEdge},
    {"the right edge's radio", {"--click", "1404"}, Choice::RightEdge},
};

class BindingEdgeEverywhereTest : public SamplePrintersOnServerTest,
                                  public ::testing::WithParamInterface<std::tuple<const char*, int>> {
protected:
    void SetUp() override
    {
        SamplePrintersOnServerTest::SetUp();
        if (HasFatalFailure())
            return;
        std::u16string name = zq::Utf8ToWide(Printer());
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr)) << Printer();
        sheets_ = std::make_unique<DriverSheets>(printer_, name);
        ASSERT_TRUE(sheets_->Loaded()) << "the driver module of " << Printer();
    }
    void TearDown() override
    {
        sheets_.reset();
        if (printer_)
            ClosePrinter(printer_);
    }

    const char* Printer() const { return std::get<0>(GetParam()); }
    const Layout& TheLayout() const { return kLayouts[std::get<1>(GetParam())]; }

    void Properties(std::vector<std::string> actions)
    {
        for (std::string& action : actions)
            if (action == "1006=CUSTOM")
                action = "1006=" + PaperIndex(Printer(), "Custom Paper Size");
        actions.insert(actions.begin(), {"properties", Printer()});
        actions.push_back("--ok");
        const ProcessResult r = Spool(actions);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }

    // The printing preferences as the next document gets them: its DEVMODE,
    // byte for byte.
    std::string Record()
    {
        const std::string file = (files_.path() / "document.dev").string();
        const ProcessResult document = Spool({"devmode", "document", Printer(), "--out", file});
        EXPECT_EQ(document.exitCode, 0) << document.err;
        return ReadFileBytes(file);
    }

    // ... and the settings it gives, one function a line.
    std::string Settings()
    {
        const ProcessResult settings = Spool(
            {"settings", Printer(), "--devmode", (files_.path() / "document.dev").string()});
        EXPECT_EQ(settings.exitCode, 0) << settings.err;
        return settings.out;
    }

    // What the printing preferences opened on the record show of the binding
    // edge outside the main page's own controls: the presets dialog's value
    // of the binding position, and the current-settings list's two-sided
    // line. The sheet is cancelled.
    std::pair<std::string, std::string> PresetsAndPopupWords(const std::string& record)
    {
        std::pair<std::string, std::string> words;
        sheets_->RunDocumentSheet(
            std::vector<BYTE>(record.begin(), record.end()),
            [&](HWND sheet) {
                HWND main = PageOf(sheet, kMainPage);
                ASSERT_NE(main, nullptr) << "the main page";
                words.first = zq::WideToUtf8(PresetListValue(main, u"Binding Position"));
                words.second = zq::WideToUtf8(TwoSidedLine(main));
            },
            false);
        return words;
    }

    static constexpr WORD kMainPage = 101;
    HANDLE printer_ = nullptr;
    std::unique_ptr<DriverSheets> sheets_;
};

} // namespace

TEST_P(BindingEdgeEverywhereTest, EveryPlaceNamesTheEdgeTheSheetIsBoundOn)
{
    const Layout& layout = TheLayout();
    for (const auto& step : layout.steps)
        ASSERT_NO_FATAL_FAILURE(Properties(step));
    for (const Choice& choice : layout.booklet
                                    ? std::vector<Choice>(std::begin(kBookletChoices), std::end(kBookletChoices))
                                    : std::vector<Choice>(std::begin(kTwoSidedChoices), std::end(kTwoSidedChoices))) {
        SCOPED_TRACE(std::string(Printer()) + ", " + layout.name + ": " + choice.name);
        ASSERT_NO_FATAL_FAILURE(Properties(choice.actions));
        const std::string record = Record(), settings = Settings();

        // The edge of the sheet as it is read: "Long edge" binds on the left
        // of an upright sheet and on the top of a wide one, "Short edge" the
        // other way round; the right edge is a long one of an upright sheet.
        const long edge = ElementOf(settings, 27), turnedOver = ElementOf(settings, 117);
        const bool sidesAreLong = !layout.wide;
        long wantEdge = 1;
        bool wantLong = sidesAreLong;
        if (choice.binds == Choice::LongEdge) {
            wantEdge = layout.wide ? 2 : 0;
            wantLong = true;
        } else if (choice.binds == Choice::ShortEdge) {
            wantEdge = layout.wide ? 0 : 2;
            wantLong = false;
        }
        ASSERT_EQ(edge, wantEdge) << settings;
        EXPECT_EQ(turnedOver, wantLong ? 2 : 3) << "the edge the sheet is turned over on\n" << settings;
        EXPECT_EQ(ElementOf(settings, 26), layout.booklet ? 2 : 1) << settings;
        const std::string kind = wantLong ? "long" : "short";

        // The presets dialog's list names the edge; the current-settings
        // list the edge the sheet is turned over on, as the radio names it.
        const auto [listed, popup] = PresetsAndPopupWords(record);
        EXPECT_EQ(listed, std::string(kEdges[edge]) + " Edge") << "the presets dialog's list";
        EXPECT_EQ(popup, std::string(layout.booklet ? "Booklet" : "On") + " (Flip on " + (wantLong ? "Long" : "Short") +
                             " Edge)")
            << "the current-settings list";

        // The main page opened again, read, and closed with OK.
        const std::string picture = (files_.path() / "main.png").string();
        const ProcessResult main = Spool({"properties", Printer(), "--show-text", kRadios[0], "--show-text", kRadios[1],
                                          "--show-text", kRadios[2], "--screenshot", picture, "--ok"});
        ASSERT_EQ(main.exitCode, 0) << main.err;
        EXPECT_EQ(Record(), record) << "the sheet closed with OK and no change stores the same record";

        // Each radio names its own edge, the sides and the top as long or
        // short as the sheet has them; the ticked one is the edge stored.
        for (int i = 0; i < 3; ++i) {
            const bool isLong = i == 2 ? !sidesAreLong : sidesAreLong;
            EXPECT_EQ(ShownText(main.out, kRadios[i]), std::string(kEdges[i]) + (isLong ? " (long)" : " (short)"))
                << "the radio " << kRadios[i];
        }
        PixelBuffer image;
        ASSERT_TRUE(LoadPng(picture, image));
        EXPECT_EQ(TickedBindingRadio(image), edge) << "the ticked radio";

        // Both preview pictures draw the bar on that edge of the sheet as
        // it is printed.
        const std::vector<Bar> bars = BindingBars(image);
        EXPECT_EQ(bars.size(), 2u) << "the sheet, and the sheet with every overlay";
        for (const Bar& bar : bars) {
            EXPECT_EQ(bar.edge, kEdges[edge]) << "the preview's bar";
            EXPECT_EQ(bar.longEdge ? "long" : "short", kind) << "the preview's bar";
            EXPECT_EQ(bar.wideSheet, layout.wide) << "the preview's sheet";
        }

        // The job names the same edge.
        const auto job = Print(Printer());
        ASSERT_FALSE(job.empty());
        EXPECT_EQ(job.at("BindingPosition"), kEdges[edge]);
        EXPECT_EQ(job.at("TwoSidePrinting"), wantLong ? "LongEdge" : "ShortEdge");
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrinters, BindingEdgeEverywhereTest,
                         ::testing::Combine(::testing::Values("Ink", "Page"),
                                            ::testing::Range(0, static_cast<int>(std::size(kLayouts)))),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" + kLayouts[std::get<1>(info.param)].name;
                         });

} // namespace zq::test
