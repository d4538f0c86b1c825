/*
 * Carries one provider operation from setup to result: it makes the printer's data manager, binds
 * the ticket to an XML handler and loads a DEVMODE into the settings engine. Initialize must
 * succeed first, because the later calls work on the data manager and engine it sets up. Keywords
 * then change that engine, and GetDevMode writes the outcome back as a record. The mapping-table
 * lookups translate between keyword values and named options, building the names in one shared
 * helper so that both directions agree. The dump calls take the log store and the printer names
 * from the same data manager.
 */
#include "printticket/PTDataManagerCommon.h"

#include <cstring>
#include <new>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/Heap.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "printticket/DeviceProductLine.h"
#include "printticket/PrintTicketLog.h"
#include "printticket/PrinterDevMode.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

// dmSize + dmDriverExtra of a record; 0 for none.
DWORD RecordSize(const DEVMODEW* devMode)
{
    // Added in 32 bits, so dmSize 220 with dmDriverExtra 65400 gives 65620 and does not wrap at
    // 65536.
    return devMode ? static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra : 0;
}

} // namespace

CPTDataManagerCommon::CPTDataManagerCommon(PTDataManagerMaker maker) : maker_(std::move(maker)) {}

CPTDataManagerCommon::~CPTDataManagerCommon()
{
    // Explicit because members would otherwise be destroyed in reverse order of declaration, the
    // XML handler before the data manager.
    dataManager_.reset();
    xmlHandler_.reset();
}

BOOL CPTDataManagerCommon::Initialize(HANDLE printer, IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode,
                                      const NamespaceEntry* table, DWORD length)
{
    // Needed before the maker runs, since the maker chooses the data manager by product line.
    productLine_ = ProviderProductLine(printer);
    try {
        dataManager_ = maker_ ? maker_(printer, productLine_) : nullptr;
    } catch (...) {
        // When the maker throws, the assignment never happens; the reset drops a manager left from
        // an earlier call, and the test below then answers FALSE.
        dataManager_.reset();
    }
    if (!dataManager_)
        return FALSE;
    return AttachTicket(ticket, size, devMode, table, length);
}

