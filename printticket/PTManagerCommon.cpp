/*
 * Converts print tickets to DEVMODE records and back, builds capabilities documents, validates
 * tickets, and answers version and namespace queries. Each conversion starts by replacing the
 * holder, which carries the ticket and the settings, then creates keyword objects and runs one
 * pass over them in table order. The keywords work on the settings of that one holder, so the
 * table order decides whose change comes last. A single keyword's failure does not stop a pass.
 * Nothing may be kept from the holder or its keywords across calls, because the next reset
 * destroys them.
 */
#include "printticket/PTManagerCommon.h"

#include <cstring>

#include "platform/Com.h"
#include "platform/WinError.h"
#include "printticket/KeywordTable.h"
#include "printticket/PTKeywordManagerBase.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PrintCapabilitiesKeyword.h"
#include "printticket/PrintTicketKeyword.h"
#include "printticket/PrintTicketLog.h"
#include "printticket/PrinterDevMode.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

// Tells the DEVMODE converters that the record is made for a PrintTicket.
constexpr DWORD kConversionPurposeFunction = 118;
constexpr LONG kConversionPurposePrintTicket = 4;

constexpr WCHAR kSnapshotKeyword[] = u"PageDevmodeSnapshot";

// The dump names of a ticket-to-DEVMODE conversion, of its own call and of
// the one GetPrintCapabilities runs.
struct ConversionDumpNames {
    const WCHAR* ticket;
    const WCHAR* input;
    const WCHAR* output;
};
// Indexed by fromCapabilities: row 0 for a direct call, row 1 for the run inside
// GetPrintCapabilities. The rows must stay in this order.
constexpr ConversionDumpNames kConversionDumps[] = {
    {u"ConvertPrintTicketToDevMode_inPT.xml", u"ConvertPrintTicketToDevMode_inDev.dev",
     u"ConvertPrintTicketToDevMode_outDev.dev"},
    {u"FromPrintCap_ConvertPrintTicketToDevMode_inPT.xml", u"FromPrintCap_ConvertPrintTicketToDevMode_inDev.dev",
     u"FromPrintCap_ConvertPrintTicketToDevMode_outDev.dev"},
};

} // namespace

// Clearing both here fixes the order, keywords before holder, however the members are declared.
CPTManagerCommon::~CPTManagerCommon()
{
    keywords_.clear();
    holder_.reset();
}

// --- tables ---

HRESULT CPTManagerCommon::GetSupportedVersions(HANDLE, INT** versions, INT* count)
{
    if (!versions || !count)
        return E_INVALIDARG;
    *count = GetVersionCount();
    // On this failure the caller's count already holds the table's number, but the array pointer
    // has not been written.
    if (*count <= 0)
        return E_FAIL;
    // The caller owns the array and frees it with CoTaskMemFree. Three versions take 3 * 4 = 12
    // bytes.
    auto* array = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT) * static_cast<SIZE_T>(*count)));
    if (!array)
        return E_OUTOFMEMORY;
    std::memset(array, 0, sizeof(INT) * static_cast<SIZE_T>(*count));
    for (INT i = 0; i < *count; ++i)
        array[i] = GetVersion(i);
    *versions = array;
    return S_OK;
}

HRESULT CPTManagerCommon::BindPrinter(HANDLE, INT version, PSHIMOPTS options, DWORD* devModeFlags, INT* namespaceCount,
                                      BSTR** namespaces)
{
    if (!options || !devModeFlags || !namespaceCount || !namespaces)
        return E_INVALIDARG;
    // Only the upper limit is tested; a version below the highest one is accepted as it is.
    if (version > GetMaxVersion())
        return E_VERSION_NOT_SUPPORTED;
    // A holder without ticket or DEVMODE is enough to ask for the option flags. The next
    // conversion replaces it.
    if (const HRESULT result = ResetDataManager(nullptr, 0, nullptr); FAILED(result))
        return result;
    *options = static_cast<SHIMOPTS>(holder_->GetShimOptions());
    *devModeFlags = holder_->GetDevModeFlags();
    *namespaceCount = GetNamespaceCount();
    // A printer without namespaces of its own is no failure: the count is passed on and the array
    // is null.
    if (*namespaceCount <= 0) {
        *namespaces = nullptr;
        return S_OK;
    }
    const SIZE_T bytes = sizeof(BSTR) * static_cast<SIZE_T>(*namespaceCount);
    // The array and the strings in it go to the caller, who frees each string with SysFreeString
    // and the array with CoTaskMemFree.
    auto* array = static_cast<BSTR*>(CoTaskMemAlloc(bytes));
    if (!array)
        return E_OUTOFMEMORY;
    std::memset(array, 0, bytes);
    for (INT i = 0; i < *namespaceCount; ++i)
        array[i] = SysAllocString(GetNamespace(i));
    *namespaces = array;
    return S_OK;
}

