// The silent document-properties path: DrvDocumentPropertySheets without a
// sheet, as applications and the old-style DocumentProperties reach it.
#include <gtest/gtest.h>

#include <vector>

#include "ddi/ZQUnivDDI.h"
#include "tests/ddi/DdiLineFixture.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DriverLine;

// The size of a whole output record, which the tests also check as dmSize plus dmDriverExtra.
constexpr DWORD kPrivateSize = 4080;
// Fills the output buffer before a call, so that one byte written by the driver breaks the
// comparison with a fresh vector of the same fill.
constexpr BYTE kUntouched = 0x5a;
constexpr DWORD kCopiesFunction = 14;

class SimpleDocumentProperties : public zq::test::DdiLineFixture {
protected:
    // Makes a new entry object for each call, so nothing is carried from one call to the next. The
    // header goes in by address, which lets a test read the cbOut written back.
    LONG Call(DOCUMENTPROPERTYHEADER& header)
    {
        DDI::CZQUnivDDI entry;
        return entry.DocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
    }
    // The header points into the vectors and copies neither, so the input vector must outlive the
    // call. cbOut is only the size claimed to the driver: out holds 4080 bytes whatever is passed
    // here.
    DOCUMENTPROPERTYHEADER Header(DWORD mode, DWORD cbOut, std::vector<BYTE>* in = nullptr)
    {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = Printer(DriverLine::Ink);
        header.pszPrinterName = const_cast<LPWSTR>(zq::test::kInkPrinterName);
        header.pdmIn = in ? AsDevMode(*in) : nullptr;
        header.pdmOut = AsDevMode(out);
        header.cbOut = cbOut;
        header.fMode = mode;
        return header;
    }

    std::vector<BYTE> out = std::vector<BYTE>(kPrivateSize, kUntouched);
};

TEST_F(SimpleDocumentProperties, TheSizeQueryOpensNothing)
{
    // Mode 0 asks for the size alone, so a null printer must do as well as an open one. The 12
    // passed in cbOut is replaced by 4080.
    for (HANDLE printer : {Printer(DriverLine::Ink), HANDLE{nullptr}}) {
        DOCUMENTPROPERTYHEADER header = Header(0, 12);
        header.hPrinter = printer;
        EXPECT_EQ(Call(header), 4080);
        EXPECT_EQ(header.cbOut, kPrivateSize);
    }
    // Without an output DEVMODE any mode is a size query.
    DOCUMENTPROPERTYHEADER header = Header(DM_COPY, 0);
    header.pdmOut = nullptr;
    EXPECT_EQ(Call(header), 4080);
    EXPECT_TRUE(lines.empty()) << "no data manager was made";
    EXPECT_EQ(out, std::vector<BYTE>(kPrivateSize, kUntouched));
}

TEST_F(SimpleDocumentProperties, AnInputAloneOpensTheDataManagerAndWritesNothing)
{
    auto in = DevModeWith(DriverLine::Ink, kCopiesFunction, 5);
    // The mode lacks both DM_COPY and DM_UPDATE, so the output must stay as it was although the
    // buffer is given and large enough.
    DOCUMENTPROPERTYHEADER header = Header(DM_IN_BUFFER, kPrivateSize, &in);
    EXPECT_EQ(Call(header), 1);
    EXPECT_EQ(lines, std::vector<int>{DataMgr::kProductLineInk});
    EXPECT_EQ(out, std::vector<BYTE>(kPrivateSize, kUntouched));
}

TEST_F(SimpleDocumentProperties, TheMergedRecordIsWrittenOnlyIntoABufferOfThePrivateSize)
{
    auto in = DevModeWith(DriverLine::Ink, kCopiesFunction, 5);
    for (DWORD mode : {DWORD{DM_COPY}, DWORD{DM_UPDATE}}) {
        SCOPED_TRACE(mode);
        // The pass before wrote a record here, so the fill is renewed or the check for nothing
        // written would fail on the second mode.
        out.assign(kPrivateSize, kUntouched);
        // One byte short, 4079, must be refused whole: the answer is -1 and cbOut is raised to
        // 4080, with no partial record.
        DOCUMENTPROPERTYHEADER small = Header(DM_IN_BUFFER | mode, kPrivateSize - 1, &in);
        EXPECT_EQ(Call(small), -1);
        EXPECT_EQ(small.cbOut, kPrivateSize) << "the size the caller needs";
        EXPECT_EQ(out, std::vector<BYTE>(kPrivateSize, kUntouched)) << "nothing written";

        DOCUMENTPROPERTYHEADER fits = Header(DM_IN_BUFFER | mode, kPrivateSize, &in);
        EXPECT_EQ(Call(fits), 1);
        const DEVMODEW* merged = AsDevMode(out);
        EXPECT_EQ(merged->dmSize + merged->dmDriverExtra, kPrivateSize);
        EXPECT_EQ(merged->dmCopies, 5) << "merged from the input";
        auto hub = Open(DriverLine::Ink);
        EXPECT_EQ(hub->GetConvDev()->CheckDEVMODE(AsDevMode(out), kPrivateSize), 3);
    }
}

TEST_F(SimpleDocumentProperties, WithoutInputThePrintersSettingsAreWritten)
{
    DOCUMENTPROPERTYHEADER header = Header(DM_COPY, kPrivateSize);
    EXPECT_EQ(Call(header), 1);
    EXPECT_EQ(AsDevMode(out)->dmCopies, 1);
    auto hub = Open(DriverLine::Ink);
    EXPECT_EQ(hub->GetConvDev()->CheckDEVMODE(AsDevMode(out), kPrivateSize), 3);
}

TEST_F(SimpleDocumentProperties, MissingPrinterOrDataManagerAnswersMinusOne)
{
    DDI::CZQUnivDDI entry;
    EXPECT_EQ(entry.DocumentPropertySheets(nullptr, 0), -1);
    DOCUMENTPROPERTYHEADER withoutPrinter = Header(DM_COPY, kPrivateSize);
    // The size query accepts a null printer, but a mode that has to write a record does not.
    withoutPrinter.hPrinter = nullptr;
    EXPECT_EQ(Call(withoutPrinter), -1);
    failMaker = true;
    DOCUMENTPROPERTYHEADER header = Header(DM_COPY, kPrivateSize);
    EXPECT_EQ(Call(header), -1);
    EXPECT_EQ(out, std::vector<BYTE>(kPrivateSize, kUntouched));
}

TEST_F(SimpleDocumentProperties, OldStyleDocumentPropertiesWritesTheMergedRecord)
{
    auto in = DevModeWith(DriverLine::Ink, kCopiesFunction, 3);
    DDI::CZQUnivDDI entry;
    // This form takes no output size, so the buffer must hold the full 4080 bytes. DM_OUT_BUFFER
    // is the same bit as DM_COPY.
    EXPECT_EQ(entry.DocumentProperties(nullptr, Printer(DriverLine::Ink), const_cast<LPWSTR>(zq::test::kInkPrinterName),
                                       AsDevMode(out), AsDevMode(in), DM_IN_BUFFER | DM_OUT_BUFFER, nullptr),
              1);
    EXPECT_EQ(AsDevMode(out)->dmCopies, 3);
    EXPECT_EQ(AsDevMode(out)->dmSize + AsDevMode(out)->dmDriverExtra, kPrivateSize);
}

} // namespace
