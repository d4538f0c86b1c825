// Pictures of the colour adjustment dialog that the main page's colour button
// opens on the sample ink printer: wide and narrow by the adjustment method,
// and after a drag on the colour circle, where the adjusted sample no longer
// looks like the sample before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UiDriverInstall.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

// The sample ink model with the adjustment method (82) as a number, so that
// the test picks the wide or the narrow dialog, and the colour circle switched
// on (91 at 2).
std::string SampleModel(int method)
{
    std::string text = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQCFGXI.XML");
    const auto replace = [&text](int fid, const std::string& with) {
        const std::string open = "<F f=\"" + std::to_string(fid) + "\" t=";
        const auto at = text.find(open);
        const auto close = at == std::string::npos ? at : text.find("</F>", at);
        EXPECT_NE(close, std::string::npos) << "function " << fid << " is not in the sample model";
        if (close != std::string::npos)
            text.replace(at, close + 4 - at, with);
    };
    replace(82,
            "<F f=\"82\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"0\" x=\"10\">" + std::to_string(method) + "</V></E></F>");
    replace(91, "<F f=\"91\" t=\"0\"><E e=\"1\"/><E e=\"2\" D=\"t\"/></F>");
    return text;
}

// Dialog units are 1.5 pixels wide at the dialogs' font.
constexpr double kPixelsPerUnit = 1.5;
constexpr int kWideUnits = 344;
// Twice the distance of the centres of the whole group (4 to 340) and the
// balance group (8 to 200).
constexpr int kDifferenceUnits = (4 + 340) - (8 + 200);
// The samples stand 60 units apart.
constexpr int kSampleDistanceUnits = 60;
constexpr int kSampleWidth = 64, kSampleHeight = 48;

struct Sample {
    int width = 0;
    int height = 0;
    std::vector<BYTE> rgb; // rows from the top
};

