// Arbitrary records and sizes handed to the DEVMODE settings API of an open
// handle on the ink and page printers: DEVMODEs to ZQDI2_SetDevModeW and
// value records to ZQDI2_SetData. Whatever the record claims, nothing is read
// outside the bytes the caller holds (the sanitizers see every byte), every
// answer is one of the family's codes, and the handle stays usable.
//
// The first byte chooses: bit 0 the line, bit 1 DEVMODE or value record,
// bits 2-3 how many bytes less than it holds the caller claims; the next two
// bytes name the function of a value record and the byte after its request
// type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "api/devmode/DevmodeDataManager.h"
#include "api/devmode/ZQDI2Exports.h"
#include "fuzz/DevmodeFuzzDataManager.h"
#include "tests/support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool IsFamilyCode(int32_t code)
{
    for (int32_t known : {0, 1, -1, -2, -3, -4, -5, -10, -11, -12, 10}) {
        if (code == known) {
            return true;
        }
    }
    return false;
}

struct Machine {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    ZQDI2HANDLE ink = nullptr;
    ZQDI2HANDLE page = nullptr;

    Machine()
    {
        Require(driver.Ready());
        DevmodeAPI::SetDataManagerMaker(&zq::fuzz::MakeDevmodeFuzzDataManager);
        Require(DevmodeAPI::ZQDI2::OpenW(zq::test::kInkPrinterName, u"", ZQDI2_MODE_INK, &ink) == ZQDI2_OK);
        Require(DevmodeAPI::ZQDI2::OpenW(zq::test::kPagePrinterName, u"", ZQDI2_MODE_PAGE, &page) == ZQDI2_OK);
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
    ZQDI2HANDLE handle = (control & 1) != 0 ? machine.page : machine.ink;
    const uint32_t functionId = static_cast<uint32_t>(data[1] | (data[2] << 8));
    const uint32_t request = data[3] % 4;

    // The caller holds exactly these bytes and may claim fewer of them.
    std::vector<BYTE> held(data + kControlBytes, data + size);
    const std::size_t fewer = (control >> 2) & 3;
    const auto claimed = static_cast<uint32_t>(held.size() > fewer ? held.size() - fewer : 0);
    const void* record = held.empty() ? nullptr : held.data();

    int32_t code = 0;
    if ((control & 2) == 0) {
        code = DevmodeAPI::ZQDI2::SetDevModeW(handle, static_cast<const DEVMODEW*>(record), claimed);
    } else {
        code = DevmodeAPI::ZQDI2::SetData(handle, functionId, static_cast<const ZQDI2DataRecord*>(record), claimed,
                                          request);
    }
    Require(IsFamilyCode(code));
    Require(code != ZQDI2_ERR_EXCEPTION);

    // The handle still answers.
    uint32_t devmodeSize = 0;
    Require(DevmodeAPI::ZQDI2::GetDevModeW(handle, nullptr, &devmodeSize) == ZQDI2_SIZE_RETURNED);
    Require(devmodeSize == 4080);
    return 0;
}
