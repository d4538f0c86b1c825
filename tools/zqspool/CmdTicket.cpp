// ticket: asks a printer's driver module for its PrintTicket provider as the
// PrintTicket service does (DllGetClassObject, CreateInstance, BindPrinter
// with version 1) and runs one provider operation on files: PrintCapabilities
// of the printer, a ticket into a DEVMODE, a DEVMODE into a ticket, or the
// validation of a ticket; or lists the features and options the printer's
// PrintCapabilities offer, which to-devmode can select in place of a ticket
// file. The DEVMODE is the printer's own unless a file is given. Outputs
// replace their target whole, so a failure never leaves part of one.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/PrintTicketClass.h"
#include "platform/BstrString.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/PrintTicketProvider.h"
#include "platform/Stream.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "platform/xml/MsXml.h"
#include "platform/xml/XmlDocument.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/InputFile.h"
#include "tools/zqspool/OfferedFeatures.h"

namespace {

using zq::ComPtr;
using zq::spool::Args;
using zq::spool::Fail;
using zq::spool::Narrow;
using zq::spool::OfferedFeature;
using zq::spool::OfferedFeatures;
using zq::spool::OfferedOption;
using zq::spool::Options;
using zq::spool::Warn;
using zq::spool::Wide;

// Tickets and DEVMODE records are small; anything larger is not one.
constexpr std::uint64_t kMaxTicketBytes = 16ull * 1024 * 1024;
constexpr std::uint64_t kMaxDevModeBytes = 64ull * 1024;
constexpr INT kTicketVersion = 1;
// The published Print Schema framework namespace of an empty ticket's root.
constexpr char16_t kFrameworkNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

using GetClassObjectFn = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, LPVOID*);

// One row pairs a status code with the words HresultText prints for it.
struct HresultRow {
    HRESULT code;
    const char* text;
};
// HresultText scans this table from the top and takes the first row whose code matches. A code
// without a row still gets a message, made of its hex digits alone.
constexpr HresultRow kHresultTexts[] = {
    {E_FAIL, "the provider could not do it"},
    {E_INVALIDARG, "an argument was refused"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_POINTER, "a missing pointer"},
    {E_NOINTERFACE, "the interface is not offered"},
    {E_VERSION_NOT_SUPPORTED, "the PrintTicket version is not supported"},
    {CLASS_E_CLASSNOTAVAILABLE, "the module serves no PrintTicket provider"},
    {CLASS_E_NOAGGREGATION, "aggregation is not supported"},
    {E_UNEXPECTED, "an unexpected failure"},
};

// Turns a provider's status into the tail of an error message. E_FAIL gives "the provider could
// not do it (0x80004005)"; a code without a row, such as 0x80070005, gives "failure 0x80070005".
std::string HresultText(HRESULT code)
{
    // "0x", eight digits and the terminator take 11 characters, so 16 are enough. The cast is
    // there because HRESULT is signed while %X expects an unsigned value.
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08X", static_cast<unsigned>(code));
    for (const auto& row : kHresultTexts)
        if (row.code == code)
            return std::string(row.text) + " (" + hex + ")";
    return std::string("failure ") + hex;
}

// What one run holds, released in the reverse order of making: the provider
// and documents before the module that made them, the module before COM.
struct Session {
    // Starts COM for this thread before the other members exist, and ends it after they are gone,
    // because members are destroyed in the reverse order of their declaration. Moving this member
    // down would let interface pointers outlive COM.
    struct ComScope {
        ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
        ~ComScope() { CoUninitialize(); }
    } com;
    // Owns the handle that OpenTarget stores; null means there is nothing to close. The scopes
    // hold raw handles, so a Session is passed by reference: a copy would close the same handles a
    // second time.
    struct PrinterScope {
        HANDLE h = nullptr;
        ~PrinterScope()
        {
            if (h)
                ClosePrinter(h);
        }
    } printer;
    // Keeps the driver module loaded for as long as the provider, whose code lives in it, can be
    // called. It stands before the provider member so that the provider is released first;
    // unloading the module earlier would leave that release jumping into unmapped code.
    struct ModuleScope {
        HMODULE h = nullptr;
        ~ModuleScope()
        {
            if (h)
                FreeLibrary(h);
        }
    } module;
    // Set by OpenTarget once the printer is open; later steps use it to name the printer in their
    // messages.
    std::string printerName;
    ComPtr<IPrintTicketProvider> provider;
};

