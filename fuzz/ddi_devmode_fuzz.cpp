// Arbitrary bytes as the DEVMODE of DrvConvertDevMode (CDM_CONVERT) and of
// DrvDeviceCapabilities (DC_PAPERS), through the entry object as the exports
// run it. The caller's buffer always holds the dmSize + dmDriverExtra bytes
// the record claims (the interface gives no other size). Whatever the record
// holds, nothing is written outside the output, a conversion that succeeds
// gives a private DEVMODE of the driver's size, and the paper list fills
// exactly the entries it counted.
//
// The first byte chooses: bits 0-1 the product line the printer's stored
// record names (none, ink, page, the third line), bit 2 the printer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ddi/ZQUnivDDI.h"
#include "fuzz/DdiFuzzMachine.h"

namespace {

using zq::fuzz::Require;
using zq::fuzz::StoreLine;
using zq::test::DriverLine;

constexpr std::size_t kGuard = 16;
constexpr BYTE kFill = 0xA5;
constexpr DWORD kPrivateSize = 4080;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    zq::fuzz::DdiMachine& machine = zq::fuzz::TheDdiMachine();
    const std::uint8_t control = data[0];
    const DriverLine printerLine = (control & 4) != 0 ? DriverLine::Page : DriverLine::Ink;
    HANDLE printer = machine.driver.Printer(printerLine);
    StoreLine(printer, static_cast<WORD>(control & 3));

    std::vector<BYTE> held(data + 1, data + size);
    held.resize(std::max<std::size_t>(held.size(), sizeof(DEVMODEW)));
    const auto* header = reinterpret_cast<const DEVMODEW*>(held.data());
    held.resize(std::max<std::size_t>(held.size(), static_cast<std::size_t>(header->dmSize) + header->dmDriverExtra));
    auto* input = reinterpret_cast<DEVMODEW*>(held.data());

    std::vector<BYTE> output(kPrivateSize + kGuard, kFill);
    auto* out = reinterpret_cast<DEVMODEW*>(output.data());
    out->dmSize = 220;
    out->dmDriverExtra = kPrivateSize - 220;
    LONG needed = 0;
    std::u16string name = zq::test::DriverInstallation::PrinterName(printerLine);
    DDI::CZQUnivDDI entry;
    const BOOL converted = entry.ConvertDevMode(name.data(), input, out, &needed, CDM_CONVERT);
    for (std::size_t i = kPrivateSize; i < output.size(); ++i) {
        Require(output[i] == kFill);
    }
    if (converted) {
        Require(out->dmSize == 220 && out->dmDriverExtra == kPrivateSize - 220);
    }

    DDI::CZQUnivDDI caps;
    const DWORD count = caps.DeviceCapabilities(printer, nullptr, DC_PAPERS, nullptr, input);
    if (count != static_cast<DWORD>(-1)) {
        Require(count < 4096);
        std::vector<WORD> papers(count + kGuard, 0xA5A5);
        DDI::CZQUnivDDI fill;
        Require(fill.DeviceCapabilities(printer, nullptr, DC_PAPERS, papers.data(), input) == count);
        for (std::size_t i = count; i < papers.size(); ++i) {
            Require(papers[i] == 0xA5A5);
        }
    }
    return 0;
}
