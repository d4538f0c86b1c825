// Arbitrary input DEVMODE bytes, output buffer size (cbOut) and fMode handed
// to DrvDocumentPropertySheets without a sheet, through the entry object as
// the export runs it. The caller's input holds the dmSize + dmDriverExtra
// bytes it claims; the output buffer holds exactly cbOut bytes. Whatever
// they hold: cbOut comes back as the private size, nothing is written past
// the buffer, a buffer below the private size is never written, and a call
// that wrote answers 1 with a private DEVMODE of the driver's size.
//
// Bytes 0-1: fMode; bytes 2-3: cbOut (at most 8191); byte 4: bit 0 the
// printer, bit 1 no output buffer, bits 2-3 the product line the printer's
// stored record names (none, ink, page, the third line); the rest is the
// input DEVMODE (none when empty).
#include <algorithm>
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
constexpr std::size_t kControlBytes = 5;
constexpr DWORD kMostOut = 8191;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kControlBytes) {
        return 0;
    }
    zq::fuzz::DdiMachine& machine = zq::fuzz::TheDdiMachine();
    const DWORD mode = static_cast<DWORD>(data[0] | (data[1] << 8));
    const DWORD cbOut = static_cast<DWORD>(data[2] | (data[3] << 8)) & kMostOut;
    const std::uint8_t control = data[4];
    const DriverLine printerLine = (control & 1) != 0 ? DriverLine::Page : DriverLine::Ink;
    HANDLE printer = machine.driver.Printer(printerLine);
    StoreLine(printer, static_cast<WORD>((control >> 2) & 3));

    std::vector<BYTE> held(data + kControlBytes, data + size);
    DEVMODEW* input = nullptr;
    if (!held.empty()) {
        held.resize(std::max<std::size_t>(held.size(), sizeof(DEVMODEW)));
        const auto* header = reinterpret_cast<const DEVMODEW*>(held.data());
        held.resize(
            std::max<std::size_t>(held.size(), static_cast<std::size_t>(header->dmSize) + header->dmDriverExtra));
        input = reinterpret_cast<DEVMODEW*>(held.data());
    }
    const std::vector<BYTE> inputBefore = held;

    std::vector<BYTE> output(cbOut + kGuard, kFill);
    const bool withOutput = (control & 2) == 0;
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    std::u16string name = zq::test::DriverInstallation::PrinterName(printerLine);
    header.pszPrinterName = name.data();
    header.pdmIn = input;
    header.pdmOut = withOutput ? reinterpret_cast<DEVMODEW*>(output.data()) : nullptr;
    header.cbOut = cbOut;
    header.fMode = mode;
    DDI::CZQUnivDDI entry;
    const LONG answer = entry.DocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));

    Require(header.cbOut == kPrivateSize);
    Require(held == inputBefore);
    for (std::size_t i = cbOut; i < output.size(); ++i) {
        Require(output[i] == kFill);
    }
    const bool written = std::any_of(output.begin(), output.begin() + cbOut, [](BYTE b) { return b != kFill; });
    if (mode == 0 || !withOutput) {
        Require(answer == static_cast<LONG>(kPrivateSize));
        Require(!written);
        return 0;
    }
    Require(answer == 1 || answer == -1);
    if (cbOut < kPrivateSize || answer != 1) {
        Require(!written);
    }
    if (written) {
        const auto* merged = reinterpret_cast<const DEVMODEW*>(output.data());
        Require(static_cast<DWORD>(merged->dmSize) + merged->dmDriverExtra == kPrivateSize);
    }
    return 0;
}
