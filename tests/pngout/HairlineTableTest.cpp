// Category-mode hairline widths from the driver's hairline table, against the
// printer's own value and the widths by resolution outside category mode.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Registry.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"
#include "pngout/PrintSettingsBuilder.h"
#include "pngout/RasterPageEngine.h"
#include "pngout/ResourceFile.h"
#include "tests/fixtures/DriverFixture.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;
using zq::dspl::WriteAt;

namespace {

constexpr std::uint32_t kDeviceHairline = 1u << 12;
// Matches the 004 suffix of the BinaryResFileID004 entry that SetUp writes.
constexpr WORD kResourceNumber = 4;

// Hairline record: id = resolution class, width at bytes 2-3.
Bytes HairlineRecord(WORD resolutionClass, WORD width)
{
    Bytes r(4, 0);
    PutU16(r, 0, resolutionClass);
    PutU16(r, 2, width);
    return r;
}

// Builds a context by hand with just the fields the width lookup needs: printer, resource number,
// device flags, category and resolution. Tests change one of these, or the driver's files, and ask
// for the width again.
class HairlineTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetDriverIni(u"HAIRDRV.INI", u"DependDrvInfo", u"BinaryResFileID004", u"HAIR4.BIN"));
        // Class 2 appears twice: the first record counts.
        WriteResources({{kResHairlineWidths,
                         4,
                         {HairlineRecord(3, 7), HairlineRecord(1, 3), HairlineRecord(2, 5), HairlineRecord(2, 9)}}});
        printer_ = AddDriverPrinter(u"Hairline Printer", u"Hairline Driver", u"HAIRDRV.INI");
        ASSERT_NE(printer_, nullptr);
        ctx_.assign(zq::dspl::kContextSize, 0);
        out_.assign(zq::dspl::kSpoolOutputSize, 0);
        // The printer is reached in two steps, from the context to the spool output and from there
        // to the handle. The context holds a raw pointer into out_, so out_ must not be resized
        // afterwards.
        zq::dspl::WritePointerAt(out_.data(), zq::dspl::kOutPrinter, printer_);
        zq::dspl::WritePointerAt(ctx_.data(), zq::dspl::kCtxSpoolOutput, out_.data());
        WriteAt<WORD>(ctx_.data(), kCtxResourceNumber, kResourceNumber);
        // The starting state is category mode at 600 dpi, which falls in class 2 and so gives
        // width 5 from the table above.
        Set(kDeviceHairline, 1, 600);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the printer may not have been
        // opened.
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    // Replaces the whole file, so tables from an earlier call are gone.
    void WriteResources(const std::vector<TableSpec>& tables)
    {
        WriteDriverFile(u"HAIR4.BIN", BuildResourceFile(tables));
    }
    void Set(std::uint32_t deviceFlags, std::int32_t category, WORD resolution)
    {
        WriteAt(ctx_.data(), zq::dspl::kCtxDeviceFlags, deviceFlags);
        WriteAt(ctx_.data(), zq::dspl::kCtxDriverCategory, category);
        WriteAt(ctx_.data(), zq::dspl::kCtxResolutionX, resolution);
    }
    WORD Width() const { return RasterPageEngine::HairlineWidth(ctx_.data()); }

    zq::test::ScopedSystemRoot root;
    HANDLE printer_ = nullptr;
    std::vector<unsigned char> ctx_;
    std::vector<unsigned char> out_;
};

TEST_F(HairlineTableTest, CategoryModeTakesTheWidthOfTheResolutionClass)
{
    struct Case {
        std::int32_t category;
        WORD resolution;
        WORD expected;
    };
    // In category mode 180 and 300 dpi are class 1, 360 and 600 class 2, 720 and 1200 class 3. At
    // 600 dpi the answer is 5 and not 9, because the first of the two class 2 records is taken.
    const std::vector<Case> cases{
        {1, 180, 3}, {1, 300, 3},  {1, 360, 5},  {1, 600, 5},
        {1, 720, 7}, {1, 1200, 7}, {11, 600, 5}, // the other category value
        {1, 400, 0}, {1, 2400, 0},               // no class: no record of class 0 in the table
        {0, 600, 3}, {0, 1200, 4},               // outside category mode the table plays no part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << ", " << c.resolution << " dpi");
        Set(kDeviceHairline, c.category, c.resolution);
        EXPECT_EQ(Width(), c.expected);
    }
}

TEST_F(HairlineTableTest, PrinterValueAndDeviceLineComeBeforeTheTable)
{
    // Category and resolution would give 5 from the table, so the 0 is due to the missing device
    // bit alone.
    Set(0, 1, 600);
    EXPECT_EQ(Width(), 0) << "without the device's hairline bit nothing is widened";
    Set(kDeviceHairline, 1, 600);
    // 11 occurs nowhere in the table, so a result of 11 can only come from the printer's value.
    DWORD eleven = 11;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"HairLineWidth"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&eleven), sizeof(eleven)),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Width(), 11);
    Set(0, 1, 600);
    EXPECT_EQ(Width(), 11) << "the printer's value holds whatever the device line says";
}

// The context stays the same while files and ini entries change beneath it, so each expected width
// depends on the lookup seeing the current state and not an earlier result.
TEST_F(HairlineTableTest, MissingTableOrFileGivesNoWidth)
{
    WriteResources({{kResPaperSources, 32, {PaperSourceRecord(7, 4)}}});
    EXPECT_EQ(Width(), 0) << "resource file without a hairline table";
    ASSERT_TRUE(SetDriverIni(u"HAIRDRV.INI", u"DependDrvInfo", u"BinaryResFileID004", u"ABSENT.BIN"));
    EXPECT_EQ(Width(), 0) << "resource file that is not there";
    // With entry 004 set to null, the lookup for resource number 4 falls back to entry 000. The
    // new width 6 differs from the original 5, which shows that the rewritten file was read.
    ASSERT_TRUE(SetDriverIni(u"HAIRDRV.INI", u"DependDrvInfo", u"BinaryResFileID000", u"HAIR4.BIN"));
    ASSERT_TRUE(SetDriverIni(u"HAIRDRV.INI", u"DependDrvInfo", u"BinaryResFileID004", nullptr));
    WriteResources({{kResHairlineWidths, 4, {HairlineRecord(2, 6)}}});
    EXPECT_EQ(Width(), 6) << "the driver's common resource file";
}

TEST_F(HairlineTableTest, ResourceNumberOfTheDocumentChoosesTheFile)
{
    ASSERT_TRUE(SetDriverIni(u"HAIRDRV.INI", u"DependDrvInfo", u"BinaryResFileID012", u"HAIR12.BIN"));
    WriteDriverFile(u"HAIR12.BIN", BuildResourceFile({{kResHairlineWidths, 4, {HairlineRecord(2, 8)}}}));
    // Adding entry 012 changes nothing while the context still says 4; only the number in the
    // context switches the width from 5 to 8, both for class 2.
    EXPECT_EQ(Width(), 5);
    WriteAt<WORD>(ctx_.data(), kCtxResourceNumber, 12);
    EXPECT_EQ(Width(), 8);
}

} // namespace
