/*
 * Exercises the buffering, packet parsing and path choice of the spool output without a printer,
 * along with the arithmetic of the progress byte. The fixture lays out an output block by hand
 * over a 16-byte buffer, and the tests watch its flags and buffered count from outside. Sent bytes
 * end up in a collecting callback, or are only counted when a guard has printer writing switched
 * off. The progress cases need no output block and call ProgressByteOf directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pngout/DsplContext.h"
#include "pngout/SpoolOutput.h"

using namespace zq::dspl;
using namespace zq::pngout;

namespace {

struct Sink {
    std::vector<std::string> blocks;
    bool fail = false;
};

// Records each call as its own block, which lets the tests tell one large send from two small
// ones. A refusal leaves written untouched and records nothing.
BOOL SpoolOutputCollect(void* userData, const BYTE* bytes, DWORD length, DWORD* written)
{
    auto* sink = static_cast<Sink*>(userData);
    if (sink->fail)
        return FALSE;
    sink->blocks.emplace_back(reinterpret_cast<const char*>(bytes), length);
    *written = length;
    return TRUE;
}

class CountingLock : public DsplLock {
public:
    void Acquire() override { ++acquired; }
    void Release() override { ++released; }
    int acquired = 0;
    int released = 0;
};

class Guard : public DsplOutputGuard {
public:
    void Acquire() override {}
    void Release() override {}
};

class SpoolOutputTest : public ::testing::Test {
protected:
    // Both vectors start zeroed, so apart from the buffer, its capacity and the open flag the
    // output has no callback, no guard and no bytes buffered.
    SpoolOutputTest() : out_(kSpoolOutputSize), buffer_(kCapacity)
    {
        WritePointerAt(out(), kOutBuffer, buffer_.data());
        WriteAt<std::uint32_t>(out(), kOutCapacity, kCapacity);
        WriteAt<std::uint32_t>(out(), kOutFlags, kOutOpen);
    }
    void* out() { return out_.data(); }
    void UseCallback()
    {
        WritePointerAt(out(), kOutCallback, reinterpret_cast<void*>(&SpoolOutputCollect));
        WritePointerAt(out(), kOutCallbackData, &sink);
    }
    std::uint32_t Buffered() { return ReadAt<std::uint32_t>(out(), kOutBuffered); }
    std::uint32_t Flags() { return ReadAt<std::uint32_t>(out(), kOutFlags); }

    static constexpr DWORD kCapacity = 16;
    std::vector<unsigned char> out_;
    std::vector<unsigned char> buffer_;
    Sink sink;
};

TEST_F(SpoolOutputTest, SmallWritesStayBufferedUntilFlush)
{
    UseCallback();
    ASSERT_EQ(SpoolOutputWrite(out(), "abcde", 5), 1);
    ASSERT_EQ(SpoolOutputWrite(out(), "fgh", 3), 1);
    EXPECT_TRUE(sink.blocks.empty());
    EXPECT_EQ(Buffered(), 8u);
    ASSERT_EQ(SpoolOutputFlush(out()), 1);
    EXPECT_EQ(sink.blocks, (std::vector<std::string>{"abcdefgh"}));
    EXPECT_EQ(Buffered(), 0u);
}

// A block as large as the buffer bypasses it, but the two bytes already waiting must go first or
// the stream would be out of order.
TEST_F(SpoolOutputTest, BlockOfCapacityIsSentDirectlyAfterFlush)
{
    UseCallback();
    ASSERT_EQ(SpoolOutputWrite(out(), "xy", 2), 1);
    const std::string block(kCapacity, 'B');
    ASSERT_EQ(SpoolOutputWrite(out(), block.data(), kCapacity), 1);
    EXPECT_EQ(sink.blocks, (std::vector<std::string>{"xy", block}));
    EXPECT_EQ(Buffered(), 0u);
}

// 10 + 6 is exactly the capacity of 16, and that already triggers the flush, so the six new bytes
// are then buffered alone.
TEST_F(SpoolOutputTest, WriteReachingCapacityFlushesThenBuffers)
{
    UseCallback();
    ASSERT_EQ(SpoolOutputWrite(out(), "0123456789", 10), 1);
    ASSERT_EQ(SpoolOutputWrite(out(), "abcdef", 6), 1);
    EXPECT_EQ(sink.blocks, (std::vector<std::string>{"0123456789"}));
    EXPECT_EQ(Buffered(), 6u);
}

TEST_F(SpoolOutputTest, RefusedOutputFailsAndClosesTheOutput)
{
    UseCallback();
    sink.fail = true;
    const std::string block(kCapacity, 'B');
    EXPECT_EQ(SpoolOutputWrite(out(), block.data(), kCapacity), 0);
    EXPECT_EQ(Flags() & kOutOpen, 0u);
    // One byte would normally just be buffered; it is refused because the failed send cleared
    // kOutOpen.
    EXPECT_EQ(SpoolOutputWrite(out(), "a", 1), 0);
}

TEST_F(SpoolOutputTest, MissingOrClosedOutputFails)
{
    EXPECT_EQ(SpoolOutputWrite(nullptr, "a", 1), 0);
    EXPECT_EQ(SpoolOutputFlush(nullptr), 0);
    WriteAt<std::uint32_t>(out(), kOutFlags, 0);
    EXPECT_EQ(SpoolOutputWrite(out(), "a", 1), 0);
    EXPECT_EQ(SpoolOutputWrite(out(), "", 0), 1); // nothing to write succeeds at once
}

TEST_F(SpoolOutputTest, WriteSwitchOffCountsBytesAsWrittenWithoutPrinterOrLock)
{
    CountingLock lock;
    Guard guard;
    guard.writeLock = &lock;
    guard.writeToPrinter = FALSE;
    WritePointerAt(out(), kOutGuard, static_cast<DsplOutputGuard*>(&guard));
    WriteAt<std::uint32_t>(out(), kOutFlags, kOutOpen | kOutPrinterPath);
    DWORD consumed = 0;
    const BYTE bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(SpoolOutputSend(out(), bytes, 5, &consumed), 1);
    EXPECT_EQ(consumed, 5u);
    EXPECT_EQ(lock.acquired, 0);
}

struct PacketCase {
    const char* name;
    std::vector<BYTE> stream;
    DWORD consumed;
};

// A trailing partial packet is left to the caller: 2 0 a b 3 0 c consumes 4, since the second
// packet announces three bytes and only one is there. Marker 13 stops consumption in front of
// itself until marker 14 is in the same input, so the waiting case ends at 3 and the complete one
// takes 4 + 3 + 4 = 11.
TEST_F(SpoolOutputTest, PacketModeConsumesOnlyWholePackets)
{
    Guard guard;
    guard.writeToPrinter = FALSE; // the parse alone is under test here
    WritePointerAt(out(), kOutGuard, static_cast<DsplOutputGuard*>(&guard));
    WriteAt<std::uint32_t>(out(), kOutFlags, kOutOpen | kOutPrinterPath | kOutPacketA);
    const std::vector<PacketCase> cases{
        {"two data packets", {2, 0, 'a', 'b', 1, 0, 'c'}, 7},
        {"cut inside the second packet", {2, 0, 'a', 'b', 3, 0, 'c'}, 4},
        {"cut inside a length", {2, 0, 'a', 'b', 3}, 4},
        {"held packet waits for its marker", {1, 0, 'a', 0, 0, 13, 0, 1, 0, 'h'}, 3},
        {"held packet sent at progress marker", {0, 0, 13, 0, 1, 0, 'h', 0, 0, 14, 0}, 11},
        {"other marker has no effect", {0, 0, 9, 0, 1, 0, 'z'}, 7},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a call that leaves consumed unset is caught.
        DWORD consumed = 99;
        EXPECT_EQ(SpoolOutputSend(out(), c.stream.data(), static_cast<DWORD>(c.stream.size()), &consumed), 1) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
    }
}

// The seven bytes fit the buffer, so the write succeeds, but the flush can consume none of them
// while marker 14 is absent. It has to give up with 0 and close the output, as trying again would
// never move on.
TEST_F(SpoolOutputTest, FlushWithoutProgressFailsInsteadOfSpinning)
{
    Guard guard;
    guard.writeToPrinter = FALSE;
    WritePointerAt(out(), kOutGuard, static_cast<DsplOutputGuard*>(&guard));
    WriteAt<std::uint32_t>(out(), kOutFlags, kOutOpen | kOutPrinterPath | kOutPacketA);
    const BYTE held[] = {0, 0, 13, 0, 1, 0, 'h'}; // never followed by its marker
    ASSERT_EQ(SpoolOutputWrite(out(), held, sizeof(held)), 1);
    EXPECT_EQ(SpoolOutputFlush(out()), 0);
    EXPECT_EQ(Flags() & kOutOpen, 0u);
}

TEST_F(SpoolOutputTest, CallbackTakesEverythingOverOtherPaths)
{
    UseCallback();
    WriteAt<std::uint32_t>(out(), kOutFlags, kOutOpen | kOutPrinterPath | kOutTempPath);
    WriteAt<std::uint64_t>(out(), kOutTempAvailable, 1);
    DWORD consumed = 0;
    const BYTE bytes[3] = {7, 8, 9};
    ASSERT_EQ(SpoolOutputSend(out(), bytes, 3, &consumed), 1);
    EXPECT_EQ(consumed, 3u);
    EXPECT_EQ(sink.blocks, (std::vector<std::string>{"\x07\x08\x09"}));
}

} // namespace

namespace {

struct ProgressCase {
    const char* name;
    ProgressParameters q;
    std::int64_t printed;
    std::int64_t total;
    bool ok;
    int byte;
};

// The pages counted are printed + total. In the second row 7 pages plus h = 1 are divided by d = 3
// and rounded up, (7 + 3 + 1 - 1) / 3 = 3, and the byte is one less, 2. With b set the page counts
// play no part: (4 * 3 + 1 + 1) * 2 - 1 = 27. A result above 255 is cut to 255, and a result of
// zero or less, or a zero divisor, makes the call return false.
TEST(ProgressByteTest, FollowsTheProgressParameters)
{
    //                        a  b  c  d0 e  f   g  h  i  j  k  l
    const std::vector<ProgressCase> cases{
        {"pages times step", {0, 0, 1, 0, 2, 0, 0, 0, 0, 5, 0, 0}, 3, 4, true, (7 * 2 + 5) - 1},
        {"pages per divisor", {0, 0, 1, 3, 0, 0, 0, 1, 0, 0, 1, 0}, 3, 4, true, (7 + 3 + 1 - 1) / 3 - 1},
        {"divisor 2 when a is set", {1, 0, 1, 9, 0, 0, 0, 0, 0, 0, 1, 0}, 5, 5, true, (10 + 2 - 1) / 2 - 1},
        {"fixed value when b is set", {0, 1, 2, 0, 3, 4, 0, 0, 1, 1, 0, 0}, 9, 9, true, (4 * 3 + 1 + 1) * 2 - 1},
        {"fixed value -1 is no byte", {0, 1, 1, 0, 1, -1, 0, 0, 0, 0, 0, 0}, 1, 1, false, 0},
        {"capped at 255", {0, 0, 10, 0, 100, 0, 0, 0, 0, 0, 0, 0}, 1, 1, true, 255},
        {"zero or less is no byte", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, false, 0},
        {"zero divisor is no byte", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 1, 1, false, 0},
    };
    for (const auto& c : cases) {
        BYTE byte = 0;
        EXPECT_EQ(ProgressByteOf(c.q, c.printed, c.total, &byte), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(byte, c.byte) << c.name;
        }
    }
}

} // namespace