// The driver module's path of the printer; empty when it cannot be read.
std::u16string DriverModulePath(HANDLE printer)
{
    // The first call passes no buffer and is expected to fail; it is made for the size it leaves
    // in needed. If that is smaller than the fixed structure, there is no record to read and the
    // path stays empty.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_2W))
        return {};
    // The buffer holds the structure and also the strings its pointers refer to, which is why it
    // is larger than DRIVER_INFO_2W. The path must be copied into the returned string before the
    // buffer goes away.
    std::vector<BYTE> buffer(needed, 0);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    return info->pDriverPath ? info->pDriverPath : u"";
}

// Opens the printer and leaves its handle and name in the session, where ReadDevMode and
// OpenProvider expect them. On failure it reports the problem, stores the exit code in rc and
// returns false, the convention the other bool steps here follow too.
bool OpenTarget(const std::string& what, const std::string& printerName, Session& session, int& rc)
{
    if (printerName.empty()) {
        rc = zq::spool::Fail(what, zq::spool::kEmptyPrinterName);
        return false;
    }
    // OpenPrinterW takes a pointer to non-const characters, hence a named, writable string and not
    // a temporary.
    std::u16string name = Wide(printerName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &session.printer.h, &defaults)) {
        rc = zq::spool::FailCode(what + ": " + printerName, GetLastError());
        return false;
    }
    session.printerName = printerName;
    return true;
}

// Loads the driver module, gets its class factory, makes the provider and binds it to the printer,
// in that order. OpenTarget must have succeeded before, since both the module path and the binding
// need the open printer handle. The provider operations need this call to have returned true.
bool OpenProvider(const std::string& what, Session& session, int& rc)
{
    const std::string& printerName = session.printerName;
    const std::u16string modulePath = DriverModulePath(session.printer.h);
    session.module.h = modulePath.empty() ? nullptr : LoadLibraryW(modulePath.c_str());
    // A path that cannot be read, a module that does not load and a module without the export all
    // end up as null here, so one message covers the three cases.
    auto getClassObject = session.module.h ? reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(
                                                 GetProcAddress(session.module.h, "DllGetClassObject")))
                                           : nullptr;
    if (!getClassObject) {
        rc = Fail(what + ": " + printerName, "the printer's driver has no PrintTicket provider");
        return false;
    }
    // The factory is local and is released on return, while the session still keeps the module
    // loaded.
    ComPtr<IClassFactory> factory;
    // The class object is fetched straight from the module's export instead of through
    // CoCreateInstance, so the provider comes from this printer's driver whatever the registry
    // says. CreateInstance runs only if this succeeded, so result holds the first failure.
    HRESULT result = getClassObject(zq::formats::kPrintTicketProviderClsid, IID_IClassFactory, factory.putVoid());
    if (SUCCEEDED(result))
        result = factory->CreateInstance(nullptr, IID_IPrintTicketProvider, session.provider.putVoid());
    if (FAILED(result)) {
        rc = Fail(what + ": " + printerName, "the PrintTicket provider cannot be made: " + HresultText(result));
        return false;
    }
    // These receive what the provider answers. They start at harmless values so that the clean-up
    // below can run even if the call fails without filling them in.
    SHIMOPTS options = PTSHIM_DEFAULT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    result = session.provider->BindPrinter(session.printer.h, kTicketVersion, &options, &flags, &count, &namespaces);
    // The array and the strings in it belong to the caller: first the strings, then the block that
    // holds their pointers. This happens before the result is checked, so the failure path frees
    // them as well; a null array skips the loop, and CoTaskMemFree accepts null.
    for (INT i = 0; namespaces && i < count; ++i)
        SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    if (FAILED(result)) {
        rc = Fail(what + ": " + printerName, "binding the PrintTicket provider failed: " + HresultText(result));
        return false;
    }
    return true;
}

// The creation result is not returned separately: a null document means failure, and
// LoadDocumentText, LoadDocumentBytes and ParseProblem each test for it. COM must be running,
// which the Session of the run sees to.
ComPtr<IXMLDOMDocument2> NewDocument()
{
    ComPtr<IXMLDOMDocument2> document;
    CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, document.putVoid());
    return document;
}

