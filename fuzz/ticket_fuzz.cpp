// Arbitrary text as a PrintTicket: parsed by the platform DOM and, when it
// parses, converted by the PrintTicket provider into a DEVMODE over the
// default DEVMODE of the sample page printer (a PageDevmodeSnapshot's Base64
// included). Whatever the ticket holds, the provider answers a result code,
// and a success hands out a whole private DEVMODE.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/BstrString.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/WideString.h"
#include "platform/xml/MsXml.h"
#include "printticket/PTProviderUniv.h"
#include "tests/printticket/SamplePrinters.h"

namespace {

// Aborts rather than using assert, so the check also holds in builds with NDEBUG, and the failing
// input ends the run.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The costly set-up shared by all inputs: a provider bound to the page printer, and in record that
// printer's default DEVMODE, which each input copies and is compared with at the end.
struct Machine {
    zq::test::SamplePrinters printers;
    PTProvider::IPTProviderUniv* provider = nullptr;
    std::vector<BYTE> record;

    // The order matters: COM comes up first, the provider is bound before any conversion, and the
    // default DEVMODE is read last through a manager opened on the same printer handle.
    Machine()
    {
        Require(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK);
        Require(printers.Ready());
        provider = new PTProvider::IPTProviderUniv(printers.Maker());
        const HANDLE printer = printers.Printer(zq::test::DriverLine::Page);
        SHIMOPTS options = PTSHIM_DEFAULT;
        DWORD flags = 0;
        INT count = 0;
        BSTR* namespaces = nullptr;
        Require(provider->BindPrinter(printer, 1, &options, &flags, &count, &namespaces) == S_OK);
        // The caller owns both the strings and the array holding them, so each string is freed
        // before the array.
        for (INT i = 0; i < count; ++i)
            SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
        auto manager = printers.Open(printer);
        Require(manager != nullptr);
        record.assign(ConvDev::kDevModeSize, 0);
        Require(manager->Converter().GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()),
                                                       ConvDev::kDevModeSize, 0) != 0);
    }
};

Machine& TheMachine()
{
    // Built on the first call and reused afterwards, so a set-up failure aborts before any ticket
    // is parsed.
    static Machine machine;
    return machine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Machine& machine = TheMachine();
    zq::ComPtr<IXMLDOMDocument2> ticket;
    Require(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                             ticket.putVoid()) == S_OK);
    zq::BstrString text(zq::Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size)));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Malformed XML makes loadXML return S_FALSE, which FAILED does not catch, so the loaded flag
    // is tested too.
    if (FAILED(ticket->loadXML(text.get(), &loaded)) || loaded != VARIANT_TRUE)
        return 0;
    // A fresh copy per input keeps the shared default unchanged for the next one.
    std::vector<BYTE> input = machine.record;
    ULONG outputSize = 0;
    DEVMODEW* output = nullptr;
    const HRESULT result = machine.provider->ConvertPrintTicketToDevMode(ticket.get(), static_cast<ULONG>(input.size()),
                                                                         reinterpret_cast<DEVMODEW*>(input.data()),
                                                                         &outputSize, &output);
    if (SUCCEEDED(result)) {
        Require(output != nullptr && outputSize == ConvDev::kDevModeSize);
        // The public and private parts together must fill the whole record, matching the reported
        // size.
        Require(output->dmSize + output->dmDriverExtra == ConvDev::kDevModeSize);
    } else {
        Require(output == nullptr);
    }
    // Runs on both paths, as CoTaskMemFree ignores null.
    CoTaskMemFree(output);
    // The provider may only read the caller's DEVMODE, whether the conversion succeeds or fails.
    Require(input == machine.record);
    return 0;
}
