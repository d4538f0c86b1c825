// The exports on the sample printers, loaded with dlopen as the spooler and
// applications load the driver's module, with the product-line data managers
// of the module itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/WinSpoolDriver.h"
#include "tests/ddi/DdiLineFixture.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DevModeBytes;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::StoreProperty;

// The two build macros expand to string literals that join with the slash at compile time, so the
// tests load the module from the build tree.
constexpr char kLibraryPath[] = ZQ_BUILD_LIB_DIR "/" ZQ_DDI_MODULE_FILE;
// The capability query returns a DWORD, so its failure value of -1 arrives as 0xFFFFFFFF and has
// to be compared in unsigned form.
constexpr DWORD kError = static_cast<DWORD>(-1);

// Loads the module afresh for each test and calls it through function pointers, as an outside
// caller would. Helpers that need a DEVMODE with chosen settings, or its state word, go through a
// data manager on the test's side, so the exports are checked against records they did not make
// themselves.
class SamplePrinterExports : public zq::test::HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        // RTLD_NOW resolves the function references at load, so a missing one fails here with a
        // dlerror text and not in the middle of a test. RTLD_LOCAL keeps the module's symbols from
        // resolving those of libraries loaded later.
        library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        // dlsym gives an untyped address and the cast takes the type of the member, so nothing
        // checks that the declared signature matches the export. A change to the export's
        // parameters must be repeated in the member.
        convert = reinterpret_cast<decltype(convert)>(dlsym(library, "DrvConvertDevMode"));
        caps = reinterpret_cast<decltype(caps)>(dlsym(library, "DrvDeviceCapabilities"));
        ASSERT_NE(convert, nullptr);
        ASSERT_NE(caps, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, and the handle is then still null.
        if (library)
            dlclose(library);
    }
    std::u16string Name(DriverLine line) { return DriverInstallation::PrinterName(line); }
    // Makes the driver's default DEVMODE for the line: 4080 bytes, which are 220 public and 3860
    // private. The check inside does not stop the test, so after a failed call the caller still
    // gets a record of that size.
    std::vector<BYTE> Default(DriverLine line)
    {
        std::vector<BYTE> record(4080);
        LONG needed = 4080;
        std::u16string name = Name(line);
        EXPECT_TRUE(convert(name.data(), nullptr, AsDevMode(record), &needed, CDM_DRIVER_DEFAULT));
        return record;
    }

    // The ink printer's private DEVMODE with some settings changed, made by a
    // data manager of the test as an application's earlier call made it.
    std::vector<BYTE> InkDevModeWith(std::initializer_list<std::pair<DWORD, DWORD>> settings)
    {
        auto hub = Open(DriverLine::Ink);
        ConvDev::IConvDev* converter = hub->GetConvDev();
        // The settings are applied in the order of the list, which matters where one function's
        // value affects another's.
        for (auto [functionId, value] : settings)
            EXPECT_EQ(hub->SetItemValue(functionId, value), 1) << functionId;
        std::vector<BYTE> record(4080);
        EXPECT_EQ(converter->GetDEVMODE(AsDevMode(record), 4080), 1);
        return record;
    }
    // Reads the state flags of a DEVMODE through a separate data manager. On failure it returns 0,
    // which would satisfy a test for a clear bit, so the failure is reported here.
    DWORD StateWord(std::vector<BYTE>& record)
    {
        auto hub = Open(DriverLine::Ink);
        DWORD state = 0;
        EXPECT_EQ(hub->GetConvDev()->GetDEVMODEStateFlags(AsDevMode(record), 4080, &state), 1);
        return state;
    }

    void* library = nullptr;
    BOOL (*convert)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) = nullptr;
    DWORD (*caps)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*) = nullptr;
};

TEST_F(SamplePrinterExports, DefaultAndConversionOnEveryLine)
{
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        StoreProperty(driver_.Printer(line), line == DriverLine::Page ? 2 : 1);
        std::u16string name = Name(line);
        LONG needed = 0;
        // Clears the error first, so that the code read below must come from this call.
        SetLastError(0);
        // With no output buffer the call is a size query: it fails with the buffer error but still
        // reports the 4080 bytes needed.
        EXPECT_FALSE(convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(needed, 4080);
        auto record = Default(line);
        DWORD code = 0;
        // Offset 232 is 12 bytes into the private part, which starts at 220. Copying the bytes out
        // avoids reading a DWORD through a pointer of another type.
        std::memcpy(&code, record.data() + 232, sizeof(code));
        EXPECT_EQ(code, line == DriverLine::Page ? 12u : 11u);
        EXPECT_EQ(AsDevMode(record)->dmDriverExtra, 3860);

        // The input has only the public 220 bytes, so the line's code found in the output cannot
        // have come from the input.
        auto in = DevModeBytes(220, 0);
        auto out = DevModeBytes(220, 3860);
        EXPECT_TRUE(convert(name.data(), AsDevMode(in), AsDevMode(out), &needed, CDM_CONVERT));
        std::memcpy(&code, out.data() + 232, sizeof(code));
        EXPECT_EQ(code, line == DriverLine::Page ? 12u : 11u);
    }
}

