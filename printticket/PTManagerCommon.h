// The per-call manager's conversions and the bookkeeping they share: the
// data holder of the call, the keyword objects made for it, and the passes
// that walk those objects in the order of KeywordTable. The tables and
// factories it works over are operations of the line class.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "printticket/KeywordName.h"
#include "printticket/KeywordRoot.h"
#include "printticket/OemPrintTicketManager.h"
#include "printticket/PTDataManagerCommon.h"

namespace PTProvider {

class CPTManagerCommon : public IOemPrintTicketManager {
public:
    explicit CPTManagerCommon(HANDLE printer) : printer_(printer) {}
    CPTManagerCommon(const CPTManagerCommon&) = delete;
    CPTManagerCommon& operator=(const CPTManagerCommon&) = delete;
    // The keyword objects go before the holder they point at.
    ~CPTManagerCommon() override;

    HRESULT GetSupportedVersions(HANDLE printer, INT** versions, INT* count) override;
    HRESULT BindPrinter(HANDLE printer, INT version, PSHIMOPTS options, DWORD* devModeFlags, INT* namespaceCount,
                        BSTR** namespaces) override;
    HRESULT QueryDeviceNamespace(BSTR* deviceNamespace) override;
    HRESULT ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG inputSize, const DEVMODEW* input,
                                        ULONG* outputSize, DEVMODEW** output, BOOL fromCapabilities) override;
    HRESULT ConvertDevModeToPrintTicket(ULONG size, const DEVMODEW* devMode, IXMLDOMDocument2* ticket) override;
    HRESULT GetPrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** capabilities) override;
    HRESULT ValidatePrintTicket(IXMLDOMDocument2* ticket) override;

    // The tables and factories of the line class, in slot order.
    virtual int FindKeywordIndex(const WCHAR* name, const WCHAR* uri) = 0;
    virtual HRESULT GetKeywordByIndex(int row, KeywordName* pair) = 0;
    virtual HRESULT GetKeywordList(KeywordList* list) = 0;
    virtual int GetVersionCount() = 0;
    virtual int GetVersion(int index) = 0;
    virtual int GetMaxVersion() = 0;
    virtual int GetNamespaceCount() = 0;
    virtual const WCHAR* GetNamespace(int index) = 0;
    virtual const WCHAR* GetDeviceNamespace() = 0;
    virtual std::unique_ptr<CPTDataManagerCommon> CreateDataManager(IXMLDOMDocument2* ticket, HANDLE printer,
                                                                    DWORD size, const DEVMODEW* devMode) = 0;
    virtual HRESULT CreateKeyword(const WCHAR* name, const WCHAR* uri, std::unique_ptr<IKeywordRoot>* keyword) = 0;

    // Replaces the data holder and forgets every keyword object; E_FAIL when
    // no holder can be made.
    HRESULT ResetDataManager(IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode);
    HRESULT CreateAllKeywords();
    // Objects for the Feature, ParameterInit and Property children of the
    // ticket's root.
    HRESULT CreateTicketKeywords();
    HRESULT AddKeywords(const KeywordList& list);

    HANDLE Printer() const { return printer_; }
    CPTDataManagerCommon* DataHolder() const { return holder_.get(); }
    // The map entry of a pair: its object, null when creation failed, no
    // entry at all when the pair was never asked for.
    const std::map<KeywordName, std::unique_ptr<IKeywordRoot>>& Keywords() const { return keywords_; }

private:
    HRESULT ReadTicketPass(ULONG* outputSize, DEVMODEW** output);
    HRESULT WriteTicketPass(IXMLDOMDocument2* ticket);
    HRESULT WriteCapabilitiesPass(IXMLDOMDocument2* document);
    HRESULT ValidateTicketPass(IXMLDOMDocument2* ticket);
    // The objects of the table's rows that the map holds, in table order.
    std::vector<IKeywordRoot*> KeywordsInTableOrder();
    void DumpTicket(IXMLDOMDocument2* document, const WCHAR* name, DWORD level);
    void DumpDevMode(const DEVMODEW* devMode, DWORD size, const WCHAR* name, DWORD level);
    DWORD LogLevel();

    HANDLE printer_;
    std::unique_ptr<CPTDataManagerCommon> holder_;
    std::map<KeywordName, std::unique_ptr<IKeywordRoot>> keywords_;
};

} // namespace PTProvider
