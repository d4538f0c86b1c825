// The COM object the PrintTicket service talks to. It keeps only its
// reference count and the printer of the last successful BindPrinter; every
// other call is answered by a per-call manager made for it and deleted
// before the call returns.
#pragma once

#include <atomic>
#include <memory>

#include "platform/PrintTicketProvider.h"
#include "printticket/OemPrintTicketManager.h"

namespace PTProvider {

class IPTProviderCommon : public IPrintTicketProvider {
public:
    IPTProviderCommon() = default;
    IPTProviderCommon(const IPTProviderCommon&) = delete;
    IPTProviderCommon& operator=(const IPTProviderCommon&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE printer, INT* versions[], INT* count) override;
    HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE printer, INT version, PSHIMOPTS options, DWORD* devModeFlags,
                                          INT* namespaceCount, BSTR** namespaces) override;
    HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* deviceNamespace) override;
    HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG inputSize, DEVMODEW* input,
                                                          ULONG* outputSize, DEVMODEW** output) override;
    HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG size, DEVMODEW* devMode,
                                                          IXMLDOMDocument2* ticket) override;
    HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** capabilities) override;
    HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* ticket) override;

    HANDLE BoundPrinter() const { return bound_.load(); }

protected:
    virtual ~IPTProviderCommon() = default;
    // A manager for one call on the printer; null when it cannot be made.
    virtual std::unique_ptr<IOemPrintTicketManager> CreateManager(HANDLE printer) = 0;

private:
    // Runs one call on a fresh manager; E_FAIL when there is none.
    template <class Call>
    HRESULT OnManager(HANDLE printer, Call call);
    // The same on the bound printer; E_FAIL when none is bound, before
    // anything is made.
    template <class Call>
    HRESULT OnBoundPrinter(Call call);

    std::atomic<LONG> references_{1};
    std::atomic<HANDLE> bound_{nullptr};
};

} // namespace PTProvider
