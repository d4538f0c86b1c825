/*
 * Sends raw jobs to a test printer and compares the spooled bytes with sequences put together from
 * the block constants here. CRawJobWriter is given a printer name and produces sheets or plain
 * data, while CRemoteCmd is given an open handle and produces maintenance and setting jobs. After
 * each successful send, OnlyJob fetches the single job and its bytes from the spooler. Tests that
 * loop over cases delete the job at the end of each round, because OnlyJob fails when it finds
 * more than one.
 */
#include "services/RawJobWriter.h"
#include "services/RemoteCmd.h"

#include "platform/Time.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using CommuUtil::CRemoteCmd;

namespace {

// Must match the name of the printer that InstallTestPrinter sets up: jobs sent through its handle
// are looked up under this name.
constexpr char16_t kRawJobPrinter[] = u"Office";
using RawJobBytes = std::vector<BYTE>;

// Takes int values and casts them one by one, so that AI can pass a variable. A braced list of
// BYTE would reject that as a narrowing conversion.
RawJobBytes B(std::initializer_list<int> values)
{
    RawJobBytes out;
    for (int v : values)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

// Copies the characters without a terminating zero; where a block needs one, as in kPrinterIdLine,
// it is added by hand.
RawJobBytes T(const std::string& text) { return RawJobBytes(text.begin(), text.end()); }

RawJobBytes Cat(std::initializer_list<RawJobBytes> parts)
{
    RawJobBytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The blocks as the printer expects them, written out independently of the code.
const RawJobBytes kHeader = Cat({B({0x00, 0x00, 0x00, 0x1B, 0x01}), T("@WRK 1284.4\n@WRK     \n")});
const RawJobBytes kReset = B({0x1B, 0x40, 0x1B, 0x40});
const RawJobBytes kEntry = Cat({B({0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}), T("REMOTE1")});
const RawJobBytes kExit = B({0x1B, 0x00, 0x00, 0x00});
const RawJobBytes kFormFeed = B({0x0C});
const RawJobBytes kLineEnd = B({0x0D, 0x0A});
const RawJobBytes kLD = B({'L', 'D', 0, 0});
const RawJobBytes kJE = B({'J', 'E', 1, 0, 0});
const RawJobBytes kJS = B({'J', 'S', 4, 0, 0, 0, 0, 0});
const RawJobBytes kPP = B({'P', 'P', 3, 0, 0, 1, 0xFE});
const RawJobBytes kSS = B({'S', 'S', 2, 0, 0, 1});
const RawJobBytes kSV = B({'S', 'V', 0, 0});
const RawJobBytes kPrinterIdLine = Cat({T("Printer ID\r\n"), B({0})});
// Five fixed bytes followed by seven that hold the time.
constexpr size_t kTimeBlockBytes = 12;

RawJobBytes AI(int n) { return B({'A', 'I', 3, 0, 0, 0, n}); }

class RawJobTest : public testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(nullptr, printer_);
    }
    // SetUp may fail before a printer exists, and TearDown still runs then, so the handle is
    // checked first.
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    // The only job of the printer, with its bytes.
    zq::SpoolJob OnlyJob(RawJobBytes& bytes)
    {
        std::vector<zq::SpoolJob> jobs;
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), zq::ListSpoolJobs(kRawJobPrinter, jobs));
        if (jobs.size() != 1) {
            ADD_FAILURE() << jobs.size() << " jobs";
            return {};
        }
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), zq::ReadSpoolJobBytes(kRawJobPrinter, jobs[0].id, bytes));
        EXPECT_EQ(0u, jobs[0].status) << "the job was ended";
        EXPECT_EQ(u"RAW", jobs[0].datatype);
        return jobs[0];
    }
    // Checks the "TI" block at `at` against the local time and gives it back.
    static RawJobBytes TimeBlockAt(const RawJobBytes& bytes, size_t at)
    {
        // Checked before the iterators are formed, since stepping past the end of the vector would
        // be undefined.
        if (bytes.size() < at + kTimeBlockBytes) {
            ADD_FAILURE() << "no room for the time block";
            return {};
        }
        const RawJobBytes block(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + kTimeBlockBytes));
        // The clock is read after the job was spooled and may have moved on. Year and month are
        // compared exactly, while bytes 9 and 10 are just held to their ranges.
        SYSTEMTIME now{};
        GetLocalTime(&now);
        EXPECT_EQ(B({'T', 'I', 8, 0, 0}), RawJobBytes(block.begin(), block.begin() + 5));
        EXPECT_EQ(now.wYear, (block[5] << 8) | block[6]) << "year is big-endian";
        EXPECT_EQ(now.wMonth, block[7]);
        EXPECT_LE(block[9], 23);
        EXPECT_LE(block[10], 59);
        return block;
    }

    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
};

} // namespace

