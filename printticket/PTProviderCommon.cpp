/*
 * Forwards the provider's calls to a manager that lives for one call, so within this object only
 * bound_ carries over from one call to the next. GetSupportedVersions and BindPrinter work on the
 * printer passed in, and QueryDeviceNamespace on whatever is bound, null included. The
 * conversions, GetPrintCapabilities and ValidatePrintTicket go through OnBoundPrinter, so a
 * BindPrinter that returned S_OK has to come first.
 */
#include "printticket/PTProviderCommon.h"

#include "platform/WinError.h"

namespace PTProvider {

template <class Call>
HRESULT IPTProviderCommon::OnManager(HANDLE printer, Call call)
{
    // No exception leaves the interface.
    try {
        // The local owns the manager: it is destroyed on return, and also when the call throws,
        // before a handler below picks the HRESULT.
        std::unique_ptr<IOemPrintTicketManager> manager = CreateManager(printer);
        if (!manager)
            return E_FAIL;
        return call(*manager);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

template <class Call>
HRESULT IPTProviderCommon::OnBoundPrinter(Call call)
{
    // Read once, so that the handle tested is the handle used even if another thread binds or
    // unbinds in between.
    const HANDLE printer = bound_.load();
    if (!printer)
        return E_FAIL;
    return OnManager(printer, call);
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both interface ids yield the same pointer, which keeps COM's identity rule for IUnknown.
    if (riid == IID_IUnknown || riid == IID_IPrintTicketProvider) {
        *object = static_cast<IPrintTicketProvider*>(this);
        // The reference handed out belongs to the caller, who gives it back with Release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 1, so the creator already owns a reference: one AddRef makes it 2, and two
// Releases delete the object.
ULONG STDMETHODCALLTYPE IPTProviderCommon::AddRef() { return static_cast<ULONG>(++references_); }

ULONG STDMETHODCALLTYPE IPTProviderCommon::Release()
{
    // The count is kept in a local because references_ no longer exists after the delete, yet the
    // value is still returned.
    const LONG count = --references_;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::GetSupportedVersions(HANDLE printer, INT* versions[], INT* count)
{
    return OnManager(printer,
                     [&](IOemPrintTicketManager& m) { return m.GetSupportedVersions(printer, versions, count); });
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::BindPrinter(HANDLE printer, INT version, PSHIMOPTS options,
                                                         DWORD* devModeFlags, INT* namespaceCount, BSTR** namespaces)
{
    bound_.store(printer);
    const HRESULT result = OnManager(printer, [&](IOemPrintTicketManager& m) {
        return m.BindPrinter(printer, version, options, devModeFlags, namespaceCount, namespaces);
    });
    // Only S_OK keeps the binding. Any other result, S_FALSE included, leaves no printer bound; a
    // printer bound earlier is not restored, since the store above has already replaced it.
    if (result != S_OK)
        bound_.store(nullptr);
    return result;
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::QueryDeviceNamespace(BSTR* deviceNamespace)
{
    // Needs no printer: it answers also before a BindPrinter.
    return OnManager(bound_.load(), [&](IOemPrintTicketManager& m) { return m.QueryDeviceNamespace(deviceNamespace); });
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG inputSize,
                                                                         DEVMODEW* input, ULONG* outputSize,
                                                                         DEVMODEW** output)
{
    return OnBoundPrinter([&](IOemPrintTicketManager& m) {
        // The COM method has no counterpart for the manager's last argument, so it is fixed to
        // FALSE here.
        return m.ConvertPrintTicketToDevMode(ticket, inputSize, input, outputSize, output, FALSE);
    });
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::ConvertDevModeToPrintTicket(ULONG size, DEVMODEW* devMode,
                                                                         IXMLDOMDocument2* ticket)
{
    return OnBoundPrinter(
        [&](IOemPrintTicketManager& m) { return m.ConvertDevModeToPrintTicket(size, devMode, ticket); });
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::GetPrintCapabilities(IXMLDOMDocument2* ticket,
                                                                  IXMLDOMDocument2** capabilities)
{
    return OnBoundPrinter([&](IOemPrintTicketManager& m) { return m.GetPrintCapabilities(ticket, capabilities); });
}

HRESULT STDMETHODCALLTYPE IPTProviderCommon::ValidatePrintTicket(IXMLDOMDocument2* ticket)
{
    return OnBoundPrinter([&](IOemPrintTicketManager& m) { return m.ValidatePrintTicket(ticket); });
}

} // namespace PTProvider
