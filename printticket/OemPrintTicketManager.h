// The per-call manager of the PrintTicket provider: the provider makes one
// for every interface call, forwards the call to the operation of the same
// name and deletes it before it returns.
#pragma once

#include "platform/DevMode.h"
#include "platform/PrintTicketProvider.h"
#include "platform/WinTypes.h"
#include "platform/xml/MsXml.h"

namespace PTProvider {

class IOemPrintTicketManager {
public:
    virtual ~IOemPrintTicketManager() = default;
    virtual HRESULT GetSupportedVersions(HANDLE printer, INT** versions, INT* count) = 0;
    virtual HRESULT BindPrinter(HANDLE printer, INT version, PSHIMOPTS options, DWORD* devModeFlags,
                                INT* namespaceCount, BSTR** namespaces) = 0;
    virtual HRESULT QueryDeviceNamespace(BSTR* deviceNamespace) = 0;
    // fromCapabilities is set only by GetPrintCapabilities; it changes the
    // dump names.
    virtual HRESULT ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG inputSize, const DEVMODEW* input,
                                                ULONG* outputSize, DEVMODEW** output, BOOL fromCapabilities) = 0;
    virtual HRESULT ConvertDevModeToPrintTicket(ULONG size, const DEVMODEW* devMode, IXMLDOMDocument2* ticket) = 0;
    virtual HRESULT GetPrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** capabilities) = 0;
    virtual HRESULT ValidatePrintTicket(IXMLDOMDocument2* ticket) = 0;
};

} // namespace PTProvider