// Parses text already in memory, for the tickets built here and not read from a file.
bool LoadDocumentText(IXMLDOMDocument2* document, const std::u16string& text)
{
    zq::BstrString xml(text);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Malformed XML makes loadXML return S_FALSE, which SUCCEEDED accepts. The separate flag is
    // what tells a parsed document from a rejected one, so both are tested.
    return document && SUCCEEDED(document->loadXML(xml.get(), &loaded)) && loaded == VARIANT_TRUE;
}

// A file's bytes as the parser reads a file: a byte-order mark (UTF-8 or
// UTF-16) or the declaration names the encoding, UTF-8 without either.
bool LoadDocumentBytes(IXMLDOMDocument2* document, const std::vector<BYTE>& bytes)
{
    // The stream comes back with one reference already counted; Attach takes that one over without
    // adding another. The narrowing to UINT loses nothing, since ReadTicket caps its input at 16
    // MB.
    ComPtr<IStream> stream = ComPtr<IStream>::Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    if (!document || !stream)
        return false;
    // The variant borrows the stream's pointer without counting a reference. It is therefore not
    // cleared afterwards: VariantClear would release a reference that belongs to the ComPtr.
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = stream.get();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    return SUCCEEDED(document->load(source, &loaded)) && loaded == VARIANT_TRUE;
}

// Why a document did not load, in words, after ": "; empty when the parser
// tells nothing.
std::string ParseProblem(IXMLDOMDocument2* document)
{
    ComPtr<IXMLDOMParseError> error;
    long code = 0;
    if (!document || FAILED(document->get_parseError(error.put())) || !error || FAILED(error->get_errorCode(&code)))
        return {};
    // The depth limit is tested before the general reason so that the message can state the limit
    // itself.
    if (code == zq::xml::kErrorNestedTooDeep)
        return ": its elements are nested deeper than the " + std::to_string(zq::xml::kMaxElementDepth) +
               " levels a document may have";
    zq::BstrString reason;
    long line = 0;
    if (FAILED(error->get_reason(reason.put())) || !reason || reason.str().empty())
        return {};
    std::string text = zq::spool::Narrow(reason.str());
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (SUCCEEDED(error->get_line(&line)) && line > 0)
        return ": line " + std::to_string(line) + ": " + text;
    return ": " + text;
}

// Reads, parses and checks a ticket file, reporting the first step that fails. ticket may already
// hold a document when this returns false, so callers must go by the return value and not by the
// pointer.
bool ReadTicket(const std::string& what, const std::string& file, ComPtr<IXMLDOMDocument2>& ticket, int& rc)
{
    std::vector<BYTE> bytes;
    std::string error;
    if (!zq::spool::ReadInputFile(
            file, [](std::string_view) { return kMaxTicketBytes; }, bytes, error)) {
        rc = Fail(what, error);
        return false;
    }
    ticket = NewDocument();
    if (!LoadDocumentBytes(ticket.get(), bytes)) {
        rc = Fail(what, file + ": not an XML document that parses" + ParseProblem(ticket.get()));
        return false;
    }
    // Any other XML would be taken as a ticket that asks for nothing.
    ComPtr<IXMLDOMElement> root;
    zq::BstrString name;
    // The base name leaves out the namespace prefix, so psf:PrintTicket and a PrintTicket without
    // a prefix both pass. The comparison is case-sensitive.
    if (FAILED(ticket->get_documentElement(root.put())) || !root || FAILED(root->get_baseName(name.put())) ||
        name.str() != u"PrintTicket") {
        rc = Fail(what, file + ": not a PrintTicket (its root element is " +
                            (name ? zq::spool::Narrow(name.str()) : std::string("missing")) + ")");
        return false;
    }
    return true;
}

