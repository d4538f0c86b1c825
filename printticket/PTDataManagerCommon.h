// The data holder of one PrintTicket provider operation: the printer's data
// manager (its settings engine loaded with the operation's DEVMODE), the XML
// handler bound to the operation's ticket, the dump level, the product line
// and the words through which keywords of one pass tell later keywords what
// they changed. Keyword objects of the operation lend it; it outlives them.
#pragma once

#include <array>
#include <memory>

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "platform/xml/MsXml.h"
#include "printticket/KeywordName.h"
#include "printticket/KeywordRecords.h"
#include "printticket/PTDataManagerAccess.h"
#include "printticket/PTXmlHandler.h"

namespace PTProvider {

// The shared keyword-state words, in their order.
enum class KeywordState : int {
    MediaTypeChanged = 0,
    QualityBeforeMediaType,
    InputBinFlagChanged,
    QualityChanged,
    DuplexChanged,
    SaddleStitchSelected,
};
inline constexpr int kKeywordStateCount = 6;

// The UI string of the display name of PageDestinationColorProfile.
inline constexpr UINT kColorProfileNameStringId = 20135;
// Function flag bit: elements of the list may carry use_ptprikey.
inline constexpr DWORD kFunctionFlagPrivateKeys = 0x80000;
// Element attribute use_ptprikey.
inline constexpr SHORT kAttributeUsePrivateKey = 98;

class CPTDataManagerCommon {
public:
    explicit CPTDataManagerCommon(PTDataManagerMaker maker);
    CPTDataManagerCommon(const CPTDataManagerCommon&) = delete;
    CPTDataManagerCommon& operator=(const CPTDataManagerCommon&) = delete;

    // Virtual slots, in slot order. The destructor deletes the data manager,
    // then the XML handler.
    virtual ~CPTDataManagerCommon();
    // Nonzero when the data manager was made, the ticket (when given) bound
    // and the DEVMODE (or the default one) loaded into the settings engine.
    virtual BOOL Initialize(HANDLE printer, IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode,
                            const NamespaceEntry* table, DWORD length);
    virtual DWORD GetDevModeSize();
    // 0, or E_FAIL when the converter cannot write the settings.
    virtual HRESULT GetDevMode(DWORD size, DEVMODEW* buffer);
    // A zero-filled process-heap copy of the printer's DEVMODE (dmSize +
    // dmDriverExtra bytes), freed by the caller with HeapFree.
    virtual HRESULT CopyPrinterDevMode(DWORD* size, DEVMODEW** copy);
    virtual HRESULT SetDevMode(const DEVMODEW* devMode);
    virtual DWORD GetDevModeFlags();
    virtual DWORD GetShimOptions();
    virtual UINT GetColorProfileNameId();

    // The option of a keyword value through a mapping table: E_FAIL when no
    // entry has the value (or a member is missing).
    HRESULT GetOptionFromValue(DWORD functionId, const MappingEntry* table, DWORD count, LONG value,
                               KeywordName& option);
    // The keyword value of an option; E_FAIL when no entry names it.
    HRESULT GetValueFromOption(DWORD functionId, const MappingEntry* table, DWORD count, const KeywordName* option,
                               LONG* value);

    // Diagnostic dumps. The level is read once per holder.
    DWORD GetPrintTicketLogLevel();
    HRESULT DumpTicket(IXMLDOMDocument2* document, const WCHAR* dumpName);
    HRESULT DumpDevMode(const DEVMODEW* devMode, DWORD size, const WCHAR* dumpName);

    IPTDataManagerAccess* DataManager() const { return dataManager_.get(); }
    CPTXmlHandler* XmlHandler() const { return xmlHandler_.get(); }
    // The settings engine of the data manager, or null.
    UICore::CUICore* Engine() const;
    int ProductLine() const { return productLine_; }
    LONG GetState(KeywordState word) const { return state_[static_cast<int>(word)]; }
    void SetState(KeywordState word, LONG value) { state_[static_cast<int>(word)] = value; }

protected:
    BOOL AttachTicket(IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode, const NamespaceEntry* table,
                      DWORD length);

private:
    // The (name, URI) of a mapping entry for a function with the given flags.
    void EntryOption(DWORD functionId, DWORD flags, const MappingEntry& entry, KeywordName& option);
    // The names of the printer and its driver, for the dumps; false without.
    bool DumpNames(IAUDFCtrl*& store, const WCHAR*& driverName, const WCHAR*& printerName);

    PTDataManagerMaker maker_;
    std::unique_ptr<IPTDataManagerAccess> dataManager_;
    std::unique_ptr<CPTXmlHandler> xmlHandler_;
    DWORD logLevel_ = 0;
    bool logLevelRead_ = false;
    int productLine_ = 0;
    std::array<LONG, kKeywordStateCount> state_{0, -1, 0, 0, 0, 0};
};

} // namespace PTProvider
