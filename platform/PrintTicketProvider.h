// The interface the PrintTicket service asks a driver's COM provider for: the
// versions it speaks, binding to a printer, its private namespace, and the
// conversions between PrintTickets (DOM documents) and DEVMODE records.
// Arrays, strings and DEVMODE records handed out are task memory (strings
// are BSTRs); the caller frees them.
#pragma once

#include "platform/Com.h"
#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "platform/xml/MsXml.h"

enum SHIMOPTS {
    PTSHIM_DEFAULT = 0,
    PTSHIM_NOSNAPSHOT = 1,
};
using PSHIMOPTS = SHIMOPTS*;

struct IPrintTicketProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE printer, INT* versions[], INT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE printer, INT version, PSHIMOPTS options, DWORD* devModeFlags,
                                                  INT* namespaceCount, BSTR** namespaces) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* deviceNamespace) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG inputSize,
                                                                  DEVMODEW* input, ULONG* outputSize,
                                                                  DEVMODEW** output) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG size, DEVMODEW* devMode,
                                                                  IXMLDOMDocument2* ticket) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* ticket,
                                                           IXMLDOMDocument2** capabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* ticket) = 0;
};

// {BB5116DB-0A23-4C3A-A6B6-89E5558DFB5D}
inline constexpr IID IID_IPrintTicketProvider = {
    0xBB5116DB, 0x0A23, 0x4C3A, {0xA6, 0xB6, 0x89, 0xE5, 0x58, 0x8D, 0xFB, 0x5D}};
