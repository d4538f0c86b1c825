// A cold ConvertDevModeToPrintTicket of the PrintTicket provider on the
// sample page printer (a fresh data manager loads the model and the DEVMODE,
// and the keywords write a new ticket) against a cold DEVMODE conversion of
// the same printer as CDM_CONVERT runs it (a fresh data manager and one merge
// of the DEVMODE into the driver's record). Until the product-line data
// managers exist, the data manager of both is a converter rig of the page
// line. The ratio is the provider's cost over the conversion every DEVMODE
// pays.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/BstrString.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/xml/MsXml.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTProviderUniv.h"
#include "tests/printticket/SamplePrinters.h"

namespace {

using zq::test::DriverLine;

struct PagePrinter {
    zq::test::SamplePrinters printers;
    HANDLE printer = nullptr;
    std::vector<BYTE> record;

    PagePrinter()
    {
        if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) != S_OK || !printers.Ready())
            throw std::runtime_error("the page printer cannot be set up");
        printer = printers.Printer(DriverLine::Page);
        auto manager = printers.Open(printer);
        record.assign(ConvDev::kDevModeSize, 0);
        if (!manager || !manager->Converter().GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()),
                                                                ConvDev::kDevModeSize, 0))
            throw std::runtime_error("the page printer has no default DEVMODE");
    }
    ~PagePrinter() { CoUninitialize(); }
};

zq::ComPtr<IXMLDOMDocument2> EmptyTicket()
{
    zq::ComPtr<IXMLDOMDocument2> ticket;
    CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, ticket.putVoid());
    zq::BstrString text(u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(PTProvider::kFrameworkNamespace) +
                        u"\" version=\"1\"/>");
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ticket->loadXML(text.get(), &loaded);
    return ticket;
}

void BM_ColdDevModeToPrintTicket(benchmark::State& state)
{
    PagePrinter page;
    auto* provider = new PTProvider::IPTProviderUniv(page.printers.Maker());
    SHIMOPTS options = PTSHIM_DEFAULT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    if (provider->BindPrinter(page.printer, 1, &options, &flags, &count, &namespaces) != S_OK)
        state.SkipWithError("the provider cannot bind the page printer");
    for (INT i = 0; i < count; ++i)
        SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    for (auto _ : state) {
        zq::ComPtr<IXMLDOMDocument2> ticket = EmptyTicket();
        if (provider->ConvertDevModeToPrintTicket(
                ConvDev::kDevModeSize, reinterpret_cast<DEVMODEW*>(page.record.data()), ticket.get()) != S_OK) {
            state.SkipWithError("the conversion failed");
            break;
        }
        benchmark::DoNotOptimize(ticket);
    }
    provider->Release();
}
BENCHMARK(BM_ColdDevModeToPrintTicket)->Unit(benchmark::kMillisecond);

void BM_ColdDevModeConversion(benchmark::State& state)
{
    PagePrinter page;
    std::vector<BYTE> output(ConvDev::kDevModeSize, 0);
    for (auto _ : state) {
        auto manager = page.printers.Open(page.printer);
        ConvDev::IConvDev* converter = manager ? &manager->Converter() : nullptr;
        if (!converter ||
            !converter->MergeDEVMODE(reinterpret_cast<const DEVMODEW*>(page.record.data()), ConvDev::kDevModeSize,
                                     reinterpret_cast<DEVMODEW*>(output.data()), ConvDev::kDevModeSize)) {
            state.SkipWithError("the conversion failed");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_ColdDevModeConversion)->Unit(benchmark::kMillisecond);

} // namespace