// Whether the text decodes as the provider decodes a snapshot: Base64
// characters up to the first "=", white space between them skipped.
bool IsBase64Text(std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c == u'=')
            break;
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                              c == u'+' || c == u'/';
        if (!alphabet && c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

// The text of a child element's Value of the root's ParameterInit of that
// local name; nothing when the ticket has none.
std::optional<std::u16string> ParameterInitText(IXMLDOMDocument2* ticket, std::u16string_view localName)
{
    // The result has two kinds of emptiness: nullopt when no ParameterInit has that name, and an
    // empty string when one has it but no readable Value. The first element with a matching name
    // decides, and later ones are not looked at.
    ComPtr<IXMLDOMElement> root;
    ComPtr<IXMLDOMNodeList> children;
    if (FAILED(ticket->get_documentElement(root.put())) || !root || FAILED(root->get_childNodes(children.put())) ||
        !children)
        return std::nullopt;
    long count = 0;
    children->get_length(&count);
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> child;
        zq::BstrString base;
        // get_item gives S_FALSE, a success code, for an index without a node, so S_OK is asked
        // for explicitly. Comments and white-space nodes are children as well and drop out at the
        // name test.
        if (children->get_item(i, child.put()) != S_OK || FAILED(child->get_baseName(base.put())) || !base ||
            base.str() != u"ParameterInit")
            continue;
        ComPtr<IXMLDOMElement> element = child.As<IXMLDOMElement>(IID_IXMLDOMElement);
        // getAttribute allocates a string into this variant, so it is copied out and cleared on
        // each pass, before the name is compared and the loop may move on.
        VARIANT name;
        VariantInit(&name);
        zq::BstrString attribute(u"name");
        std::u16string qualified;
        if (element && element->getAttribute(attribute.get(), &name) == S_OK && name.vt == VT_BSTR && name.bstrVal)
            qualified.assign(name.bstrVal, SysStringLen(name.bstrVal));
        VariantClear(&name);
        // Drops the prefix: in "psk:PageDevmodeSnapshot" the colon is at 3, so the text from 4 is
        // compared. Without a colon find returns npos, and npos + 1 wraps to 0, which leaves the
        // whole name. An element without the attribute compares as empty text.
        if (qualified.substr(qualified.find(u':') + 1) != localName)
            continue;
        ComPtr<IXMLDOMNodeList> values;
        if (FAILED(child->get_childNodes(values.put())) || !values)
            return std::u16string();
        long valueCount = 0;
        values->get_length(&valueCount);
        for (long v = 0; v < valueCount; ++v) {
            ComPtr<IXMLDOMNode> value;
            zq::BstrString valueBase;
            zq::BstrString text;
            if (values->get_item(v, value.put()) == S_OK && SUCCEEDED(value->get_baseName(valueBase.put())) &&
                valueBase && valueBase.str() == u"Value" && SUCCEEDED(value->get_text(text.put())))
                return text ? text.str() : std::u16string();
        }
        return std::u16string();
    }
    return std::nullopt;
}

// A snapshot the provider cannot decode changes nothing and the rest of the
// ticket still applies: the run goes on, and says so.
void WarnOfUndecodableSnapshot(const std::string& what, IXMLDOMDocument2* ticket)
{
    // A ticket without the snapshot gives nullopt and one with an empty snapshot gives empty text,
    // which counts as Base64; neither leads to a warning.
    const std::optional<std::u16string> snapshot = ParameterInitText(ticket, u"PageDevmodeSnapshot");
    if (snapshot && !IsBase64Text(*snapshot))
        Warn(what, "the ticket's DEVMODE snapshot (PageDevmodeSnapshot) is not base64: it changes nothing, the "
                   "ticket's other settings apply");
}

// A ticket with only its root, for a DEVMODE converted without one.
ComPtr<IXMLDOMDocument2> EmptyTicket()
{
    // A conversion from a DEVMODE writes into a ticket it is handed, so there must be a document
    // even when the user gave none. Null is returned if it cannot be created or parsed.
    ComPtr<IXMLDOMDocument2> ticket = NewDocument();
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><psf:PrintTicket xmlns:psf=\"" +
                                std::u16string(kFrameworkNamespace) + u"\" version=\"1\"/>";
    return LoadDocumentText(ticket.get(), text) ? ticket : ComPtr<IXMLDOMDocument2>();
}

