// The spooler's DocumentPropertiesW over the installed printer interface
// module: the size query, then the caller's mode with that size, no sheet.
#include <gtest/gtest.h>

#include <vector>

#include "platform/LastError.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/WinUser.h"
#include "tests/ddi/DdiLineFixture.h"
#include "tests/ddi/DdiTestPrinter.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DriverLine;

// The whole mode of the Ink line in bytes. The merge test checks that dmSize and dmDriverExtra add
// up to it, so the output buffers are allocated with this length.
constexpr LONG kPrivateSize = 4080;
// A nonzero fill, so a call that cleared the buffer would show up as well as one that wrote a mode
// into it.
constexpr BYTE kUntouched = 0x5a;

class DocumentPropertiesW : public zq::test::DdiLineFixture {};

TEST_F(DocumentPropertiesW, AsksTheSizeThenMergesTheInput)
{
    HANDLE printer = Printer(DriverLine::Ink);
    auto name = const_cast<LPWSTR>(zq::test::kInkPrinterName);
    EXPECT_EQ(::DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0), kPrivateSize);
    std::vector<BYTE> out(kPrivateSize, kUntouched);
    // The mode flags decide, not the pointers: with flags of 0 the call is still a size query
    // although an output buffer is passed.
    EXPECT_EQ(::DocumentPropertiesW(nullptr, printer, name, AsDevMode(out), nullptr, 0), kPrivateSize);
    EXPECT_EQ(out, std::vector<BYTE>(kPrivateSize, kUntouched)) << "a size query writes nothing";

    auto in = DevModeWith(DriverLine::Ink, 14, 7);
    // Without a device name the handle's printer is named.
    EXPECT_EQ(
        ::DocumentPropertiesW(nullptr, printer, nullptr, AsDevMode(out), AsDevMode(in), DM_IN_BUFFER | DM_OUT_BUFFER),
        IDOK);
    // The 7 given to DevModeWith comes back as the copy count, so the input was merged and not
    // replaced by the driver's defaults.
    EXPECT_EQ(AsDevMode(out)->dmCopies, 7);
    EXPECT_EQ(AsDevMode(out)->dmSize + AsDevMode(out)->dmDriverExtra, static_cast<DWORD>(kPrivateSize));
}

TEST_F(DocumentPropertiesW, FailuresAreNegativeWithTheirCause)
{
    // One buffer goes through all three failing calls, and the comparison at the end shows that
    // none of them wrote to it.
    std::vector<BYTE> out(kPrivateSize, kUntouched);
    // The last error is cleared before each call, so a code read afterwards can't be left over
    // from an earlier one.
    SetLastError(0);
    EXPECT_LT(::DocumentPropertiesW(nullptr, Printer(DriverLine::Ink), nullptr, AsDevMode(out), nullptr,
                                    DM_PROMPT | DM_OUT_BUFFER),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << "no sheet is shown from here";

    // A driver that names no configuration module.
    HANDLE other = zq::test::AddDdiTestPrinter();
    // Stops here on a null handle, which would otherwise turn this case into the null printer case
    // below.
    ASSERT_NE(other, nullptr);
    SetLastError(0);
    EXPECT_LT(::DocumentPropertiesW(nullptr, other, nullptr, AsDevMode(out), nullptr, DM_OUT_BUFFER), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    ClosePrinter(other);

    // With neither a handle nor a name there is no printer to ask. Some error code must be set,
    // but the test does not fix which one.
    SetLastError(0);
    EXPECT_LT(::DocumentPropertiesW(nullptr, nullptr, nullptr, AsDevMode(out), nullptr, DM_OUT_BUFFER), 0);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(out, std::vector<BYTE>(kPrivateSize, kUntouched));
}

} // namespace
