/*
 * Checks what OutputDebugStringW and OutputDebugStringA leave behind: a line in the log under the
 * current system root and an entry in the live zq::CaptureDebugOutput objects. Each test first
 * puts a ScopedSystemRoot in place, because MachineStatePath finds the log through it, then writes
 * texts and compares them with Texts() or with the bytes of the log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/DebugOutput.h"
#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(DebugOutput, LinesGoToTheLogAndToCaptures)
{
    zq::test::ScopedSystemRoot root;
    zq::CaptureDebugOutput capture;
    OutputDebugStringW(u"UICore, DrvDeviceCapabilities_Start(3), 1200\n");
    OutputDebugStringA("caf\xE9"); // ANSI text is converted
    std::thread([] { OutputDebugStringW(u"from another thread"); }).join();
    // Null adds no entry, so four calls give three texts.
    OutputDebugStringW(nullptr);

    const auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "UICore, DrvDeviceCapabilities_Start(3), 1200\n");
    EXPECT_EQ(texts[1], "caf\xC3\xA9");
    EXPECT_EQ(texts[2], "from another thread");
    // The log ends an entry with one newline: the first text brings its own and gets no second.
    EXPECT_EQ(zq::test::ReadFileBytes(zq::MachineStatePath(zq::kDebugOutputLog)),
              "UICore, DrvDeviceCapabilities_Start(3), 1200\ncaf\xC3\xA9\nfrom another thread\n");
}

TEST(DebugOutput, CaptureEndsWithItsScope)
{
    zq::test::ScopedSystemRoot root;
    zq::CaptureDebugOutput outer;
    {
        zq::CaptureDebugOutput inner;
        OutputDebugStringW(u"both");
        EXPECT_EQ(inner.Texts().size(), 1u);
    }
    OutputDebugStringW(u"outer only");
    EXPECT_EQ(outer.Texts(), (std::vector<std::string>{"both", "outer only"}));
}

TEST(DebugOutput, LogFollowsTheRootAndARemovedFile)
{
    {
        zq::test::ScopedSystemRoot first;
        OutputDebugStringW(u"one");
        const auto log = zq::MachineStatePath(zq::kDebugOutputLog);
        EXPECT_EQ(zq::test::ReadFileBytes(log), "one\n");
        // The next write must create the file anew and not go to the removed one.
        std::filesystem::remove(log);
        OutputDebugStringW(u"two");
        EXPECT_EQ(zq::test::ReadFileBytes(log), "two\n");
    }
    zq::test::ScopedSystemRoot second;
    OutputDebugStringW(u"three");
    EXPECT_EQ(zq::test::ReadFileBytes(zq::MachineStatePath(zq::kDebugOutputLog)), "three\n");
}

} // namespace