// The DEVMODE of a file, or the printer's own.
bool ReadDevMode(const std::string& what, const std::string* file, HANDLE printer, std::vector<BYTE>& record, int& rc)
{
    if (file) {
        std::string error;
        if (!zq::spool::ReadInputFile(
                *file, [](std::string_view) { return kMaxDevModeBytes; }, record, error)) {
            rc = Fail(what, error);
            return false;
        }
        // The size fields lie inside the fixed structure, so the file must hold at least that much
        // before they are read below.
        if (record.size() < sizeof(DEVMODEW)) {
            rc = Fail(what, *file + ": shorter than a DEVMODE (" + std::to_string(record.size()) + " bytes)");
            return false;
        }
        // The provider reads all the bytes the record declares: a file cut
        // short is refused rather than read past its end.
        const auto* header = reinterpret_cast<const DEVMODEW*>(record.data());
        // With dmSize 220 and dmDriverExtra 1000 the record declares 1220 bytes: a file of 1000 is
        // refused, one of 1220 or more is accepted. Both fields are 16 bits wide, so the sum
        // cannot overflow.
        const std::size_t declared = static_cast<std::size_t>(header->dmSize) + header->dmDriverExtra;
        if (declared > record.size()) {
            rc = Fail(what, *file + " holds " + std::to_string(record.size()) + " bytes, fewer than the " +
                                std::to_string(declared) + " its dmSize and dmDriverExtra give");
            return false;
        }
        return true;
    }
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    // pDevMode points into this same buffer, so the record has to be copied out before the
    // function returns. A failed second call leaves devMode null and is reported like a printer
    // without a DEVMODE.
    std::vector<BYTE> info(needed, 0);
    const DEVMODEW* devMode = nullptr;
    if (needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(printer, 2, info.data(), needed, &needed))
        devMode = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!devMode) {
        rc = Fail(what, "the printer has no DEVMODE (give one with --devmode FILE)");
        return false;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
    // The length comes from the record's own fields, not from sizeof(DEVMODEW), which would cut
    // off the driver's private data behind the public part.
    record.assign(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
    return true;
}

// What an action writes to its --out file.
const char* ContentOf(const std::string& what)
{
    if (what == "ticket caps")
        return "the PrintCapabilities";
    if (what == "ticket to-devmode")
        return "the DEVMODE";
    if (what == "ticket validate")
        return "the validated PrintTicket";
    return "the PrintTicket";
}

// Writes the bytes as the output file (see WriteOutputFile).
bool WriteWhole(const std::string& what, const std::string& target, const std::string& bytes, int& rc)
{
    std::string reason;
    if (!zq::spool::WriteOutputFile(target, bytes, reason)) {
        rc = Fail(what, reason);
        return false;
    }
    // This confirmation goes to standard output, which is why WriteDocument does not come through
    // here when the document itself is printed there.
    std::printf("%s: wrote %s to %s (%zu bytes)\n", what.c_str(), ContentOf(what), target.c_str(), bytes.size());
    return true;
}

// The document's text as its stream gives it: UTF-8 with the declaration.
bool DocumentText(IXMLDOMDocument2* document, std::string& text)
{
    // An MSXML document offers its serialised form through IStream, which yields encoded bytes.
    // The get_xml property would give UTF-16 text without the encoding name instead.
    ComPtr<IStream> stream;
    if (FAILED(document->QueryInterface(IID_IStream, stream.putVoid())))
        return false;
    char chunk[4096];
    ULONG read = 0;
    // Read can succeed with fewer bytes than asked for, so the loop ends at a read of zero bytes
    // and not at a short one. Each piece is appended by its count, as the chunk has no terminator.
    while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read > 0)
        text.append(chunk, read);
    return true;
}

// A null target means standard output. Of the actions that come here, validate alone can pass one,
// since the table makes --out compulsory for caps and from-devmode.
bool WriteDocument(const std::string& what, IXMLDOMDocument2* document, const std::string* target, int& rc)
{
    std::string text;
    if (!DocumentText(document, text)) {
        rc = Fail(what, "the document cannot be written out");
        return false;
    }
    if (!target) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return true;
    }
    return WriteWhole(what, *target, text, rc);
}

int ProviderFailure(const std::string& what, const char* operation, HRESULT result)
{
    return Fail(what, std::string(operation) + " failed: " + HresultText(result));
}

// The ticket file is read before the provider is opened, so a bad file is reported without loading
// the driver. Without --ticket the pointer stays null, and the provider is asked for its
// capabilities without a ticket.
int RunCaps(const Options& options, Session& session, const std::string& what)
{
    int rc = 0;
    ComPtr<IXMLDOMDocument2> ticket;
    if (const std::string* file = options.Find("--ticket"); file && !ReadTicket(what, *file, ticket, rc))
        return rc;
    if (!OpenProvider(what, session, rc))
        return rc;
    if (ticket)
        WarnOfUndecodableSnapshot(what, ticket.get());
    ComPtr<IXMLDOMDocument2> capabilities;
    const HRESULT result = session.provider->GetPrintCapabilities(ticket.get(), capabilities.put());
    if (FAILED(result) || !capabilities)
        return ProviderFailure(what, "GetPrintCapabilities", result);
    return WriteDocument(what, capabilities.get(), options.Find("--out"), rc) ? 0 : rc;
}