TEST_F(RawJobTest, SendJobSpoolsTheBytesAsASettingSheet)
{
    CRawJobWriter writer;
    const RawJobBytes data = T("hello printer");
    ASSERT_TRUE(writer.SendJob(kRawJobPrinter, data.data(), static_cast<DWORD>(data.size())));
    RawJobBytes bytes;
    const auto job = OnlyJob(bytes);
    EXPECT_EQ(u"Setting Sheet", job.document);
    EXPECT_EQ(data, bytes);
}

TEST_F(RawJobTest, LargeWritesPassThroughTheBufferWhole)
{
    // 5000 bytes: two 2048-byte writes straight from the input, 904 buffered
    // until the job ends; the spool file must hold all of them in order.
    RawJobBytes data(5000);
    // The i * 7 part repeats after 256 bytes, so i / 256 is added to tell the stretches apart.
    // Byte 0 is 0 and byte 2048 is 8, so swapped or repeated 2048-byte blocks would show.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7 + i / 256);
    CRawJobWriter writer;
    ASSERT_TRUE(writer.SendJob(kRawJobPrinter, data.data(), static_cast<DWORD>(data.size())));
    RawJobBytes bytes;
    OnlyJob(bytes);
    EXPECT_EQ(data, bytes);
}

TEST_F(RawJobTest, WriteWithoutAJobFails)
{
    CRawJobWriter writer;
    const BYTE one = 1;
    // No job has been started on this writer, so there is nothing to write to, and the call must
    // fail without a crash.
    EXPECT_FALSE(writer.Write(&one, 1));
    EXPECT_FALSE(writer.SendJob(u"No Such Printer", &one, 1));
    EXPECT_FALSE(writer.SendJob(nullptr, &one, 1));
}

