// Arbitrary DEVMODEs and sizes handed to the customisation API: to call type
// 1 on an open handle of the ink or page printer, or as the caller's DEVMODE
// of an open in mode 2. Whatever the record claims, nothing is read outside
// the bytes the caller holds (the sanitizers see every byte), every answer
// is one of the family's codes, and the handle stays usable.
//
// The first byte chooses: bit 0 the line, bit 1 type 1 or an open, bits 2-3
// how many bytes less than it holds the caller claims. The next three bytes
// are not read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/devmode/DRVUICustomize.h"
#include "api/devmode/DevmodeDataManager.h"
#include "fuzz/DevmodeFuzzDataManager.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr uint32_t kDevmodeSize = 4080;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

uint32_t Customize(void* handle, uint32_t type, uint32_t id = 0, uintptr_t value = 0, uint32_t valueSize = 0,
                   void* buffer = nullptr, uint32_t* bufferSize = nullptr, void* data = nullptr,
                   int32_t* dataSize = nullptr)
{
    return DevmodeAPI::DispatchDRVUICustomizeFunc(handle, type, id, value, valueSize, buffer, bufferSize, data,
                                                  dataSize);
}

// Opens a handle on the printer; null when the open failed.
void* Open(const char16_t* printer, uint32_t mode, void* data, int32_t* dataSize, uint32_t* result)
{
    void* handle = nullptr;
    uint32_t size = DRVUI_CUSTOMIZE_HANDLE_BUFFER_SIZE;
    const auto nameBytes = static_cast<uint32_t>((std::char_traits<char16_t>::length(printer) + 1) * 2);
    *result = Customize(nullptr, DRVUI_CUSTOMIZE_OPEN, mode, reinterpret_cast<uintptr_t>(printer), nameBytes, &handle,
                        &size, data, dataSize);
    return *result == DRVUI_CUSTOMIZE_OK ? handle : nullptr;
}

// The handle answers with the printer's DEVMODE size.
void RequireUsable(void* handle)
{
    uint32_t size = 0;
    Require(Customize(handle, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, nullptr, &size) == DRVUI_CUSTOMIZE_SIZE_SMALL);
    Require(size == kDevmodeSize);
}

struct Machine {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    void* ink = nullptr;
    void* page = nullptr;

    Machine()
    {
        Require(driver.Ready());
        Require(driver.StoreProductLine(zq::test::DriverLine::Ink, 1) &&
                driver.StoreProductLine(zq::test::DriverLine::Page, 2));
        DevmodeAPI::SetDataManagerMaker(&zq::fuzz::MakeDevmodeFuzzDataManager);
        uint32_t result = 0;
        ink = Open(zq::test::kInkPrinterName, DRVUI_CUSTOMIZE_OPEN_REBUILT_DEFAULT, nullptr, nullptr, &result);
        page = Open(zq::test::kPagePrinterName, DRVUI_CUSTOMIZE_OPEN_REBUILT_DEFAULT, nullptr, nullptr, &result);
        Require(ink != nullptr && page != nullptr);
    }
};

Machine& TheMachine()
{
    static Machine machine;
    return machine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kControlBytes = 4;
    if (size < kControlBytes) {
        return 0;
    }
    Machine& machine = TheMachine();
    const std::uint8_t control = data[0];
    const bool page = (control & 1) != 0;

    // The caller holds exactly these bytes and may claim fewer of them.
    std::vector<BYTE> held(data + kControlBytes, data + size);
    const std::size_t fewer = (control >> 2) & 3;
    const auto claimed = static_cast<uint32_t>(held.size() > fewer ? held.size() - fewer : 0);
    void* record = held.empty() ? nullptr : held.data();

    if ((control & 2) == 0) {
        void* handle = page ? machine.page : machine.ink;
        const uint32_t code = Customize(handle, DRVUI_CUSTOMIZE_SET_DEVMODE, 0, reinterpret_cast<uintptr_t>(record),
                                        claimed);
        Require(code == DRVUI_CUSTOMIZE_OK || code == DRVUI_CUSTOMIZE_FAILED);
        RequireUsable(handle);
        return 0;
    }
    auto dataSize = static_cast<int32_t>(claimed);
    uint32_t result = 0;
    void* opened = Open(page ? zq::test::kPagePrinterName : zq::test::kInkPrinterName, DRVUI_CUSTOMIZE_OPEN_CALLERS,
                        record, &dataSize, &result);
    Require(result == DRVUI_CUSTOMIZE_OK || result == DRVUI_CUSTOMIZE_FAILED);
    if (opened != nullptr) {
        RequireUsable(opened);
        Require(Customize(opened, DRVUI_CUSTOMIZE_CLOSE) == DRVUI_CUSTOMIZE_OK);
    }
    return 0;
}