TEST_F(SamplePrinterExports, CapabilitiesOfTheInkPrinter)
{
    HANDLE printer = driver_.Printer(DriverLine::Ink);
    auto record = Default(DriverLine::Ink);
    const DWORD papers = caps(printer, nullptr, DC_PAPERS, nullptr, AsDevMode(record));
    // This has to stop the test: the error value used as a count would ask for over four billion
    // ids below.
    ASSERT_NE(papers, kError);
    std::vector<WORD> ids(papers);
    EXPECT_EQ(caps(printer, nullptr, DC_PAPERS, ids.data(), AsDevMode(record)), papers);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 256), ids.end()) << "the user size";
    // Callers match ids, names and sizes by index, so the three queries must report the same
    // count.
    EXPECT_EQ(caps(printer, nullptr, DC_PAPERNAMES, nullptr, AsDevMode(record)), papers);
    EXPECT_EQ(caps(printer, nullptr, DC_PAPERSIZE, nullptr, AsDevMode(record)), papers);
    EXPECT_EQ(caps(printer, nullptr, DC_COPIES, nullptr, nullptr), 999u);
    EXPECT_EQ(caps(printer, nullptr, DC_PRINTRATE, nullptr, nullptr), 30u);
    EXPECT_EQ(caps(printer, nullptr, DC_PRINTERMEM, nullptr, nullptr), 65536u);
    // DC_SIZE covers the public part only, 220 bytes, without the 3860 private ones.
    EXPECT_EQ(caps(printer, nullptr, DC_SIZE, nullptr, nullptr), 220u);
}

TEST_F(SamplePrinterExports, ARemoteConnectionNeedsAnActiveRegion)
{
    const HANDLE printer = driver_.Printer(DriverLine::Ink);
    StoreProperty(printer, 1);
    auto in = DevModeBytes(220, 0);
    std::u16string remote = u"\\\\localhost\\" + Name(DriverLine::Ink);
    auto out = DevModeBytes(220, 3860);
    // A copy of the output, to show that a refused conversion leaves the buffer untouched.
    const auto before = out;
    LONG needed = 0;
    // An arbitrary marker: if the refused call set any error of its own, 1234 would be gone.
    SetLastError(1234);
    EXPECT_FALSE(convert(remote.data(), AsDevMode(in), AsDevMode(out), &needed, CDM_CONVERT)) << "no ActiveRegionInfo";
    EXPECT_EQ(GetLastError(), 1234u) << "the error is left as it was";
    EXPECT_EQ(out, before);
    // 0 goes first, so the refusal is checked with the value present but off, before 1 turns the
    // same calls into successes.
    for (DWORD region : {0u, 1u}) {
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ActiveRegionInfo"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&region), sizeof(region)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(convert(remote.data(), AsDevMode(in), AsDevMode(out), &needed, CDM_CONVERT),
                  region == 1 ? TRUE : FALSE)
            << region;
        // Asking for defaults through a remote name follows the same rule as converting.
        std::vector<BYTE> defaults(4080);
        LONG size = 4080;
        EXPECT_EQ(convert(remote.data(), nullptr, AsDevMode(defaults), &size, CDM_DRIVER_DEFAULT),
                  region == 1 ? TRUE : FALSE)
            << region;
    }
    // Puts the region back to 0, since the loop left it on 1 and the next call would then succeed
    // for any remote name.
    DWORD none = 0;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"ActiveRegionInfo"), REG_DWORD, reinterpret_cast<LPBYTE>(&none),
                    sizeof(none));
    std::u16string own = u"\\\\" + zq::ComputerName() + u"\\" + Name(DriverLine::Ink);
    EXPECT_TRUE(convert(own.data(), AsDevMode(in), AsDevMode(out), &needed, CDM_CONVERT))
        << "this computer is no remote server";
}

TEST_F(SamplePrinterExports, JobAttributesOfTheInkPrinter)
{
    auto* jobAttributes = reinterpret_cast<BOOL (*)(HANDLE, DEVMODEW*, DWORD, LPBYTE)>(
        dlsym(library, "DrvQueryJobAttributes"));
    ASSERT_NE(jobAttributes, nullptr);
    const HANDLE printer = driver_.Printer(DriverLine::Ink);
    StoreProperty(printer, 1);

    // Two pages a side without reverse order: the driver does the N-up.
    auto record = InkDevModeWith({{20, 2}});
    ATTRIBUTE_INFO_4 info{};
    ASSERT_TRUE(jobAttributes(printer, AsDevMode(record), 1, reinterpret_cast<LPBYTE>(&info)));
    // The DEVMODE asks for two pages a side, yet both counts stay 1, so the print processor is not
    // told to combine pages as well.
    EXPECT_EQ(info.dwJobNumberOfPagesPerSide, 1u);
    EXPECT_EQ(info.dwDrvNumberOfPagesPerSide, 1u);
    EXPECT_EQ(info.dwJobPageOrderFlags, 0u);
    EXPECT_EQ(StateWord(record) & 1u, 0u);
    // Reverse order as the module's own DEVMODE carries it: its item reads 2,
    // not the 1 the query asks for, so the print processor is not told to
    // reverse and the caller's DEVMODE keeps its state word.
    record = InkDevModeWith({{17, 1}, {20, 2}});
    ASSERT_TRUE(jobAttributes(printer, AsDevMode(record), 1, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(info.dwJobPageOrderFlags, 0u);
    EXPECT_EQ(info.dwDrvPageOrderFlags, 0u);
    EXPECT_EQ(StateWord(record) & 1u, 0u);

    // A DEVMODE of another driver gets the defaults, up to level 4.
    auto foreign = DevModeBytes(220, 0);
    // Fills the structure with a pattern, so that a checked field the call leaves unwritten reads
    // 0xABABABAB and fails instead of keeping a value from the calls above.
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_TRUE(jobAttributes(printer, AsDevMode(foreign), 4, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(info.dwJobNumberOfPagesPerSide, 1u);
    EXPECT_EQ(info.dwDuplexFlags, 2u);
    EXPECT_EQ(info.dwNupDirection, 1u);
    EXPECT_EQ(info.dwScalingPercentX, 100u);
    EXPECT_EQ(info.dwScalingPercentY, 100u);
}

} // namespace