// What the printer's PrintCapabilities (without a ticket) offer.
bool ReadOffered(const std::string& what, Session& session, OfferedFeatures& offered, int& rc)
{
    ComPtr<IXMLDOMDocument2> capabilities;
    const HRESULT result = session.provider->GetPrintCapabilities(nullptr, capabilities.put());
    if (FAILED(result) || !capabilities) {
        rc = ProviderFailure(what, "GetPrintCapabilities", result);
        return false;
    }
    if (!offered.Read(capabilities.get())) {
        rc = Fail(what, "the PrintCapabilities of " + session.printerName + " have no root element");
        return false;
    }
    return true;
}

// Returns a pointer to a feature held by offered, so offered must outlive it. An unknown name is
// answered with the names that do exist, and null is returned with rc set.
const OfferedFeature* FindOffered(const std::string& what, const Session& session, const OfferedFeatures& offered,
                                  const std::string& name, int& rc)
{
    const OfferedFeature* feature = offered.FindFeature(name);
    if (!feature)
        rc = Fail(what, session.printerName + " offers no feature " + name + "; it offers " + offered.FeatureNames());
    return feature;
}

// A name ISOA4 with the display name A4 prints as ISOA4 "A4"; without a display name the name
// stands alone.
std::string Labelled(const std::string& name, const std::string& displayName)
{
    const std::string shown = name.empty() ? "(no name)" : name;
    return displayName.empty() ? shown : shown + " \"" + displayName + "\"";
}

int RunOptions(const Options& options, Session& session, const std::string& what)
{
    int rc = 0;
    OfferedFeatures offered;
    if (!OpenProvider(what, session, rc) || !ReadOffered(what, session, offered, rc))
        return rc;
    const OfferedFeature* only = nullptr;
    // The words are the action, the printer and then the optional feature, so a third word is the
    // filter. An unknown feature ends the run before anything is listed.
    if (options.positional.size() > 2 && !(only = FindOffered(what, session, offered, options.positional[2], rc)))
        return rc;
    for (const OfferedFeature& feature : offered.Features()) {
        // Features are compared by address, which works because the filter points at an element of
        // the list being walked and not at a copy.
        if (only && &feature != only)
            continue;
        std::printf("%s\n", Labelled(feature.name, feature.displayName).c_str());
        for (const OfferedOption& option : feature.options)
            std::printf("  %s\n", Labelled(option.name, option.displayName).c_str());
    }
    return 0;
}

// One --select as the user typed it, not yet checked against what the printer offers.
struct Selection {
    std::string feature;
    std::string option;
};

// The FEATURE=OPTION words of the --select options, each feature once.
bool ParseSelections(const std::string& what, const Options& options, std::vector<Selection>& selections, int& rc)
{
    // Walks the named options directly, because --select may be given several times and the values
    // of all of them are needed.
    for (const auto& [name, value] : options.named) {
        if (name != "--select")
            continue;
        // Splits at the first equals sign: in PageMediaSize=ISOA4 it is at 13, giving
        // PageMediaSize and ISOA4. "=ISOA4" and "PageMediaSize=" are refused for an empty half,
        // and in A=B=C the option is B=C.
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
            rc = Fail(what, "--select needs FEATURE=OPTION, not '" + value + "'");
            return false;
        }
        Selection selection{value.substr(0, equals), value.substr(equals + 1)};
        for (const Selection& earlier : selections) {
            if (earlier.feature == selection.feature) {
                rc = Fail(what, "--select names " + selection.feature + " twice");
                return false;
            }
        }
        selections.push_back(std::move(selection));
    }
    return true;
}

