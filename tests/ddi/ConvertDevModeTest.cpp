/*
 * Calls the driver's ConvertDevMode entry in its convert and driver-default modes and checks the
 * result, the last error, the reported size and the output bytes. Records are plain byte buffers:
 * 220 public bytes followed by the private extra bytes. The fixture's list of lines shows which
 * product line a data manager was made for, 1 for ink and 2 for page. StoreProperty sets the
 * printer's stored line, which decides unless the input record itself names one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "ddi/ZQUnivDDI.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tests/ddi/DdiLineFixture.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DevModeBytes;
using zq::test::DriverLine;
using zq::test::StoreProperty;

// 220 public bytes plus 3860 private ones.
constexpr LONG kPrivateSize = 4080;

class ConvertDevMode : public zq::test::DdiLineFixture {
protected:
    // Each call uses a new entry object, so a size query and the fill that follows share nothing
    // through it.
    BOOL Convert(const std::u16string& printer, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode = CDM_CONVERT)
    {
        DDI::CZQUnivDDI entry;
        return entry.ConvertDevMode(const_cast<LPWSTR>(printer.c_str()), in, out, needed, mode);
    }
    static std::u16string Name(DriverLine line) { return zq::test::DriverInstallation::PrinterName(line); }

    // The layout check of a record by a converter of the line.
    int Check(DriverLine line, DEVMODEW* record)
    {
        auto hub = Open(line);
        // The size comes from the record's own header, 220 + 3860 = 4080 for a complete one, so
        // both fields must be filled in before the call.
        return hub->GetConvDev()->CheckDEVMODE(record, static_cast<DWORD>(record->dmSize) + record->dmDriverExtra);
    }
    static DWORD ProductCode(const std::vector<BYTE>& record)
    {
        DWORD code = 0;
        // Offset 232 lies 12 bytes into the private part. The copy avoids reading a DWORD through
        // a byte pointer; the record must hold at least 236 bytes.
        std::memcpy(&code, record.data() + 232, sizeof(code));
        return code;
    }
};

TEST_F(ConvertDevMode, OutputMustBeExactlyThePrivateSize)
{
    auto in = DevModeBytes(220, 0);
    auto out = DevModeBytes(220, 3860);
    LONG needed = 0;
    EXPECT_TRUE(Convert(Name(DriverLine::Ink), AsDevMode(in), AsDevMode(out), &needed));
    EXPECT_EQ(Check(DriverLine::Ink, AsDevMode(out)), 3);

    // One byte too many and one too few, 4081 and 4079 in all: a larger output is refused just
    // like a smaller one.
    const WORD extras[] = {3861, 3859};
    for (WORD extra : extras) {
        auto wrong = DevModeBytes(220, extra);
        const auto before = wrong;
        // Cleared in each round, so that the error and size checked below come from this call.
        SetLastError(0);
        needed = 0;
        EXPECT_FALSE(Convert(Name(DriverLine::Ink), AsDevMode(in), AsDevMode(wrong), &needed)) << extra;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << extra;
        EXPECT_EQ(needed, kPrivateSize) << extra;
        EXPECT_EQ(wrong, before) << "output untouched, " << extra;
    }
}

TEST_F(ConvertDevMode, BadModeOrMissingArgumentsAreInvalidParameters)
{
    auto in = DevModeBytes(220, 0);
    auto out = DevModeBytes(220, 3860);
    LONG needed = 0;
    // Each row spoils a single argument and leaves the others usable, so the refusal can be put
    // down to that one.
    const struct {
        DEVMODEW* in;
        DEVMODEW* out;
        LONG* needed;
        DWORD mode;
    } rows[] = {
        {AsDevMode(in), AsDevMode(out), &needed, 2},
        {AsDevMode(in), AsDevMode(out), nullptr, CDM_CONVERT},
        {AsDevMode(in), AsDevMode(out), nullptr, CDM_DRIVER_DEFAULT},
        {nullptr, AsDevMode(out), &needed, CDM_CONVERT},
        {AsDevMode(in), nullptr, &needed, CDM_CONVERT},
    };
    for (const auto& row : rows) {
        SetLastError(0);
        EXPECT_FALSE(Convert(Name(DriverLine::Ink), row.in, row.out, row.needed, row.mode)) << row.mode;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << row.mode;
    }
}

TEST_F(ConvertDevMode, UnknownPrinterKeepsTheSpoolerError)
{
    auto in = DevModeBytes(220, 0);
    auto out = DevModeBytes(220, 3860);
    LONG needed = 0;
    SetLastError(0);
    EXPECT_FALSE(Convert(u"No Such Printer", AsDevMode(in), AsDevMode(out), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_TRUE(lines.empty()) << "no data manager without a printer";
}

TEST_F(ConvertDevMode, PublicOnlyInputTakesItsPublicFieldsAndThePrinterLine)
{
    // The input has no private bytes that could name a line, so this stored record has to select
    // the page line.
    StoreProperty(Printer(DriverLine::Page), 2);
    auto in = DevModeBytes(220, 0);
    AsDevMode(in)->dmFields = DM_ORIENTATION;
    AsDevMode(in)->dmOrientation = DMORIENT_LANDSCAPE;
    auto out = DevModeBytes(220, 3860);
    LONG needed = 0;
    ASSERT_TRUE(Convert(Name(DriverLine::Page), AsDevMode(in), AsDevMode(out), &needed));
    EXPECT_EQ(lines, std::vector<int>{2});
    EXPECT_EQ(AsDevMode(out)->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(AsDevMode(out)->dmDriverExtra, 3860);
    // The input carried no product code, so the 12 can only come from the defaults of the page
    // line.
    EXPECT_EQ(ProductCode(out), 12u) << "the page line's record";
}

TEST_F(ConvertDevMode, LineOfTheInputDevModeOrOfThePrinter)
{
    const struct {
        WORD recordLine;
        DWORD recordSize;
        WORD extra;
        DWORD code;
        int line;
    } rows[] = {
        {1, 1616, 3704, 12, 2},                         // a private DEVMODE of the page line wins over the record
        {2, 1616, 3703, 11, 2},                         // 3923 bytes: not read at byte 232
        {2, 1616, 3704, 14, 2},                         // an unknown code falls through
        {1, 1616, 3704, 14, 1}, {2, 1615, 3704, 14, 1}, // a record of another size counts as missing: ink
        {2, 1617, 0, 0, 1},
    };
    for (const auto& row : rows) {
        // The list grows with every data manager made, so it must be emptied before each row.
        lines.clear();
        StoreProperty(Printer(DriverLine::Ink), row.recordLine, row.recordSize);
        auto in = DevModeBytes(220, row.extra, row.code);
        auto out = DevModeBytes(220, 3860);
        LONG needed = 0;
        // The result is ignored, since only the choice of line matters here.
        Convert(Name(DriverLine::Ink), AsDevMode(in), AsDevMode(out), &needed);
        EXPECT_EQ(lines, std::vector<int>{row.line})
            << row.recordLine << "/" << row.recordSize << " " << row.extra << " code " << row.code;
    }
}

TEST_F(ConvertDevMode, DriverDefaultAsksTheSizeFirstThenFills)
{
    LONG needed = 0;
    SetLastError(0);
    EXPECT_FALSE(Convert(Name(DriverLine::Ink), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, kPrivateSize);
    EXPECT_TRUE(lines.empty()) << "the size query opens nothing";

    std::vector<BYTE> out(kPrivateSize);
    // In this mode the argument works both ways: it brings in the buffer's size, here 4079, and
    // returns the 4080 required.
    needed = kPrivateSize - 1;
    EXPECT_FALSE(Convert(Name(DriverLine::Ink), nullptr, AsDevMode(out), &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(needed, kPrivateSize);

    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        // The stored line must match the printer, because there is no input record to choose one.
        StoreProperty(Printer(line), line == DriverLine::Page ? 2 : 1);
        std::vector<BYTE> record(kPrivateSize);
        needed = kPrivateSize;
        ASSERT_TRUE(Convert(Name(line), nullptr, AsDevMode(record), &needed, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(AsDevMode(record)->dmSize, 220);
        EXPECT_EQ(AsDevMode(record)->dmDriverExtra, 3860);
        EXPECT_EQ(ProductCode(record), line == DriverLine::Page ? 12u : 11u);
        EXPECT_EQ(Check(line, AsDevMode(record)), 3);
    }
}

// The converter of the line records the buffer size it is given.
class SizeRecordingLine : public zq::test::TestDataManagerLine {
public:
    using TestDataManagerLine::TestDataManagerLine;
    // Notes the size and then lets the base converter do the work, so the entry still gets a real
    // default record.
    class Converter : public zq::test::TestConvDevLine {
    public:
        Converter(DWORD* seen) : TestConvDevLine(ConvDev::ProductLine::Ink), seen_(seen) {}
        int GetDefaultDEVMODE(DEVMODEW* record, DWORD size, int rebuild) override
        {
            *seen_ = size;
            return TestConvDevLine::GetDefaultDEVMODE(record, size, rebuild);
        }

    private:
        DWORD* seen_;
    };
    std::unique_ptr<ConvDev::CConvDevCommon> CreateConvDev() override { return std::make_unique<Converter>(&seen); }
    // Static because the entry makes and owns the data manager, leaving the test no object to ask;
    // the value outlives it.
    static inline DWORD seen = 0;
};

TEST_F(ConvertDevMode, DriverDefaultHandsTheCallersSizeToTheConverter)
{
    // Replaces the fixture's maker and ignores the requested line, so this conversion runs on the
    // recording converter.
    DDI::SetLineDataManagerMaker([](int) -> std::unique_ptr<DataMgr::CDataManagerCommon> {
        auto made = std::make_unique<SizeRecordingLine>(DriverLine::Ink);
        made->builtInStore = true;
        return made;
    });
    // Larger than needed, which this mode accepts although convert does not. The converter must
    // see the 5000, yet the record still claims only 3860 private bytes; the other 920 stay
    // outside it.
    std::vector<BYTE> record(5000);
    LONG needed = 5000;
    ASSERT_TRUE(Convert(Name(DriverLine::Ink), nullptr, AsDevMode(record), &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(SizeRecordingLine::seen, 5000u);
    EXPECT_EQ(AsDevMode(record)->dmDriverExtra, 3860);
}

TEST_F(ConvertDevMode, NoDataManagerFailsWithoutTouchingTheOutput)
{
    failMaker = true;
    auto in = DevModeBytes(220, 0);
    auto out = DevModeBytes(220, 3860);
    const auto before = out;
    LONG needed = 0;
    // The same arguments succeed in the first test, so the failure here comes from the missing
    // data manager alone.
    EXPECT_FALSE(Convert(Name(DriverLine::Ink), AsDevMode(in), AsDevMode(out), &needed));
    EXPECT_EQ(out, before);
}

} // namespace