// The string belongs to the caller, who frees it with SysFreeString.
HRESULT CPTManagerCommon::QueryDeviceNamespace(BSTR* deviceNamespace)
{
    if (!deviceNamespace)
        return E_INVALIDARG;
    *deviceNamespace = SysAllocString(GetDeviceNamespace());
    return *deviceNamespace ? S_OK : E_OUTOFMEMORY;
}

// --- holder and keyword objects ---

HRESULT CPTManagerCommon::ResetDataManager(IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode)
{
    // The objects lend the holder: they go first.
    keywords_.clear();
    // The old holder is gone before the new one is made. If creation fails, holder_ stays null,
    // and that is why LogLevel and the dump functions test it.
    holder_.reset();
    holder_ = CreateDataManager(ticket, printer_, size, devMode);
    return holder_ ? S_OK : E_FAIL;
}

// A pair for which no object can be made is kept with a null pointer, so keywords_ is empty only
// when no list was added at all. Whoever walks the map must skip null entries.
HRESULT CPTManagerCommon::AddKeywords(const KeywordList& list)
{
    for (const KeywordName& pair : list) {
        std::unique_ptr<IKeywordRoot> keyword;
        if (FAILED(CreateKeyword(pair.name.c_str(), pair.uri.c_str(), &keyword)))
            keyword.reset();
        keywords_[pair] = std::move(keyword);
    }
    return S_OK;
}

// An empty list is a success here; the write, validate and capabilities passes then answer E_FAIL
// because keywords_ is empty.
HRESULT CPTManagerCommon::CreateAllKeywords()
{
    KeywordList list;
    if (const HRESULT result = GetKeywordList(&list); FAILED(result))
        return result;
    return list.empty() ? S_OK : AddKeywords(list);
}

// Creates objects only for names found in the ticket, so a setting the ticket does not mention is
// not touched by a read. A ticket without a root gives no objects and is no failure.
HRESULT CPTManagerCommon::CreateTicketKeywords()
{
    CPTXmlHandler* handler = holder_ ? holder_->XmlHandler() : nullptr;
    if (!handler || !handler->Root())
        return S_OK;
    KeywordList list;
    for (const WCHAR* baseName : {u"Feature", u"ParameterInit", u"Property"})
        handler->CollectChildNames(handler->Root(), baseName, list);
    return list.empty() ? S_OK : AddKeywords(list);
}

// Walks the table and not the map, because the map is sorted by its key. If rows 1 to 3 are A, B
// and C and the map holds C and A, the result is A, C. A map entry without a table row is left
// out. The pointers are borrowed and end with the next reset.
std::vector<IKeywordRoot*> CPTManagerCommon::KeywordsInTableOrder()
{
    std::vector<IKeywordRoot*> objects;
    for (int row = 1; row <= kKeywordTableRows; ++row) {
        KeywordName pair;
        if (FAILED(GetKeywordByIndex(row, &pair)))
            continue;
        auto it = keywords_.find(pair);
        if (it != keywords_.end() && it->second)
            objects.push_back(it->second.get());
    }
    return objects;
}

// --- dumps ---

DWORD CPTManagerCommon::LogLevel() { return holder_ ? holder_->GetPrintTicketLogLevel() : 0; }

// The level must lie above the threshold; a level equal to it writes nothing.
void CPTManagerCommon::DumpTicket(IXMLDOMDocument2* document, const WCHAR* name, DWORD level)
{
    // A dump never changes the result of the call.
    if (level > kDumpXmlAbove && holder_)
        holder_->DumpTicket(document, name);
}

void CPTManagerCommon::DumpDevMode(const DEVMODEW* devMode, DWORD size, const WCHAR* name, DWORD level)
{
    if (level > kDumpDevModeAbove && holder_)
        holder_->DumpDevMode(devMode, size, name);
}

// --- the four conversions ---