TEST_F(RawJobTest, PrinterIdSheetHoldsTheCommandsTheFlagsSelect)
{
    // Bit 0x8 puts the 27-byte header in front. Bit 0x10000 selects pattern 0 and 0x80000 pattern
    // 2, while 0x40000 and 0x100000 account for 1 and 3. The sheet has 77 bytes without header or
    // patterns, and each pattern adds 7, so 0x10008 gives 27 + 77 + 7 = 111.
    const struct {
        DWORD flags;
        std::vector<int> patterns;
        bool header;
        size_t length;
    } cases[] = {
        {0x10008, {0}, true, 111},
        {0x0, {}, false, 77},
        {0x1D0000, {0, 1, 2, 3}, false, 77 + 4 * 7},
        {0x80008, {2}, true, 27 + 77 + 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CRawJobWriter writer;
        ASSERT_TRUE(writer.PrintPrinterIdSheet(kRawJobPrinter, c.flags));
        RawJobBytes bytes;
        const auto job = OnlyJob(bytes);
        EXPECT_EQ(u"Setting Sheet", job.document);
        ASSERT_EQ(c.length, bytes.size());
        const RawJobBytes lead = c.header ? kHeader : RawJobBytes{};
        // The time block follows the first entry block: at 27 + 4 + 13 + 13 = 57 with the header,
        // at 30 without it.
        const size_t timeAt = lead.size() + kReset.size() + kPrinterIdLine.size() + kEntry.size();
        // The block read from the job goes into the expected bytes as it is, because its time
        // cannot be known beforehand. TimeBlockAt has checked it by then.
        const RawJobBytes ti = TimeBlockAt(bytes, timeAt);
        RawJobBytes patterns;
        for (int n : c.patterns)
            patterns = Cat({patterns, AI(n)});
        EXPECT_EQ(Cat({lead, kReset, kPrinterIdLine, kEntry, ti, patterns, kExit, kFormFeed, kReset, kEntry, kLD, kJE,
                       kExit}),
                  bytes);
        // Clears the queue for the next round, where OnlyJob again expects a single job.
        zq::DeleteSpoolJob(kRawJobPrinter, job.id);
    }
}

TEST_F(RawJobTest, StatusSheetIsFixed)
{
    for (const DWORD flags : {0x0u, 0x8u}) {
        SCOPED_TRACE(flags);
        CRawJobWriter writer;
        ASSERT_TRUE(writer.PrintStatusSheet(kRawJobPrinter, flags));
        RawJobBytes bytes;
        const auto job = OnlyJob(bytes);
        const RawJobBytes lead = flags ? kHeader : RawJobBytes{};
        // The blocks add up to 69 bytes, and the 27-byte header makes 96.
        EXPECT_EQ(flags ? 96u : 69u, bytes.size());
        EXPECT_EQ(Cat({lead, kEntry, kJS, kPP, kSS, kExit, kFormFeed, kReset, kEntry, kLD, kJE, kExit}), bytes);
        zq::DeleteSpoolJob(kRawJobPrinter, job.id);
    }
}

// A true answer does not tell the caller that a sheet was spooled: an unknown printer gives true
// as well. A null name gives false.
TEST_F(RawJobTest, SheetsAnswerOneEvenWhenTheJobFails)
{
    CRawJobWriter writer;
    EXPECT_TRUE(writer.PrintPrinterIdSheet(u"No Such Printer", 0));
    EXPECT_TRUE(writer.PrintStatusSheet(u"No Such Printer", 0));
    EXPECT_FALSE(writer.PrintStatusSheet(nullptr, 0));
}

TEST_F(RawJobTest, CleaningJob)
{
    CRemoteCmd command(CommuUtil::kRemoteCmdCleaning);
    ASSERT_TRUE(command.SendMaintenanceCommand(printer_));
    RawJobBytes bytes;
    const auto job = OnlyJob(bytes);
    EXPECT_EQ(u"ORVIX Printer Maintenance", job.document);
    // Unlike the sheets, this job has neither a form feed nor an LD block before JE.
    EXPECT_EQ(Cat({kHeader, kReset, kEntry, B({'C', 'H', 2, 0, 0, 0}), kExit, kReset, kEntry, kJE, kExit}), bytes);
}

TEST_F(RawJobTest, NozzleCheckJob)
{
    CRemoteCmd command(CommuUtil::kRemoteCmdNozzleCheck);
    ASSERT_TRUE(command.SendMaintenanceCommand(printer_));
    RawJobBytes bytes;
    const auto job = OnlyJob(bytes);
    EXPECT_EQ(u"ORVIX Printer Maintenance", job.document);
    // Header, reset and entry take 27 + 4 + 13 bytes, so the time block starts at 44.
    const RawJobBytes ti = TimeBlockAt(bytes, kHeader.size() + kReset.size() + kEntry.size());
    const RawJobBytes ex = B({'E', 'X', 8, 0, 0, 0, 0, 0, 0x33, 0xFF, 0x01, 0x00});
    const RawJobBytes nc = B({'N', 'C', 2, 0, 0, 0});
    const RawJobBytes vi = B({'V', 'I', 2, 0, 0, 0});
    EXPECT_EQ(Cat({kHeader,  kReset, kEntry, ti,  kJS,   kPP,       ex,     nc,     kExit, kLineEnd,
                   kLineEnd, kEntry, vi,     kLD, kExit, kFormFeed, kReset, kEntry, kJE,   kExit}),
              bytes);
}

TEST_F(RawJobTest, OnlyMaintenanceCommandsSendMaintenanceJobs)
{
    // Commands 0 to 3 carry a setting value and 6 is not a known command. Besides answering false,
    // the call must leave the queue empty.
    for (const DWORD command : {0u, 1u, 2u, 3u, 6u}) {
        CRemoteCmd cmd(command);
        EXPECT_FALSE(cmd.SendMaintenanceCommand(printer_)) << command;
    }
    std::vector<zq::SpoolJob> jobs;
    zq::ListSpoolJobs(kRawJobPrinter, jobs);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(RawJobTest, SettingJobCarriesTheSettingBytes)
{
    // Command 0 sends the value low byte first: 300 is 0x012C and becomes 2C 01. It takes 1 to
    // 750, and 0 or 751 are sent as FF FF. Command 1 multiplies by 60, so 720 becomes 43200, or
    // 0xA8C0, sent as C0 A8; 0 and 721 again give FF FF. Command 2 sends 1 just for the value 1,
    // so 2 becomes 0, while command 3 turns 5 into 1.
    const struct {
        DWORD command;
        DWORD value;
        RawJobBytes setting;
    } cases[] = {
        {0, 300, B({'O', 'T', 4, 0, 0, 1, 0x2C, 0x01})},
        {0, 751, B({'O', 'T', 4, 0, 0, 1, 0xFF, 0xFF})},
        {0, 0, B({'O', 'T', 4, 0, 0, 1, 0xFF, 0xFF})},
        {0, 750, B({'O', 'T', 4, 0, 0, 1, 0xEE, 0x02})},
        {1, 720, B({'E', 'X', 7, 0, 0, 0, 0, 0, 0x34, 0xC0, 0xA8})},
        {1, 721, B({'E', 'X', 7, 0, 0, 0, 0, 0, 0x34, 0xFF, 0xFF})},
        {1, 1, B({'E', 'X', 7, 0, 0, 0, 0, 0, 0x34, 0x3C, 0x00})},
        {1, 0, B({'E', 'X', 7, 0, 0, 0, 0, 0, 0x34, 0xFF, 0xFF})},
        {2, 1, B({'O', 'N', 2, 0, 0, 1})},
        {2, 0, B({'O', 'N', 2, 0, 0, 0})},
        {2, 2, B({'O', 'N', 2, 0, 0, 0})},
        {3, 5, B({'D', 'O', 2, 0, 0, 1})},
        {3, 0, B({'D', 'O', 2, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << "/" << c.value);
        CRemoteCmd cmd(c.command);
        // SetValue accepts values outside the range too, such as 751. They show up as the
        // replacement bytes in the job and not as an error here.
        ASSERT_TRUE(cmd.SetValue(c.value));
        ASSERT_TRUE(cmd.SendSettingJob(printer_));
        RawJobBytes bytes;
        const auto job = OnlyJob(bytes);
        EXPECT_EQ(u"ORVIX PrinterSetting", job.document);
        EXPECT_EQ(Cat({kHeader, kEntry, kLD, c.setting, kSV, kExit}), bytes);
        zq::DeleteSpoolJob(kRawJobPrinter, job.id);
    }
}

TEST_F(RawJobTest, InvalidCommandsDoNothing)
{
    // An unknown command and a maintenance command are both refused at SetValue and again at
    // SendSettingJob, so skipping the first check still spools nothing.
    CRemoteCmd bad(6);
    EXPECT_FALSE(bad.SetValue(1));
    EXPECT_FALSE(bad.SendSettingJob(printer_));
    CRemoteCmd maintenance(4);
    EXPECT_FALSE(maintenance.SetValue(1));
    EXPECT_FALSE(maintenance.SendSettingJob(printer_));
    std::vector<zq::SpoolJob> jobs;
    zq::ListSpoolJobs(kRawJobPrinter, jobs);
    EXPECT_TRUE(jobs.empty());
}