// A ticket holding only the selected options, so that the conversion over
// the DEVMODE changes nothing else.
bool SelectionTicket(const std::string& what, Session& session, const std::vector<Selection>& selections,
                     ComPtr<IXMLDOMDocument2>& ticket, int& rc)
{
    OfferedFeatures offered;
    if (!ReadOffered(what, session, offered, rc))
        return false;
    // The choices point into offered, which lives until the function returns. The parsed ticket
    // holds its own copy of the text, so nothing refers to offered afterwards.
    std::vector<OfferedFeatures::Choice> choices;
    for (const Selection& selection : selections) {
        const OfferedFeature* feature = FindOffered(what, session, offered, selection.feature, rc);
        if (!feature)
            return false;
        const OfferedOption* option = OfferedFeatures::FindOption(*feature, selection.option);
        if (!option) {
            rc = Fail(what, selection.feature + " of " + session.printerName + " offers no option " + selection.option +
                                "; it offers " + OfferedFeatures::OptionNames(*feature));
            return false;
        }
        choices.push_back({feature, option});
    }
    ticket = NewDocument();
    if (!LoadDocumentText(ticket.get(), offered.TicketText(choices))) {
        rc = Fail(what, "the ticket of the selected options does not parse");
        return false;
    }
    return true;
}

int RunToDevMode(const Options& options, Session& session, const std::string& what)
{
    int rc = 0;
    std::vector<Selection> selections;
    if (!ParseSelections(what, options, selections, rc))
        return rc;
    const bool ticketFile = options.positional.size() > 2;
    // True when both sources are given or neither is. File and selection compare true with true,
    // no file and no selection false with false; ticketFile then picks the message that fits.
    if (ticketFile == !selections.empty())
        return Fail(what, ticketFile ? "give a TICKET file or --select, not both"
                                     : "needs a TICKET file or --select FEATURE=OPTION");
    ComPtr<IXMLDOMDocument2> ticket;
    std::vector<BYTE> input;
    // The chain stops at the first step that fails, and that step has set rc. SelectionTicket must
    // come after OpenProvider because it asks the provider for its capabilities, whereas a ticket
    // file can be checked before the driver is loaded.
    if ((ticketFile && !ReadTicket(what, options.positional[2], ticket, rc)) ||
        !ReadDevMode(what, options.Find("--devmode"), session.printer.h, input, rc) ||
        !OpenProvider(what, session, rc) || (!ticketFile && !SelectionTicket(what, session, selections, ticket, rc)))
        return rc;
    if (ticketFile)
        WarnOfUndecodableSnapshot(what, ticket.get());
    // The provider allocates the resulting record and reports its length here; the input record
    // stays ours.
    ULONG size = 0;
    DEVMODEW* output = nullptr;
    const HRESULT result = session.provider->ConvertPrintTicketToDevMode(
        ticket.get(), static_cast<ULONG>(input.size()), reinterpret_cast<DEVMODEW*>(input.data()), &size, &output);
    if (FAILED(result) || !output)
        return ProviderFailure(what, "ConvertPrintTicketToDevMode", result);
    // The bytes are copied first so that the provider's block can be freed at once, whatever
    // becomes of the write.
    const std::string bytes(reinterpret_cast<const char*>(output), size);
    CoTaskMemFree(output);
    // Find can be dereferenced without a test because the table lists --out as required for this
    // action and RunTicket refuses the command without it.
    return WriteWhole(what, *options.Find("--out"), bytes, rc) ? 0 : rc;
}

int RunFromDevMode(const Options& options, Session& session, const std::string& what)
{
    int rc = 0;
    ComPtr<IXMLDOMDocument2> ticket;
    std::vector<BYTE> input;
    if (const std::string* file = options.Find("--ticket"); file ? !ReadTicket(what, *file, ticket, rc) : false)
        return rc;
    // From here on ticket is not null: it is either the user's file or a bare root element.
    if (!ticket && !(ticket = EmptyTicket()))
        return Fail(what, "an empty ticket cannot be made");
    if (!ReadDevMode(what, options.Find("--devmode"), session.printer.h, input, rc) || !OpenProvider(what, session, rc))
        return rc;
    // The conversion writes into the ticket passed in, so a ticket given with --ticket is the base
    // of the result and the same document is written out below. The file it came from is left
    // alone.
    const HRESULT result = session.provider->ConvertDevModeToPrintTicket(
        static_cast<ULONG>(input.size()), reinterpret_cast<DEVMODEW*>(input.data()), ticket.get());
    if (FAILED(result))
        return ProviderFailure(what, "ConvertDevModeToPrintTicket", result);
    return WriteDocument(what, ticket.get(), options.Find("--out"), rc) ? 0 : rc;
}