HRESULT CPTManagerCommon::ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG inputSize, const DEVMODEW* input,
                                                      ULONG* outputSize, DEVMODEW** output, BOOL fromCapabilities)
{
    // The arguments are tested before the reset, so a bad call leaves the present holder and
    // keywords alone.
    if (!ticket || !input || !outputSize || !output || inputSize == 0)
        return E_INVALIDARG;
    if (const HRESULT result = ResetDataManager(ticket, inputSize, input); FAILED(result))
        return result;
    const ConversionDumpNames& names = kConversionDumps[fromCapabilities ? 1 : 0];
    // Read after the reset, because the level comes from the new holder.
    const DWORD level = LogLevel();
    DumpTicket(ticket, names.ticket, level);
    DumpDevMode(input, inputSize, names.input, level);
    if (const HRESULT result = CreateTicketKeywords(); FAILED(result))
        return result;
    if (const HRESULT result = ReadTicketPass(outputSize, output); FAILED(result))
        return result;
    DumpDevMode(*output, *outputSize, names.output, level);
    return S_OK;
}

// Works in three steps: the keywords put the ticket's elements into the settings, the holder turns
// the settings into a DEVMODE, and the keywords then adjust that block. On success the caller owns
// the block and frees it with CoTaskMemFree.
HRESULT CPTManagerCommon::ReadTicketPass(ULONG* outputSize, DEVMODEW** output)
{
    const std::vector<IKeywordRoot*> objects = KeywordsInTableOrder();
    for (IKeywordRoot* object : objects) {
        // A keyword that cannot apply its element leaves the setting as it was.
        if (auto* keyword = dynamic_cast<IPrintTicketKeyword*>(object))
            keyword->ReadFromTicket();
    }
    *outputSize = holder_ ? holder_->GetDevModeSize() : 0;
    DEVMODEW* block = nullptr;
    if (*outputSize != 0) {
        block = static_cast<DEVMODEW*>(CoTaskMemAlloc(*outputSize));
        if (!block)
            return E_FAIL;
        std::memset(block, 0, *outputSize);
    }
    *output = block;
    // Must be set before GetDevMode below, since that call fills the record the setting is meant
    // for.
    if (UICore::CUICore* engine = holder_ ? holder_->Engine() : nullptr)
        engine->SetIntValue(kConversionPurposeFunction, kConversionPurposePrintTicket, nullptr, 0);
    // The order of the tests matters: a size other than 0 proves that there is a holder, so the
    // last test may use it. CoTaskMemFree accepts the null block of the size 0 case.
    if (*outputSize == 0 || !block || FAILED(holder_->GetDevMode(*outputSize, block))) {
        CoTaskMemFree(block);
        *output = nullptr;
        return E_FAIL;
    }
    // Comes after GetDevMode, which fills the block and would overwrite earlier changes. The cast
    // is to the keyword base, so a keyword without a ticket interface gets its turn as well.
    for (IKeywordRoot* object : objects) {
        if (auto* keyword = dynamic_cast<CPTKeywordManagerBase*>(object))
            keyword->UpdateDevMode(block, *outputSize);
    }
    return S_OK;
}

HRESULT CPTManagerCommon::ConvertDevModeToPrintTicket(ULONG size, const DEVMODEW* devMode, IXMLDOMDocument2* ticket)
{
    if (size == 0 || !devMode || !ticket)
        return E_INVALIDARG;
    if (const HRESULT result = ResetDataManager(ticket, size, devMode); FAILED(result))
        return result;
    const DWORD level = LogLevel();
    DumpTicket(ticket, u"ConvertDevModeToPrintTicket_inPT.xml", level);
    DumpDevMode(devMode, size, u"ConvertDevModeToPrintTicket_inDev.dev", level);
    // Takes the keywords of the whole list, not only those in the ticket, so that settings the
    // ticket lacks are written too.
    if (const HRESULT result = CreateAllKeywords(); FAILED(result))
        return result;
    if (const HRESULT result = WriteTicketPass(ticket); FAILED(result))
        return result;
    DumpTicket(ticket, u"ConvertDevModeToPrintTicket_outPT.xml", level);
    return S_OK;
}

HRESULT CPTManagerCommon::WriteTicketPass(IXMLDOMDocument2* ticket)
{
    // Nothing to write with is a failure, while a keyword that fails to write its own element is
    // passed over.
    if (keywords_.empty())
        return E_FAIL;
    for (IKeywordRoot* object : KeywordsInTableOrder()) {
        if (auto* keyword = dynamic_cast<IPrintTicketKeyword*>(object))
            keyword->WriteToTicket(ticket);
    }
    return S_OK;
}