BOOL CPTDataManagerCommon::AttachTicket(IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode,
                                        const NamespaceEntry* table, DWORD length)
{
    try {
        xmlHandler_ = std::make_unique<CPTXmlHandler>();
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    xmlHandler_->SetPresetNamespaces(table, length);
    // A null ticket is allowed and leaves the handler without a document. If binding fails the
    // handler is dropped, so XmlHandler() gives null and a keyword initialised on this holder
    // answers E_FAIL.
    if (ticket && FAILED(xmlHandler_->Attach(ticket))) {
        xmlHandler_.reset();
        return FALSE;
    }
    // dataManager_ is used without a test here, so this method may run only after the data manager
    // was made.
    IPTConvDev* converter = dataManager_->GetConvDev();
    if (!converter)
        return FALSE;
    // The last 0 leaves validation on: prohibitions are resolved during the load, so the engine's
    // settings can differ from the record passed in.
    return converter->SetDEVMODEtoUICore(devMode, size, nullptr, 0, 0) ? TRUE : FALSE;
}

DWORD CPTDataManagerCommon::GetDevModeSize() { return ConvDev::kDevModeSize; }

HRESULT CPTDataManagerCommon::GetDevMode(DWORD size, DEVMODEW* buffer)
{
    IPTConvDev* converter = dataManager_ ? dataManager_->GetConvDev() : nullptr;
    if (!converter || !buffer)
        return E_FAIL;
    return converter->GetDEVMODE(buffer, size) ? S_OK : E_FAIL;
}

HRESULT CPTDataManagerCommon::CopyPrinterDevMode(DWORD* size, DEVMODEW** copy)
{
    if (!size || !copy)
        return E_INVALIDARG;
    *size = 0;
    *copy = nullptr;
    // The record is read into a vector and then copied to a process-heap block, because the caller
    // releases the result with HeapFree.
    std::vector<BYTE> record;
    if (!dataManager_ || FAILED(ReadPrinterDevMode(dataManager_->GetPrinterHandle(), record)))
        return E_FAIL;
    const auto bytes = static_cast<DWORD>(record.size());
    auto* block = static_cast<DEVMODEW*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (!block)
        return E_FAIL;
    std::memcpy(block, record.data(), bytes);
    *size = bytes;
    *copy = block;
    return S_OK;
}

HRESULT CPTDataManagerCommon::SetDevMode(const DEVMODEW* devMode)
{
    IPTConvDev* converter = dataManager_ ? dataManager_->GetConvDev() : nullptr;
    if (!converter)
        return E_FAIL;
    // The size comes from the record's own header. A null record gives size 0, which makes the
    // converter load the default DEVMODE.
    return converter->SetDEVMODEtoUICore(devMode, RecordSize(devMode), nullptr, 0, 0) ? S_OK : E_FAIL;
}

DWORD CPTDataManagerCommon::GetDevModeFlags() { return dataManager_ ? dataManager_->GetUIInfoFirstValue() : 0; }

DWORD CPTDataManagerCommon::GetShimOptions() { return 0; }

UINT CPTDataManagerCommon::GetColorProfileNameId() { return kColorProfileNameStringId; }

UICore::CUICore* CPTDataManagerCommon::Engine() const { return dataManager_ ? dataManager_->GetUICore() : nullptr; }

// Builds the option name of one table entry. The private name is taken when the entry has no
// public id, or when the function allows private keys and the element's attribute is 1. Engine and
// UI resources are used unchecked, so callers test them first.
void CPTDataManagerCommon::EntryOption(DWORD functionId, DWORD flags, const MappingEntry& entry, KeywordName& option)
{
    UICore::CUICore* engine = Engine();
    bool privateName = entry.publicNameId == 0;
    if (!privateName && (flags & kFunctionFlagPrivateKeys)) {
        LONG usePrivate = 0;
        // The entry's value serves directly as the element id here. An attribute that cannot be
        // read counts as not set, and the public name is used.
        privateName = engine->GetAttribute(UICore::CNodeDataAccessor::Element(functionId, entry.value),
                                           kAttributeUsePrivateKey, &usePrivate) == S_OK &&
                      usePrivate == 1;
    }
    option.name.clear();
    option.uri = privateName ? kPrivateNamespace : kKeywordsNamespace;
    // A name that cannot be loaded stays empty; the entry still answers.
    dataManager_->GetLightUIResource()->GetPTString(privateName ? entry.privateNameId : entry.publicNameId,
                                                    option.name);
}

HRESULT CPTDataManagerCommon::GetOptionFromValue(DWORD functionId, const MappingEntry* table, DWORD count, LONG value,
                                                 KeywordName& option)
{
    if (!table)
        return E_INVALIDARG;
    if (!dataManager_ || !dataManager_->GetLightUIResource() || !Engine())
        return E_FAIL;
    // The first entry with the value wins, so the order of the table decides between duplicates.
    for (DWORD i = 0; i < count; ++i) {
        if (table[i].value == value) {
            EntryOption(functionId, Engine()->GetFunctionFlags(functionId), table[i], option);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CPTDataManagerCommon::GetValueFromOption(DWORD functionId, const MappingEntry* table, DWORD count,
                                                 const KeywordName* option, LONG* value)
{
    if (!table || !option || !value)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!dataManager_ || !dataManager_->GetLightUIResource() || !engine)
        return E_FAIL;
    const DWORD flags = engine->GetFunctionFlags(functionId);
    UICore::AccessorList elements;
    // The element list is fetched just for functions with private keys; for the others the table
    // alone decides which options exist.
    if ((flags & kFunctionFlagPrivateKeys) && engine->GetElementList(functionId, &elements, 0) != S_OK)
        return E_FAIL;
    for (DWORD i = 0; i < count; ++i) {
        const MappingEntry& entry = table[i];
        // With private keys only the function's own elements are options.
        if ((flags & kFunctionFlagPrivateKeys) &&
            std::none_of(elements.begin(), elements.end(), [&](const auto& e) { return e.id2 == entry.value; }))
            continue;
        // The name is built as in the value-to-option direction and then compared, so an option
        // produced there is recognised here.
        KeywordName candidate;
        EntryOption(functionId, flags, entry, candidate);
        if (candidate == *option) {
            *value = entry.value;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Fetches what a dump needs. The name pointers are borrowed from the data manager's printer
// information and must not be kept beyond it.
bool CPTDataManagerCommon::DumpNames(IAUDFCtrl*& store, const WCHAR*& driverName, const WCHAR*& printerName)
{
    store = dataManager_ ? dataManager_->GetAUDFController() : nullptr;
    const PRINTER_INFO_2W* info = dataManager_ ? dataManager_->GetPrinterInfo2() : nullptr;
    if (!store || !info)
        return false;
    driverName = info->pDriverName;
    printerName = info->pPrinterName;
    return true;
}

DWORD CPTDataManagerCommon::GetPrintTicketLogLevel()
{
    if (logLevelRead_)
        return logLevel_;
    IAUDFCtrl* store = nullptr;
    const WCHAR* driverName = nullptr;
    const WCHAR* printerName = nullptr;
    // Without a store or printer information the answer is 0 but nothing is remembered, so a later
    // call tries again. Once the store is found, even a failed read is kept, as level 0.
    if (!DumpNames(store, driverName, printerName))
        return 0;
    logLevelRead_ = true;
    if (!ReadPrintTicketLogValue(store, driverName, kPrintTicketLogValue, &logLevel_))
        logLevel_ = 0;
    return logLevel_;
}

HRESULT CPTDataManagerCommon::DumpTicket(IXMLDOMDocument2* document, const WCHAR* dumpName)
{
    IAUDFCtrl* store = nullptr;
    const WCHAR* driverName = nullptr;
    const WCHAR* printerName = nullptr;
    // The log level is not looked at in this method.
    if (!DumpNames(store, driverName, printerName))
        return E_FAIL;
    return DumpPrintTicketLogXml(store, driverName, printerName, document, dumpName);
}

HRESULT CPTDataManagerCommon::DumpDevMode(const DEVMODEW* devMode, DWORD size, const WCHAR* dumpName)
{
    IAUDFCtrl* store = nullptr;
    const WCHAR* driverName = nullptr;
    const WCHAR* printerName = nullptr;
    if (!DumpNames(store, driverName, printerName))
        return E_FAIL;
    return DumpPrintTicketLogStream(store, driverName, printerName, reinterpret_cast<const BYTE*>(devMode), size,
                                    dumpName);
}

} // namespace PTProvider
