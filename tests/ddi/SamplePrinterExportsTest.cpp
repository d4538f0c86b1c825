// The exports on the sample printers, loaded with dlopen as the spooler and
// applications load the driver's module, with the product-line data managers
// of the module itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

constexpr char kLibraryPath[] = ZQ_BUILD_LIB_DIR "/" ZQ_DDI_MODULE_FILE;
constexpr DWORD kError = static_cast<DWORD>(-1);

class SamplePrinterExports : public zq::test::HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        convert = reinterpret_cast<decltype(convert)>(dlsym(library, "DrvConvertDevMode"));
        caps = reinterpret_cast<decltype(caps)>(dlsym(library, "DrvDeviceCapabilities"));
        ASSERT_NE(convert, nullptr);
        ASSERT_NE(caps, nullptr);
    }
    void TearDown() override
    {
        if (library)
            dlclose(library);
    }
    std::u16string Name(DriverLine line) { return DriverInstallation::PrinterName(line); }
    std::vector<BYTE> Default(DriverLine line)
    {
        std::vector<BYTE> record(4080);
        LONG needed = 4080;
        std::u16string name = Name(line);
        EXPECT_TRUE(convert(name.data(), nullptr, AsDevMode(record), &needed, CDM_DRIVER_DEFAULT));
        return record;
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
        SetLastError(0);
        EXPECT_FALSE(convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(needed, 4080);
        auto record = Default(line);
        DWORD code = 0;
        std::memcpy(&code, record.data() + 232, sizeof(code));
        EXPECT_EQ(code, line == DriverLine::Page ? 12u : 11u);
        EXPECT_EQ(AsDevMode(record)->dmDriverExtra, 3860);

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
    ASSERT_NE(papers, kError);
    std::vector<WORD> ids(papers);
    EXPECT_EQ(caps(printer, nullptr, DC_PAPERS, ids.data(), AsDevMode(record)), papers);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 256), ids.end()) << "the user size";
    EXPECT_EQ(caps(printer, nullptr, DC_PAPERNAMES, nullptr, AsDevMode(record)), papers);
    EXPECT_EQ(caps(printer, nullptr, DC_PAPERSIZE, nullptr, AsDevMode(record)), papers);
    EXPECT_EQ(caps(printer, nullptr, DC_COPIES, nullptr, nullptr), 999u);
    EXPECT_EQ(caps(printer, nullptr, DC_PRINTRATE, nullptr, nullptr), 30u);
    EXPECT_EQ(caps(printer, nullptr, DC_PRINTERMEM, nullptr, nullptr), 65536u);
    EXPECT_EQ(caps(printer, nullptr, DC_SIZE, nullptr, nullptr), 220u);
}

} // namespace
