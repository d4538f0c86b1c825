// The demo driver's resource file, made by its generator from the readable
// tables, as the module reads it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"
#include "pngout/PrintSettingsBuilder.h"
#include "pngout/RasterPageEngine.h"
#include "pngout/ResourceFile.h"
#include "standins/rendercore/DocumentPages.h"
#include "tests/fixtures/DriverFixture.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;
using zq::dspl::WriteAt;

namespace {

const std::string kSampleTables = ZQ_SAMPLES_DIR "/driver/ZQDemo.tables";
const std::string kGenerator = ZQ_SAMPLES_DIR "/driver/make-resource-file.sh";

class SampleDriverDataTest : public ::testing::Test {
protected:
    // Runs the generator afresh for each test, into that test's own temporary folder. The exit
    // code is checked before the output is read, so a script failure is reported with its error
    // text.
    void SetUp() override
    {
        const auto made = zq::test::RunProgram("/bin/bash", {kGenerator, kSampleTables, Output().string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string content = zq::test::ReadFileBytes(Output());
        std::vector<BYTE> bytes(content.begin(), content.end());
        ASSERT_TRUE(file.LoadBytes(std::move(bytes)));
    }
    std::filesystem::path Output() const { return dir.path() / "ZQDemo.res"; }

    zq::test::ScopedTempDir dir;
    ResourceFile file;
};

// Reads up to the first zero byte or the end of the record, whichever comes first. An offset past
// the end gives an empty string.
std::string TextOf(ResourceRecord record, std::size_t at)
{
    const auto tail = RecordTail(record, at);
    std::string text;
    for (BYTE b : tail) {
        if (b == 0)
            break;
        text += static_cast<char>(b);
    }
    return text;
}

TEST_F(SampleDriverDataTest, EveryPaperThePrintCommandOffersHasARecord)
{
    std::stringstream names(zq::rendercore::PaperNames());
    std::string name;
    int papers = 0;
    while (std::getline(names, name, ',')) {
        // The names are split at commas, so those after the first carry a leading space that
        // FindPaper should not get.
        if (name.front() == ' ')
            name.erase(0, 1);
        SCOPED_TRACE(name);
        const auto* paper = zq::rendercore::FindPaper(name);
        ASSERT_NE(paper, nullptr);
        const ResourceRecord record = file.FindResourceRecord(kResPaperSizes, paper->code);
        ASSERT_EQ(record.size(), kPaperRecordBytes);
        // Both forms of the media size id agree.
        EXPECT_EQ(TextOf(record, kPaperMediaIdText), std::to_string(RecordU16(record, kPaperMediaId)));
        EXPECT_NE(RecordU16(record, kPaperMediaId), 0);
        ++papers;
    }
    // Without this count, an empty list of names would pass with nothing checked.
    EXPECT_EQ(papers, 6);
    EXPECT_EQ(file.Format(), 1);
}

TEST_F(SampleDriverDataTest, RecordsCarryTheValuesOfTheirLines)
{
    struct Case {
        DWORD type;
        WORD id;
        std::size_t numberAt;
        WORD number;
        std::size_t recordSize;
    };
    // The offset of the compared number depends on the table, so each row carries its own, along
    // with the record size of its table.
    const std::vector<Case> cases{
        {kResPaperSizes, 9, kPaperMediaId, 4, 128},
        {kResPaperSizes, 1, kPaperMediaId, 101, 128},
        {kResMediaTypes, 0, 52, 11, 62},
        {kResMediaTypes, 1, 52, 13, 62},
        {kResMediaTypes, 3, 52, 15, 62},
        // The sample printers print outside category mode, where the module
        // sends a source's code plus 256: Auto 511, MP 256, Front1 257, ...
        {kResPaperSources, 7, kPaperSourceCode, 255, 32},
        {kResPaperSources, 4, kPaperSourceCode, 0, 32},
        {kResPaperSources, 15, kPaperSourceCode, 0, 32},
        {kResPaperSources, 257, kPaperSourceCode, 0, 32},
        {kResPaperSources, 1, kPaperSourceCode, 1, 32},
        {kResPaperSources, 2, kPaperSourceCode, 2, 32},
        {kResPaperSources, 11, kPaperSourceCode, 251, 32},
        {kResHairlineWidths, 1, 2, 1, 4},
        {kResHairlineWidths, 2, 2, 2, 4},
        {kResHairlineWidths, 3, 2, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.type << " id " << c.id);
        const ResourceRecord record = file.FindResourceRecord(c.type, c.id);
        // This has to be checked before the number. Reading from an empty record gives 0, which is
        // also the expected code of sources 4, 15 and 257, so a missing record would otherwise
        // pass.
        ASSERT_EQ(record.size(), c.recordSize);
        EXPECT_EQ(RecordU16(record, c.numberAt), c.number);
    }
    EXPECT_EQ(TextOf(file.FindResourceRecord(kResMediaTypes, 2), kMediaTypeIdText), "14");
    EXPECT_TRUE(file.FindResourceRecord(kResPaperSizes, 256).empty()) << "no user-defined paper in the sample";
}

TEST_F(SampleDriverDataTest, CategoryModeHairlineComesFromTheSampleTable)
{
    zq::test::ScopedSystemRoot root;
    // The ini names the resource file, and the next line stores the generated bytes under that
    // same name for the driver to find.
    ASSERT_TRUE(SetDriverIni(u"ZQDEMO.INI", u"DependDrvInfo", u"BinaryResFileID000", u"ZQDemo.res"));
    WriteDriverFile(u"ZQDemo.res", zq::test::ReadFileBytes(Output()));
    HANDLE printer = AddDriverPrinter(u"Demo", u"Demo Driver", u"ZQDEMO.INI");
    ASSERT_NE(printer, nullptr);
    // HairlineWidth gets only the context. The context points to the output block, which holds the
    // printer handle, so both buffers and the printer must stay alive until the loop ends.
    std::vector<unsigned char> ctx(zq::dspl::kContextSize);
    std::vector<unsigned char> out(zq::dspl::kSpoolOutputSize);
    zq::dspl::WritePointerAt(out.data(), zq::dspl::kOutPrinter, printer);
    zq::dspl::WritePointerAt(ctx.data(), zq::dspl::kCtxSpoolOutput, out.data());
    WriteAt<std::uint32_t>(ctx.data(), zq::dspl::kCtxDeviceFlags, 1u << 12);
    WriteAt<std::int32_t>(ctx.data(), zq::dspl::kCtxDriverCategory, 1);
    // These are the widths that the hairline records 1, 2 and 3 hold in the sample. Each is the
    // same real thickness: 1 dot at 300 dpi, 2 at 600 and 4 at 1200 are all 1/300 inch.
    const std::pair<WORD, WORD> widths[] = {{300, 1}, {600, 2}, {1200, 4}};
    for (const auto& [resolution, width] : widths) {
        WriteAt<WORD>(ctx.data(), zq::dspl::kCtxResolutionX, resolution);
        EXPECT_EQ(RasterPageEngine::HairlineWidth(ctx.data()), width) << resolution << " dpi";
    }
    ClosePrinter(printer);
}

} // namespace