// The 24-bit sample bitmap the sample resources hold.
Sample LoadSample()
{
    std::ifstream in(fs::path(ZQ_TEST_DATA_DIR) / "ui" / "coloursample.bmp", std::ios::binary);
    std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Sample s;
    s.width = kSampleWidth;
    s.height = kSampleHeight;
    const std::size_t stride = (static_cast<std::size_t>(s.width) * 3 + 3) & ~std::size_t{3};
    constexpr std::size_t kPixelsAt = 54;
    if (file.size() < kPixelsAt + stride * static_cast<std::size_t>(s.height))
        return {};
    for (int y = 0; y < s.height; ++y) {
        const BYTE* row = &file[kPixelsAt + stride * static_cast<std::size_t>(s.height - 1 - y)];
        for (int x = 0; x < s.width; ++x)
            s.rgb.insert(s.rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
    }
    return s;
}

const BYTE* At(const zq::PixelBuffer& image, int x, int y)
{
    return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

bool MatchesAt(const zq::PixelBuffer& image, const Sample& sample, int left, int top)
{
    for (int y = 0; y < sample.height; ++y)
        for (int x = 0; x < sample.width; ++x) {
            const BYTE* p = At(image, left + x, top + y);
            const BYTE* s = &sample.rgb[(static_cast<std::size_t>(y) * sample.width + x) * 3];
            if (p[0] != s[0] || p[1] != s[1] || p[2] != s[2])
                return false;
        }
    return true;
}

// Where the unadjusted sample stands in the picture.
std::optional<POINT> FindSample(const zq::PixelBuffer& image, const Sample& sample)
{
    for (int top = 0; top + sample.height <= image.height; ++top)
        for (int left = 0; left + sample.width <= image.width; ++left)
            if (MatchesAt(image, sample, left, top))
                return POINT{left, top};
    return std::nullopt;
}

// The largest difference of a colour byte between the two rectangles.
int LargestDifference(const zq::PixelBuffer& image, POINT a, POINT b, int width, int height)
{
    int largest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(At(image, a.x + x, a.y + y)[c] - At(image, b.x + x, b.y + y)[c]));
    return largest;
}

bool IsPlain(const zq::PixelBuffer& image, POINT at, int width, int height)
{
    const BYTE* first = At(image, at.x, at.y);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (At(image, at.x + x, at.y + y)[c] != first[c])
                    return false;
    return true;
}

class ZqspoolColourDialogTest : public ::testing::Test {
protected:
    // The sample ink printer as the README installs it, its model of the
    // ink line (the printer's copy and the language bases it is compared
    // with) changed.
    void Install(int method)
    {
        zq::test::InstallSamplePrinter("Ink Printer", "ink");
        if (HasFatalFailure())
            return;
        const std::string model = SampleModel(method);
        const fs::path driver = zq::MapWindowsPath(std::u16string_view(zq::kDriverPath));
        const fs::path data = zq::MapWindowsPath(
            std::u16string_view(u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver"));
        // The printer's own copy lies in a folder of its queue.
        std::vector<fs::path> models;
        for (const fs::path& folder : {driver, data})
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.path().filename().string().rfind("ZQCFGXI", 0) == 0)
                    models.push_back(entry.path());
        for (const fs::path& file : models)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << model;
        // The queue's settings were made from the model it was installed
        // with; it starts again from the driver's default of the changed one.
        const fs::path defaults = dir.path() / "default.dev";
        const ProcessResult made = Zqspool({"devmode", "default", "Ink Printer", "--out", defaults.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        std::string devMode = zq::test::ReadFileBytes(defaults);
        ASSERT_FALSE(devMode.empty());
        std::u16string name = u"Ink Printer";
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &administer));
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devMode.data())};
        const BOOL set = SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
        ClosePrinter(printer);
        ASSERT_TRUE(set);
    }
    std::string Picture() const { return (dir.path() / "colour.png").string(); }
    // Opens the colour dialog by the main page's colour button with the
    // actions after it.
    zq::PixelBuffer Shoot(const std::vector<std::string>& actions)
    {
        std::vector<std::string> args = {"properties", "Ink Printer", "--click", "36520"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.insert(args.end(), {"--screenshot", Picture()});
        const ProcessResult r = Zqspool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        zq::PixelBuffer image;
        EXPECT_TRUE(zq::LoadPng(Picture(), image)) << "no picture";
        return image;
    }
    // The largest difference between the samples before and after; -1 when
    // the sample before is not in the picture.
    int SampleDifference(const zq::PixelBuffer& image)
    {
        const Sample sample = LoadSample();
        EXPECT_FALSE(sample.rgb.empty()) << "the sample bitmap cannot be read";
        const std::optional<POINT> before = FindSample(image, sample);
        if (!before)
            return -1;
        const POINT after{before->x + static_cast<int>(kSampleDistanceUnits * kPixelsPerUnit), before->y};
        if (after.x + kSampleWidth > image.width)
            return -1;
        EXPECT_FALSE(IsPlain(image, after, kSampleWidth, kSampleHeight)) << "the sample after is empty";
        return LargestDifference(image, *before, after, kSampleWidth, kSampleHeight);
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
    zq::test::ScopedTempDir dir;
};

} // namespace

TEST_F(ZqspoolColourDialogTest, WideDialogShowsBothSamplesAlike)
{
    Install(0);
    const zq::PixelBuffer image = Shoot({});
    EXPECT_EQ(image.width, static_cast<int>(kWideUnits * kPixelsPerUnit));
    const int difference = SampleDifference(image);
    ASSERT_GE(difference, 0) << "the sample before is not in the picture";
    // Nothing adjusted yet: the sample after is the sample, give or take
    // the rounding of the tone curve.
    EXPECT_LE(difference, 1);
}

TEST_F(ZqspoolColourDialogTest, NarrowDialogLeavesTheSamplesOut)
{
    Install(1);
    const zq::PixelBuffer image = Shoot({});
    EXPECT_EQ(image.width, static_cast<int>((kWideUnits - kDifferenceUnits) * kPixelsPerUnit));
    EXPECT_FALSE(FindSample(image, LoadSample()).has_value()) << "the narrow dialog shows no sample";
}

TEST_F(ZqspoolColourDialogTest, DragOnTheCircleChangesTheSampleAfter)
{
    Install(0);
    // From the centre of the circle towards its top left.
    const zq::PixelBuffer image = Shoot({"--drag", "1770=76,76:36,26"});
    const int difference = SampleDifference(image);
    ASSERT_GE(difference, 0) << "the sample before is not in the picture";
    EXPECT_GT(difference, 8) << "the balance of the drag shows in the sample after";
}

TEST_F(ZqspoolColourDialogTest, DragOutsideTheCircleLeavesTheSamplesAlike)
{
    Install(0);
    const zq::PixelBuffer image = Shoot({"--drag", "1770=2,2:8,4"});
    const int difference = SampleDifference(image);
    ASSERT_GE(difference, 0);
    EXPECT_LE(difference, 1);
}
