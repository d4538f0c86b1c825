/*
 * Writes XML documents and DEVMODE blocks as dump files for diagnosis. The Dump functions check
 * their arguments, take a number from the settings store and pass it with the data to a Write
 * function, which finds the temporary folder and hands over to the file writers of ConvDev. An XML
 * document is first read through its stream as text and parsed into a separate tree, where the
 * DEVMODE snapshots are decoded, cleared of credentials and encoded again. The caller's document
 * is therefore not edited by the masking.
 */
#include "printticket/PrintTicketLog.h"

#include <array>
#include <string>
#include <vector>

#include "datamgr/PrivateStrings.h"
#include "platform/ComPtr.h"
#include "platform/FileApi.h"
#include "platform/Stream.h"
#include "platform/WinError.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNames.h"
#include "printticket/Base64.h"
#include "printticket/PTNamespaces.h"

namespace PTProvider {

namespace {

constexpr DWORD kMaxTempPathChars = 260;
constexpr ULONG kStreamChunk = 100;
constexpr WCHAR kSnapshotKeyword[] = u"PageDevmodeSnapshot";

// Taking the number also advances the stored counter, so call this once per dump. A counter that
// cannot be read gives nullopt, which is distinct from a counter of 0.
std::optional<DWORD> ReadCounter(IAUDFCtrl* store, const WCHAR* driverName)
{
    DWORD counter = 0;
    if (!ReadPrintTicketLogValue(store, driverName, kPrintTicketLogCounterValue, &counter))
        return std::nullopt;
    return counter;
}

// The temporary folder as a Windows path; empty when it cannot be had.
std::u16string TempFolder()
{
    std::array<WCHAR, kMaxTempPathChars + 1> buffer{};
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // GetTempPathW answers 0 on failure and the needed size when the buffer is too small, so a
    // length above 260 means that the buffer holds no usable path.
    if (length == 0 || length > kMaxTempPathChars)
        return std::u16string();
    return std::u16string(buffer.data(), length);
}

bool IsSnapshotInit(const zq::xml::XmlNode& element)
{
    if (element.baseName() != u"ParameterInit")
        return false;
    const std::u16string name = element.getAttribute(u"name").value_or(std::u16string());
    // The prefix is resolved to its namespace rather than compared as text, because a ticket may
    // bind any prefix to the private namespace.
    return zq::xml::LocalNameOf(name) == kSnapshotKeyword &&
           zq::xml::ResolvePrefix(element, zq::xml::PrefixOf(name)) == kPrivateNamespace;
}

// The snapshot of the record with its credentials cleared; empty for a text
// that is no snapshot at all.
std::u16string MaskedSnapshot(const std::u16string& text)
{
    std::vector<BYTE> record;
    // Text that does not decode is replaced by an empty string instead of being kept, as its
    // content cannot be masked.
    if (!Base64Decode(text, record, true))
        return std::u16string();
    ConvDev::MaskCredentialFields(record.data(), record.size());
    return Base64Encode(record.data(), record.size());
}

void ReplaceText(zq::xml::XmlDocument& tree, const zq::xml::XmlNode& element, const std::u16string& text)
{
    // All children go first, since the old text may be spread over several nodes and none of it
    // may remain beside the new one.
    while (zq::xml::XmlNode child = element.firstChild())
        element.removeChild(child);
    element.appendChild(tree.createTextNode(text));
}

// The document text with every DEVMODE snapshot replaced by the snapshot of
// the masked record.
std::string MaskSnapshots(const std::string& text)
{
    zq::xml::XmlDocument tree;
    if (!tree.loadBytes(text.data(), text.size()))
        return text;
    bool changed = false;
    for (const zq::xml::XmlNode& init : tree.getElementsByTagName(u"*")) {
        if (!IsSnapshotInit(init))
            continue;
        for (const zq::xml::XmlNode& value : init.getElementsByTagName(u"*")) {
            if (value.baseName() != u"Value")
                continue;
            const std::u16string original = value.text();
            const std::u16string masked = MaskedSnapshot(original);
            // An unchanged snapshot leaves the tree alone. If no snapshot changes, the original
            // text is dumped as it was read instead of being serialized again.
            if (masked != original) {
                ReplaceText(tree, value, masked);
                changed = true;
            }
        }
    }
    return changed ? tree.xmlUtf8() : text;
}

bool ReadDocumentText(IStream* stream, std::string& text)
{
    std::array<char, kStreamChunk> chunk{};
    // A document of 250 bytes may arrive as 100, 100 and 50 bytes; the next read then yields 0 and
    // ends the loop.
    for (;;) {
        ULONG read = 0;
        if (FAILED(stream->Read(chunk.data(), kStreamChunk, &read)) || read == 0)
            return true;
        text.append(chunk.data(), read);
    }
}

} // namespace

int ReadPrintTicketLogValue(IAUDFCtrl* store, const WCHAR* driverName, const WCHAR* valueName, DWORD* value)
{
    if (!store || !driverName || !valueName || !value)
        return 0;
    DWORD read = 0;
    if (!store->QueryDWORDValue(kAUDFPrinterRoot, driverName, nullptr, valueName, &read))
        return 0;
    *value = read;
    // Only the counter is advanced by reading; the log level stays as it is. A stored 7 is
    // returned as 7 and leaves 8 for the next dump.
    if (std::u16string_view(valueName) == kPrintTicketLogCounterValue)
        store->SetDWORDValue(kAUDFPrinterRoot, driverName, nullptr, valueName, read + 1);
    return 1;
}

HRESULT DumpPrintTicketLogXml(IAUDFCtrl* store, const WCHAR* driverName, const WCHAR* printerName,
                              IXMLDOMDocument2* document, const WCHAR* dumpName)
{
    // The check comes before ReadCounter, so a rejected call uses up no number.
    if (!store || !driverName || !printerName || !document || !dumpName)
        return E_INVALIDARG;
    return WriteStreamToTempFile(document, printerName, dumpName, ReadCounter(store, driverName));
}

HRESULT DumpPrintTicketLogStream(IAUDFCtrl* store, const WCHAR* driverName, const WCHAR* printerName, const BYTE* data,
                                 DWORD size, const WCHAR* dumpName)
{
    if (!store || !driverName || !printerName || !data || !dumpName)
        return E_INVALIDARG;
    return WriteBlockToTempFile(data, size, printerName, dumpName, ReadCounter(store, driverName));
}

HRESULT WriteStreamToTempFile(IXMLDOMDocument2* document, const WCHAR* printerName, const WCHAR* dumpName,
                              std::optional<DWORD> counter)
{
    if (!document || !printerName || !dumpName)
        return E_INVALIDARG;
    zq::ComPtr<IStream> stream;
    const HRESULT result = document->QueryInterface(IID_IStream, stream.putVoid());
    if (FAILED(result))
        return result;
    // Guards against a query that reports success but delivers no interface.
    if (!stream)
        return E_FAIL;
    const std::u16string folder = TempFolder();
    if (folder.empty())
        return E_FAIL;
    std::string text;
    ReadDocumentText(stream.get(), text);
    const std::string dumped = MaskSnapshots(text);
    // A dump that cannot be written is skipped: it never changes the result.
    ConvDev::WriteDumpFile(folder, counter, printerName, dumpName, reinterpret_cast<const BYTE*>(dumped.data()),
                           dumped.size());
    return S_OK;
}

HRESULT WriteBlockToTempFile(const BYTE* data, DWORD size, const WCHAR* printerName, const WCHAR* dumpName,
                             std::optional<DWORD> counter)
{
    if (!data || !printerName || !dumpName)
        return E_INVALIDARG;
    const std::u16string folder = TempFolder();
    if (folder.empty())
        return E_FAIL;
    ConvDev::WriteDevModeDumpFile(folder, counter, printerName, dumpName, data, size);
    return S_OK;
}

} // namespace PTProvider
