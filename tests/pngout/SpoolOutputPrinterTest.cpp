/*
 * Checks the printer path of the spool output by sending bytes to a spooler job and reading back
 * what the job received. A test sets the flags in a raw output block, feeds SpoolOutputWrite,
 * normally flushes, and then ends the document to compare its content. The guard wired into that
 * block supplies a counting lock, so the tests can also see how often the write path took the lock
 * and gave it back.
 */
#include <gtest/gtest.h>

#include "DsplFixture.h"

#include <string>
#include <vector>

#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"
#include "pngout/SpoolOutput.h"
#include "tests/support/TestSupport.h"

using namespace zq::dspl;
using namespace zq::pngout;

namespace {

constexpr char16_t kSpoolOutputPrinterPrinter[] = u"PNG Out";

class SpoolOutputPrinterCountingGuard : public DsplOutputGuard {
public:
    class Lock : public DsplLock {
    public:
        void Acquire() override { ++acquired; }
        void Release() override { ++released; }
        int acquired = 0;
        int released = 0;
    };
    void Acquire() override {}
    void Release() override {}
    Lock lock;
};

class SpoolOutputPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::pngout::test::AddTestPrinter(kSpoolOutputPrinterPrinter);
        ASSERT_NE(printer_, nullptr);
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
        jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(jobId_, 0u);
        out_.assign(kSpoolOutputSize, 0);
        buffer_.assign(64, 0);
        WritePointerAt(out_.data(), kOutPrinter, printer_);
        WritePointerAt(out_.data(), kOutBuffer, buffer_.data());
        WriteAt<std::uint32_t>(out_.data(), kOutCapacity, 64);
        guard_.writeLock = &guard_.lock;
        WritePointerAt(out_.data(), kOutGuard, static_cast<DsplOutputGuard*>(&guard_));
    }
    void TearDown() override
    {
        if (printer_)
            ClosePrinter(printer_);
    }
    // Ends the document first, so a test can call this once and only after its last write;
    // TearDown then just closes the handle.
    std::string JobBytes()
    {
        EXPECT_TRUE(EndDocPrinter(printer_));
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(kSpoolOutputPrinterPrinter, jobId_, bytes), static_cast<DWORD>(ERROR_SUCCESS));
        return std::string(bytes.begin(), bytes.end());
    }

    zq::test::ScopedSystemRoot root;
    HANDLE printer_ = nullptr;
    DWORD jobId_ = 0;
    std::vector<unsigned char> out_;
    std::vector<unsigned char> buffer_;
    SpoolOutputPrinterCountingGuard guard_;
};

// With a capacity of 64, head waits in the buffer until the 100-byte block forces it out; that
// block is then sent on its own, and the flush sends tail. That makes three sends, each under one
// acquire and release.
TEST_F(SpoolOutputPrinterTest, WholeBlocksReachTheJobUnderTheLock)
{
    WriteAt<std::uint32_t>(out_.data(), kOutFlags, kOutOpen | kOutPrinterPath);
    const std::string big(100, 'Z');
    ASSERT_EQ(SpoolOutputWrite(out_.data(), "head", 4), 1);
    ASSERT_EQ(SpoolOutputWrite(out_.data(), big.data(), 100), 1);
    ASSERT_EQ(SpoolOutputWrite(out_.data(), "tail", 4), 1);
    ASSERT_EQ(SpoolOutputFlush(out_.data()), 1);
    EXPECT_EQ(JobBytes(), "head" + big + "tail");
    EXPECT_EQ(guard_.lock.acquired, 3);
    EXPECT_EQ(guard_.lock.released, 3);
}

TEST_F(SpoolOutputPrinterTest, PacketModeSendsPayloadsOnly)
{
    WriteAt<std::uint32_t>(out_.data(), kOutFlags, kOutOpen | kOutPrinterPath | kOutPacketA);
    // Each packet is a little-endian 16-bit length and its payload: 3 then abc, 2 then de. The
    // length 0 in between introduces marker 9, which adds nothing to the job.
    const BYTE stream[] = {3, 0, 'a', 'b', 'c', 0, 0, 9, 0, 2, 0, 'd', 'e'};
    ASSERT_EQ(SpoolOutputWrite(out_.data(), stream, sizeof(stream)), 1);
    ASSERT_EQ(SpoolOutputFlush(out_.data()), 1);
    EXPECT_EQ(JobBytes(), "abcde");
}

TEST_F(SpoolOutputPrinterTest, HeldPacketCarriesTheProgressByte)
{
    WriteAt<std::uint32_t>(out_.data(), kOutFlags, kOutOpen | kOutPrinterPath | kOutPacketA);
    WriteAt<std::uint32_t>(out_.data(), kOutJobId, jobId_);
    WriteAt<std::int32_t>(out_.data(), kOutProgress + 8, 1); // c
    WriteAt<std::int32_t>(out_.data(), kOutProgressJ, 42);   // j: no pages yet, so the byte is j - 1
    // Marker 13 holds back the next packet until marker 14 arrives; its last byte, here the
    // question mark, is then replaced by the progress byte 42 - 1 = 41.
    const BYTE stream[] = {0, 0, 13, 0, 2, 0, 'h', '?', 0, 0, 14, 0};
    ASSERT_EQ(SpoolOutputWrite(out_.data(), stream, sizeof(stream)), 1);
    ASSERT_EQ(SpoolOutputFlush(out_.data()), 1);
    EXPECT_EQ(JobBytes(), std::string("h") + static_cast<char>(41));
    EXPECT_EQ(guard_.lock.acquired, guard_.lock.released);
    EXPECT_GE(guard_.lock.acquired, 3); // two job queries and the write
}

TEST_F(SpoolOutputPrinterTest, PacketModeOffWhenDisabledExplicitly)
{
    WriteAt<std::uint32_t>(out_.data(), kOutFlags, kOutOpen | kOutPrinterPath | kOutPacketA | kOutNoPacket);
    const BYTE stream[] = {1, 0, 'a'};
    ASSERT_EQ(SpoolOutputWrite(out_.data(), stream, sizeof(stream)), 1);
    ASSERT_EQ(SpoolOutputFlush(out_.data()), 1);
    // The length bytes 1 and 0 arrive as data too. The explicit size 3 keeps the embedded zero,
    // and the split literal stops the hex escape from taking in the letter a.
    EXPECT_EQ(JobBytes(), std::string("\x01\x00"
                                      "a",
                                      3));
}

TEST_F(SpoolOutputPrinterTest, ClosedPrinterFailsTheWriteAndClosesOutput)
{
    WriteAt<std::uint32_t>(out_.data(), kOutFlags, kOutOpen | kOutPrinterPath);
    guard_.useAlternate = TRUE;
    guard_.alternatePrinter = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7777)); // not a printer
    const std::string big(100, 'Z');
    EXPECT_EQ(SpoolOutputWrite(out_.data(), big.data(), 100), 0);
    EXPECT_EQ(ReadAt<std::uint32_t>(out_.data(), kOutFlags) & kOutOpen, 0u);
    // The job belongs to printer_, while the write went to the alternate handle, so nothing may
    // show up here.
    EXPECT_EQ(JobBytes(), "");
}

} // namespace
