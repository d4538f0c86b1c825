// Arbitrary bytes as DEVMODEs handed to the converters of the ink and page
// driver models, each made by the printer's data manager, whose engine keeps
// the stamp managers of the model's stamp slot in step through the binding:
// merged into an output of a chosen size, loaded into the settings and read
// item by item. Whatever the record claims, nothing is read or written
// outside the buffers given, the layout check answers 0 to 3, a successful
// merge leaves a valid private DEVMODE and the stamp managers hold stamp
// records.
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
#include "stamp/StampManager.h"
#include "tests/datamgr/TestDataManagerLine.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::DriverLine;
using zq::test::TestDataManagerLine;

struct Printer {
    TestDataManagerLine hub;
    ConvDev::CConvDevCommon* converter = nullptr;
    Stamp::CStampManager* stamps = nullptr;

    Printer(HANDLE printer, DriverLine line) : hub(line)
    {
        hub.builtInStore = true;
        if (hub.Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                           UICore::ModelLoadFlags::NoCacheWrite, 0) == 0) {
            std::abort();
        }
        converter = hub.GetConvDevWithProperty();
        stamps = line == DriverLine::Ink ? hub.GetStampManager0() : hub.GetStampManager1();
        if (converter == nullptr || stamps == nullptr) {
            std::abort();
        }
    }
};

struct Machine {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    Printer ink{driver.Printer(DriverLine::Ink), DriverLine::Ink};
    Printer page{driver.Printer(DriverLine::Page), DriverLine::Page};

    Machine()
    {
        if (!driver.Ready()) {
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
    Printer& printer = (control & 1) != 0 ? machine.page : machine.ink;
    ConvDev::CConvDevCommon& converter = *printer.converter;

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
    // Whatever the settings took, the stamp manager holds a stamp record.
    Require(printer.stamps->GetInt(Stamp::Version) == static_cast<LONG>(Stamp::kStampSetVersion));
    for (int item = 0; item < Stamp::kStampItemCount; ++item) {
        printer.stamps->GetItem(item);
    }

    for (DWORD item : {14u, 17u, 20u, 112u, 114u, 221u, 443u, 850u}) {
        DWORD value = 0;
        converter.GetDEVMODEItem(input, claimed, item, &value);
    }
    converter.HasUserDefinedId(input, claimed);
    std::string dump;
    converter.DumpDEVMODE(input, claimed, ConvDev::kDumpDirectionIn, dump);
    return 0;
}
