// Arbitrary bytes as DEVMODEs handed to the converters of the ink and page
// driver models: merged into an output of a chosen size, loaded into the
// settings and read item by item. Whatever the record claims, nothing is read
// or written outside the buffers given, the layout check answers 0 to 3 and a
// successful merge leaves a valid private DEVMODE.
//
// The first byte chooses: bit 0 the line, bits 1-3 the output size, bits 4-5
// how many bytes less than it holds the caller claims, bit 6 whether the load
// skips the validation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "datamgr/ConvDevCommon.h"
#include "datamgr/PrivateStrings.h"
#include "tests/datamgr/ConverterRig.h"

namespace {

using zq::test::ConverterRig;
using zq::test::DriverLine;

struct Machine {
    zq::test::ScopedSystemRoot root;
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_TEST_DATA_DIR) / "driver"};
    ConverterRig ink{driver, DriverLine::Ink};
    ConverterRig page{driver, DriverLine::Page};

    Machine()
    {
        if (!driver.Ready() || !ink.Open() || !page.Open()) {
            std::abort();
        }
    }
};

Machine& TheMachine()
{
    static Machine machine;
    return machine;
}

constexpr DWORD kOutputSizes[] = {0, 1, 219, 220, 3923, 4000, 4080, 4096};
constexpr std::size_t kGuard = 16;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    Machine& machine = TheMachine();
    const std::uint8_t control = data[0];
    ConvDev::CConvDevCommon& converter = *((control & 1) != 0 ? machine.page : machine.ink).converter;

    // The caller holds exactly these bytes and may claim fewer of them.
    std::vector<BYTE> held(data + 1, data + size);
    const std::size_t fewer = (control >> 4) & 3;
    const DWORD claimed = static_cast<DWORD>(held.size() > fewer ? held.size() - fewer : 0);
    const auto* input = reinterpret_cast<const DEVMODEW*>(held.empty() ? nullptr : held.data());

    const int check = converter.CheckDEVMODE(input, claimed);
    Require(check >= ConvDev::kCheckInvalid && check <= ConvDev::kCheckValid);

    const DWORD outputSize = kOutputSizes[(control >> 1) & 7];
    std::vector<BYTE> output(outputSize + kGuard, 0xA5);
    const int merged = converter.MergeDEVMODE(input, claimed, reinterpret_cast<DEVMODEW*>(output.data()), outputSize);
    Require(merged == 0 || merged == 1);
    for (std::size_t i = outputSize; i < output.size(); ++i) {
        Require(output[i] == 0xA5);
    }
    if (merged == 1) {
        Require(converter.CheckDEVMODE(reinterpret_cast<const DEVMODEW*>(output.data()), outputSize) ==
                ConvDev::kCheckValid);
    }

    const int loaded = converter.SetDEVMODEtoUICore(input, claimed, nullptr, ConvDev::kListOnly, (control >> 6) & 1);
    Require(loaded == 0 || loaded == 1);

    for (DWORD item : {14u, 17u, 20u, 112u, 114u, 221u, 443u, 850u}) {
        DWORD value = 0;
        converter.GetDEVMODEItem(input, claimed, item, &value);
    }
    converter.HasUserDefinedId(input, claimed);
    std::string dump;
    converter.DumpDEVMODE(input, claimed, ConvDev::kDumpDirectionIn, dump);
    return 0;
}
