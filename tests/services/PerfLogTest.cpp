/*
 * Tests the per-printer switch for performance logging and the text of a trace line. The switch
 * tests write ZQPerformanceLog to the printer's data and ask IsPerformanceLogEnabled after each
 * change. The line test fixes the clock and captures the debug output instead of using the
 * printer.
 */
#include "services/PerfLog.h"

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

class PerfLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(nullptr, printer_);
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        // The fake clock outlives the fixture object, so it is cleared here, even after a failed
        // assertion.
        zq::SetFakeClock(std::nullopt);
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv admin_{"ZQ_USER", "SYSTEM"};
    HANDLE printer_ = nullptr;
};

} // namespace

TEST_F(PerfLogTest, SwitchIsThePrinterDataValueItself)
{
    // A null printer and a printer without the value both read as 0.
    EXPECT_EQ(0u, IsPerformanceLogEnabled(nullptr));
    EXPECT_EQ(0u, IsPerformanceLogEnabled(printer_));
    // 5 must come back as 5 and not as 1: the stored number is returned, not a yes or no.
    for (DWORD value : {5u, 1u, 0u}) {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZQPerformanceLog"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof(value)));
        EXPECT_EQ(value, IsPerformanceLogEnabled(printer_));
    }
}

// Every entry point asks, so the value is kept while the registry database
// is as it was read; a change of the value takes effect at the next call.
TEST_F(PerfLogTest, ChangedSwitchTakesEffectAtTheNextCall)
{
    // A failed ASSERT leaves only this lambda, and the test goes on.
    const auto set = [this](DWORD value) {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZQPerformanceLog"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof(value)));
    };
    // Files written long ago, so that the value is kept after one read.
    const auto age = [] {
        const std::filesystem::path machine = zq::ConfiguredSystemRoot() / ".machine";
        for (const char* name : {"registry.db", "registry.db-wal"}) {
            std::error_code ec;
            // The error code keeps an absent file from throwing.
            std::filesystem::last_write_time(machine / name,
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ec);
        }
    };
    set(7);
    age();
    EXPECT_EQ(7u, IsPerformanceLogEnabled(printer_));
    EXPECT_EQ(7u, IsPerformanceLogEnabled(printer_));
    set(0);
    // Asked without ageing the files first: the write alone must be enough to drop the kept 7.
    EXPECT_EQ(0u, IsPerformanceLogEnabled(printer_));
    age();
    EXPECT_EQ(0u, IsPerformanceLogEnabled(printer_));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZQPerformanceLog")));
    set(2);
    EXPECT_EQ(2u, IsPerformanceLogEnabled(printer_));
}

TEST_F(PerfLogTest, LineFormatAndCut)
{
    zq::SetFakeClock(1765700000000);
    zq::CaptureDebugOutput capture;
    DebugTrace(u"DrvDeviceCapabilities_Start(3)");
    // The prefix "UICore, " takes 8 of the 127 characters, so 119 of the 200 x remain and the
    // number and line break are cut off.
    const std::u16string longText(200, u'x');
    DebugTrace(longText.c_str());
    const auto texts = capture.Texts();
    ASSERT_EQ(2u, texts.size());
    const std::string prefix = "UICore, DrvDeviceCapabilities_Start(3), ";
    ASSERT_EQ(prefix, texts[0].substr(0, prefix.size()));
    const std::string number = texts[0].substr(prefix.size());
    ASSERT_FALSE(number.empty());
    EXPECT_EQ('\n', number.back());
    // The line break is left out of the check. A minus sign is allowed, and the number itself is
    // not compared.
    EXPECT_EQ(std::string::npos, number.substr(0, number.size() - 1).find_first_not_of("-0123456789"));
    // Formatted into 128 characters: 127 of them reach the output.
    EXPECT_EQ(127u, texts[1].size());
    EXPECT_EQ("UICore, xxx", texts[1].substr(0, 11));
}