int RunValidate(const Options& options, Session& session, const std::string& what)
{
    int rc = 0;
    ComPtr<IXMLDOMDocument2> ticket;
    if (!ReadTicket(what, options.positional[2], ticket, rc) || !OpenProvider(what, session, rc))
        return rc;
    WarnOfUndecodableSnapshot(what, ticket.get());
    // Validation edits the document in place. Its answers for "no conflict" and "conflict
    // resolved" are both success codes, so FAILED lets them pass and the ticket is written out in
    // its resolved form.
    const HRESULT result = session.provider->ValidatePrintTicket(ticket.get());
    if (FAILED(result))
        return ProviderFailure(what, "ValidatePrintTicket", result);
    return WriteDocument(what, ticket.get(), options.Find("--out"), rc) ? 0 : rc;
}

// One row of the action table: what RunTicket checks on the command line before it calls run.
struct Action {
    const char* name;
    // The words after "ticket", the action's own included.
    std::size_t positional;
    std::vector<std::string> options;
    // The option that must be present, or null when the action can do without one.
    const char* required;
    int (*run)(const Options&, Session&, const std::string&);
    const char* usage;
    // Words after those that may follow.
    std::size_t optionalPositional = 0;
};

// The counts include the action word: to-devmode takes 2 words and 1 optional one, so 2 or 3 are
// accepted. Each row needs at least 2, because RunTicket reads the printer from the second. A row
// without the last number gets 0 optional words.
const Action kActions[] = {
    {"caps", 2, {"--ticket", "--out"}, "--out", RunCaps, "caps PRINTER [--ticket FILE] --out FILE"},
    {"to-devmode",
     2,
     {"--out", "--devmode", "--select"},
     "--out",
     RunToDevMode,
     "to-devmode PRINTER (TICKET | --select FEATURE=OPTION ...) --out FILE [--devmode FILE]",
     1},
    {"from-devmode",
     2,
     {"--out", "--devmode", "--ticket"},
     "--out",
     RunFromDevMode,
     "from-devmode PRINTER --out FILE [--devmode FILE] [--ticket FILE]"},
    {"validate", 3, {"--out"}, nullptr, RunValidate, "validate PRINTER TICKET [--out FILE]"},
    {"options", 2, {}, nullptr, RunOptions, "options PRINTER [FEATURE]", 1},
};

// Finds the action, checks its options and word count against the table, opens the printer and
// hands over to the action's function. The return value is the exit code.
int RunTicket(const Args& args)
{
    const Action* action = nullptr;
    for (const Action& row : kActions)
        if (!args.empty() && args[0] == row.name)
            action = &row;
    if (!action)
        return Fail("ticket", args.empty() ? "needs an action: caps, to-devmode, from-devmode, validate or options"
                                           : "unknown action " + args[0]);
    const std::string what = std::string("ticket ") + action->name;
    Options options;
    std::string bad;
    // Checked against the chosen action's own option list, not the union of options that the
    // registration at the end of the file declares for the whole command.
    if (!zq::spool::ParseOptions(args, action->options, options, bad))
        return Fail(what, bad);
    const std::size_t words = options.positional.size();
    if (words < action->positional || words > action->positional + action->optionalPositional ||
        (action->required && !options.Find(action->required)))
        return Fail(what, zq::spool::CommandUsage("ticket"));
    // Made after the command line has been checked, so a usage error does not start COM. Its
    // destructor releases everything on whichever return is taken.
    Session session;
    int rc = 0;
    // The printer first (its DEVMODE is the default input), then the input
    // files, then the provider.
    if (!OpenTarget(what, options.positional[1], session, rc))
        return rc;
    return action->run(options, session, what);
}

// The usage of every action, from the table the actions are read with.
const std::string kTicketUsage = [] {
    std::string usage = "ticket";
    for (const Action& action : kActions)
        usage += std::string(usage == "ticket" ? " " : " | ") + action.usage;
    return usage;
}();

// Must stay below kTicketUsage, whose c_str() is taken here and needs the string to be constructed
// already.
const zq::spool::GroupRegistrar kTicketGroup(
    "ticket",
    {
        {"ticket",
         kTicketUsage.c_str(),
         "PrintCapabilities, ticket and DEVMODE conversions, validation and the offered options "
         "through the printer's PrintTicket provider",
         RunTicket,
         true,
         {{"--ticket", "FILE"}, {"--out", "FILE"}, {"--devmode", "FILE"}, {"--select", "FEATURE=OPTION", true}}},
    });

} // namespace
