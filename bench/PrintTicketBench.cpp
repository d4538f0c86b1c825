// Cold calls of the PrintTicket provider on the sample page printer (a fresh
// data manager loads the model and the DEVMODE each time):
// ConvertDevModeToPrintTicket writing a new ticket, ConvertPrintTicketToDevMode
// of a full ticket (every Feature the provider writes) and GetPrintCapabilities,
// each against a cold DEVMODE conversion of the same printer as CDM_CONVERT
// runs it (a fresh data manager and one merge of the DEVMODE into the
// driver's record). Until the product-line data
// managers exist, the data manager of both is a converter rig of the page
// line. The ratio is the provider's cost over the conversion every DEVMODE
// pays.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/BstrString.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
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
        // GetPrintCapabilities converts a ticket over the printer's own
        // DEVMODE, which the installation leaves unset.
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(record.data())};
        if (!SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0))
            throw std::runtime_error("the page printer's DEVMODE cannot be set");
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

// The provider bound to the page printer; null when it cannot be bound.
PTProvider::IPTProviderUniv* BoundProvider(PagePrinter& page, SHIMOPTS options)
{
    auto* provider = new PTProvider::IPTProviderUniv(page.printers.Maker());
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    const HRESULT bound = provider->BindPrinter(page.printer, 1, &options, &flags, &count, &namespaces);
    for (INT i = 0; i < count; ++i)
        SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    if (bound == S_OK)
        return provider;
    provider->Release();
    return nullptr;
}

// The text of the ticket the provider writes of the default DEVMODE.
zq::BstrString FullTicketText(PTProvider::IPTProviderUniv* provider, PagePrinter& page)
{
    zq::ComPtr<IXMLDOMDocument2> ticket = EmptyTicket();
    zq::BstrString text;
    if (provider->ConvertDevModeToPrintTicket(ConvDev::kDevModeSize, reinterpret_cast<DEVMODEW*>(page.record.data()),
                                              ticket.get()) != S_OK ||
        ticket->get_xml(text.put()) != S_OK)
        throw std::runtime_error("the page printer writes no ticket");
    return text;
}

zq::ComPtr<IXMLDOMDocument2> LoadTicket(const zq::BstrString& text)
{
    zq::ComPtr<IXMLDOMDocument2> ticket;
    CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, ticket.putVoid());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ticket->loadXML(text.get(), &loaded);
    return ticket;
}

void BM_ColdDevModeToPrintTicket(benchmark::State& state)
{
    PagePrinter page;
    auto* provider = BoundProvider(page, PTSHIM_DEFAULT);
    if (!provider) {
        state.SkipWithError("the provider cannot bind the page printer");
        return;
    }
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

void BM_ColdPrintTicketToDevMode(benchmark::State& state)
{
    PagePrinter page;
    auto* provider = BoundProvider(page, PTSHIM_NOSNAPSHOT);
    if (!provider) {
        state.SkipWithError("the provider cannot bind the page printer");
        return;
    }
    const zq::BstrString text = FullTicketText(provider, page);
    for (auto _ : state) {
        zq::ComPtr<IXMLDOMDocument2> ticket = LoadTicket(text);
        ULONG size = 0;
        DEVMODEW* output = nullptr;
        if (provider->ConvertPrintTicketToDevMode(ticket.get(), ConvDev::kDevModeSize,
                                                  reinterpret_cast<DEVMODEW*>(page.record.data()), &size,
                                                  &output) != S_OK) {
            state.SkipWithError("the conversion failed");
            break;
        }
        benchmark::DoNotOptimize(output);
        CoTaskMemFree(output);
    }
    provider->Release();
}
BENCHMARK(BM_ColdPrintTicketToDevMode)->Unit(benchmark::kMillisecond);

void BM_ColdPrintCapabilities(benchmark::State& state)
{
    PagePrinter page;
    auto* provider = BoundProvider(page, PTSHIM_DEFAULT);
    if (!provider) {
        state.SkipWithError("the provider cannot bind the page printer");
        return;
    }
    const zq::BstrString text = FullTicketText(provider, page);
    for (auto _ : state) {
        zq::ComPtr<IXMLDOMDocument2> ticket = LoadTicket(text);
        zq::ComPtr<IXMLDOMDocument2> capabilities;
        if (provider->GetPrintCapabilities(ticket.get(), capabilities.put()) != S_OK) {
            state.SkipWithError("the capabilities failed");
            break;
        }
        benchmark::DoNotOptimize(capabilities);
    }
    provider->Release();
}
BENCHMARK(BM_ColdPrintCapabilities)->Unit(benchmark::kMillisecond);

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

// ValidatePrintTicket of a ticket whose root declares `count` namespaces
// besides its own: every keyword of the validation binds the same document,
// so the declarations must be read once, not once per keyword. Linear work
// makes the 100,000 run about ten times the 10,000 one.
zq::BstrString TicketWithDeclarations(long count)
{
    std::u16string text = u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(PTProvider::kFrameworkNamespace) + u"\"";
    for (long i = 0; i < count; ++i) {
        const std::u16string n = zq::Utf8ToWide(std::to_string(i));
        text += u" xmlns:n" + n + u"=\"http://example.com/ns/" + n + u"\"";
    }
    text += u" version=\"1\"/>";
    return zq::BstrString(text);
}

void BM_ValidateTicketWithDeclarations(benchmark::State& state)
{
    PagePrinter page;
    auto* provider = BoundProvider(page, PTSHIM_DEFAULT);
    if (!provider) {
        state.SkipWithError("the provider cannot bind the page printer");
        return;
    }
    const zq::BstrString text = TicketWithDeclarations(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        zq::ComPtr<IXMLDOMDocument2> ticket = LoadTicket(text);
        state.ResumeTiming();
        if (FAILED(provider->ValidatePrintTicket(ticket.get()))) {
            state.SkipWithError("the validation failed");
            break;
        }
        benchmark::DoNotOptimize(ticket);
    }
    provider->Release();
}
BENCHMARK(BM_ValidateTicketWithDeclarations)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
