// Arbitrary inputs of the document events, through the entry object as
// DrvDocumentEvent runs it. CreateDCPre gets a DOCEVENT_CREATEDCPRE whose
// DEVMODE is the fuzzed bytes (the buffer always holds the dmSize +
// dmDriverExtra bytes the record claims: the interface gives no other size)
// and a claimed input size; ResetDCPre the address of that DEVMODE; Escape
// and StartDocPost a buffer of fuzzed bytes of its own size. Whatever they
// get, a DEVMODE handed out is a private DEVMODE of the driver's size that
// the Post event frees, a failure leaves the output pointer alone, and
// StartDocPost fails only for an input too short to hold a job id.
//
// The first byte chooses: bits 0-1 the product line the printer's stored
// record names (none, ink, page, the third line), bit 2 the printer, bits 3-4
// the event (CreateDCPre, ResetDCPre, Escape, StartDocPost), bit 5 no input
// at all. The next byte is the claimed input size of the DEVMODE events.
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

constexpr DWORD kPrivateSize = 4080;
constexpr std::size_t kHeaderBytes = 2;

enum Event { kCreate = 0, kReset = 1, kEscape = 2, kStartDocPost = 3 };

INT Send(HANDLE printer, INT escape, ULONG inSize, void* in, ULONG outSize = 0, void* out = nullptr)
{
    DDI::CZQUnivDDI entry;
    return entry.DocumentEvent(printer, nullptr, escape, inSize, in, outSize, out);
}

// The handed-out DEVMODE is the driver's and goes back through the Post event.
void CheckHandedOut(HANDLE printer, INT result, DEVMODEW* made, DEVMODEW* sentinel, INT post)
{
    if (result != DOCUMENTEVENT_SUCCESS) {
        Require(made == sentinel);
        return;
    }
    Require(made != nullptr && made != sentinel);
    Require(static_cast<DWORD>(made->dmSize) + made->dmDriverExtra == kPrivateSize);
    Require(Send(printer, post, sizeof(made), &made) == DOCUMENTEVENT_SUCCESS);
    Require(made == nullptr);
}

void RunDevModeEvent(HANDLE printer, bool reset, bool noInput, ULONG claimed, std::vector<BYTE>& bytes)
{
    bytes.resize(std::max<std::size_t>(bytes.size(), sizeof(DEVMODEW)));
    const auto* header = reinterpret_cast<const DEVMODEW*>(bytes.data());
    bytes.resize(std::max<std::size_t>(bytes.size(), static_cast<std::size_t>(header->dmSize) + header->dmDriverExtra));
    auto* devMode = reinterpret_cast<DEVMODEW*>(bytes.data());
    DOCEVENT_CREATEDCPRE create{nullptr, nullptr, devMode, FALSE};
    void* in = noInput ? nullptr : reset ? static_cast<void*>(&devMode) : static_cast<void*>(&create);
    DEVMODEW sentinelRecord{};
    DEVMODEW* const sentinel = &sentinelRecord;
    DEVMODEW* made = sentinel;
    const INT result = Send(printer, reset ? DOCUMENTEVENT_RESETDCPRE : DOCUMENTEVENT_CREATEDCPRE, claimed, in,
                            sizeof(made), &made);
    CheckHandedOut(printer, result, made, sentinel, reset ? DOCUMENTEVENT_RESETDCPOST : DOCUMENTEVENT_CREATEDCPOST);
    Require(reinterpret_cast<DEVMODEW*>(bytes.data()) == devMode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderBytes) {
        return 0;
    }
    zq::fuzz::DdiMachine& machine = zq::fuzz::TheDdiMachine();
    const std::uint8_t control = data[0];
    const DriverLine printerLine = (control & 4) != 0 ? DriverLine::Page : DriverLine::Ink;
    HANDLE printer = machine.driver.Printer(printerLine);
    StoreLine(printer, static_cast<WORD>(control & 3));
    const int event = (control >> 3) & 3;
    const bool noInput = (control & 0x20) != 0;
    std::vector<BYTE> rest(data + kHeaderBytes, data + size);

    if (event == kCreate || event == kReset) {
        RunDevModeEvent(printer, event == kReset, noInput, data[1], rest);
        return 0;
    }
    void* in = noInput || rest.empty() ? nullptr : rest.data();
    const ULONG inSize = static_cast<ULONG>(in ? rest.size() : 0);
    if (event == kEscape) {
        std::vector<BYTE> out(16, 0xA5);
        Require(Send(printer, DOCUMENTEVENT_ESCAPE, inSize, in, static_cast<ULONG>(out.size()), out.data()) ==
                DOCUMENTEVENT_SUCCESS);
        return 0;
    }
    const INT result = Send(printer, DOCUMENTEVENT_STARTDOCPOST, inSize, in);
    Require(result == (in && inSize >= sizeof(DWORD) ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE));
    return 0;
}