HRESULT CPTManagerCommon::GetPrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** capabilities)
{
    if (!capabilities)
        return E_INVALIDARG;
    *capabilities = nullptr;
    ULONG convertedSize = 0;
    DEVMODEW* converted = nullptr;
    // With a ticket, the capabilities are built for the settings it asks for: it is first applied
    // to the printer's own DEVMODE. Without one, the size stays 0 and the record null.
    if (ticket) {
        std::vector<BYTE> printerRecord;
        if (FAILED(ReadPrinterDevMode(printer_, printerRecord)))
            return E_FAIL;
        const HRESULT result = ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(printerRecord.size()),
                                                           reinterpret_cast<const DEVMODEW*>(printerRecord.data()),
                                                           &convertedSize, &converted, TRUE);
        if (FAILED(result) || !converted || convertedSize == 0) {
            CoTaskMemFree(converted);
            return E_FAIL;
        }
    }
    // The conversion above left its own holder and keywords, bound to the ticket. This reset
    // replaces them with a holder that knows only the resulting DEVMODE.
    const HRESULT reset = ResetDataManager(nullptr, convertedSize, converted);
    // Freed before the result is tested, so both ways out release it. The holder must have taken
    // what it needs during the reset.
    CoTaskMemFree(converted);
    if (FAILED(reset))
        return E_FAIL;
    const DWORD level = LogLevel();
    if (ticket)
        DumpTicket(ticket, u"GetPrintCapabilities_inPT.xml", level);
    IXMLDOMDocument2* document = nullptr;
    if (!holder_->XmlHandler() || FAILED(holder_->XmlHandler()->CreateCapabilitiesDocument(&document)) || !document)
        return E_FAIL;
    HRESULT result = CreateAllKeywords();
    if (SUCCEEDED(result))
        result = WriteCapabilitiesPass(document);
    // The document is a plain pointer owned here: it is released on failure and handed to the
    // caller, with its reference, on success.
    if (FAILED(result)) {
        document->Release();
        return result;
    }
    DumpTicket(document, u"GetPrintCapabilities_outPrintCap.xml", level);
    *capabilities = document;
    return S_OK;
}

HRESULT CPTManagerCommon::WriteCapabilitiesPass(IXMLDOMDocument2* document)
{
    if (keywords_.empty())
        return E_FAIL;
    // Only keywords with the capabilities interface take part; the cast gives null for the others.
    for (IKeywordRoot* object : KeywordsInTableOrder()) {
        if (auto* keyword = dynamic_cast<IPrintCapabilitiesKeyword*>(object))
            keyword->WriteToCapabilities(document);
    }
    return S_OK;
}

HRESULT CPTManagerCommon::ValidatePrintTicket(IXMLDOMDocument2* ticket)
{
    if (!ticket)
        return E_INVALIDARG;
    // No DEVMODE is given here, so the ticket's elements are applied to the settings the holder
    // starts with by itself.
    if (const HRESULT result = ResetDataManager(ticket, 0, nullptr); FAILED(result))
        return result;
    const DWORD level = LogLevel();
    DumpTicket(ticket, u"ValidatePrintTicket_inPT.xml", level);
    if (const HRESULT result = CreateAllKeywords(); FAILED(result))
        return result;
    if (const HRESULT result = ValidateTicketPass(ticket); FAILED(result))
        return result;
    DumpTicket(ticket, u"ValidatePrintTicket_outPT.xml", level);
    // Returned for each validation that gets this far, whether or not the ticket changed. Callers
    // should test with SUCCEEDED, not against S_OK.
    return S_PT_CONFLICT_RESOLVED;
}

HRESULT CPTManagerCommon::ValidateTicketPass(IXMLDOMDocument2* ticket)
{
    if (keywords_.empty())
        return E_FAIL;
    for (IKeywordRoot* object : KeywordsInTableOrder()) {
        if (auto* keyword = dynamic_cast<IPrintTicketKeyword*>(object))
            keyword->ValidateTicket(ticket);
    }
    // The snapshot, written first, is written again over the settings every
    // later keyword left.
    auto snapshot = keywords_.find(KeywordName{kSnapshotKeyword, kPrivateNamespace});
    // The entry can exist with a null pointer when its object could not be made; the dynamic_cast
    // then gives null and the second write is skipped.
    if (snapshot != keywords_.end()) {
        if (auto* keyword = dynamic_cast<IPrintTicketKeyword*>(snapshot->second.get()))
            keyword->WriteToTicket(ticket);
    }
    return S_OK;
}

} // namespace PTProvider
