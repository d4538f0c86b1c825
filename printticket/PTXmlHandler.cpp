// Binding a document and the bookkeeping of its namespace prefixes.
#include "printticket/PTXmlHandler.h"

#include <new>
#include <string>

#include "platform/BstrString.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/xml/MsXml.h"

namespace PTProvider {

namespace {

constexpr WCHAR kDeclarationTarget[] = u"xml";
constexpr WCHAR kDeclarationData[] = u"version=\"1.0\" encoding=\"UTF-8\"";
constexpr WCHAR kXmlnsPrefix[] = u"xmlns";

} // namespace

// The first table set stays for the handler's life and later calls are ignored. Only the pointer
// is kept, so the table has to outlive the handler.
void CPTXmlHandler::SetPresetNamespaces(const NamespaceEntry* table, DWORD length)
{
    if (presets_ || presetCount_)
        return;
    presets_ = table;
    presetCount_ = length;
}

HRESULT CPTXmlHandler::CreateDocument(IXMLDOMDocument2** document)
{
    if (!document)
        return E_INVALIDARG;
    *document = nullptr;
    // Owned locally until the detach at the end: an early return releases the unfinished document,
    // and the caller's pointer stays null. CoCreateInstance needs COM initialized on the calling
    // thread.
    zq::ComPtr<IXMLDOMDocument2> created;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                created.putVoid())) ||
        !created)
        return E_FAIL;
    // Loading is synchronous, so a later load has finished when it returns, and the parser neither
    // validates nor fetches external definitions.
    if (FAILED(created->put_async(VARIANT_FALSE)) || FAILED(created->put_validateOnParse(VARIANT_FALSE)) ||
        FAILED(created->put_resolveExternals(VARIANT_FALSE)))
        return E_FAIL;
    // Appended while the document is still empty, because an XML declaration has to stand before
    // the root element.
    zq::BstrString target(kDeclarationTarget);
    zq::BstrString data(kDeclarationData);
    zq::ComPtr<IXMLDOMProcessingInstruction> declaration;
    if (!target || !data || FAILED(created->createProcessingInstruction(target.get(), data.get(), declaration.put())) ||
        !declaration || FAILED(created->appendChild(declaration.get(), nullptr)))
        return E_FAIL;
    *document = created.detach();
    return S_OK;
}

HRESULT CPTXmlHandler::CreateCapabilitiesDocument(IXMLDOMDocument2** document)
{
    if (!document)
        return E_INVALIDARG;
    *document = nullptr;
    zq::ComPtr<IXMLDOMDocument2> created;
    zq::ComPtr<IXMLDOMElement> root;
    // The presets are known before the root exists, so that its name can be
    // qualified; the attach then declares them on it.
    if (FAILED(CreateDocument(created.put())) || FAILED(RegisterPresetNamespaces()) ||
        FAILED(CreateCapabilitiesRoot(created.get(), root.put())) || FAILED(Attach(created.get())) ||
        FAILED(SetAttribute(root_.get(), u"version", nullptr, u"1"))) {
        // The failure may come after Attach has bound the new document; unbinding keeps the
        // handler from holding on to a document the caller never receives.
        Unbind();
        return E_FAIL;
    }
    *document = created.detach();
    return S_OK;
}

void CPTXmlHandler::Unbind()
{
    document_.reset();
    root_.reset();
    namespaces_.reset();
    // -1 marks that no attribute count is known, which makes StillBound refuse the next document.
    boundAttributes_ = -1;
}

long CPTXmlHandler::RootAttributeCount() const
{
    zq::ComPtr<IXMLDOMNamedNodeMap> attributes;
    long count = 0;
    if (!root_ || FAILED(root_->get_attributes(attributes.put())) || !attributes ||
        FAILED(attributes->get_length(&count)))
        return -1;
    return count;
}

bool CPTXmlHandler::StillBound(IXMLDOMDocument2* document) const
{
    // Ruling out a negative stored count also means that the -1 RootAttributeCount returns on
    // failure can never pass as a match below.
    if (document != document_.get() || !namespaces_ || boundAttributes_ < 0)
        return false;
    zq::ComPtr<IXMLDOMElement> root;
    if (document->get_documentElement(root.put()) != S_OK || root.get() != root_.get())
        return false;
    // The handler declares every namespace it adds on the root itself, so
    // the manager follows the root; an attribute added or removed by anyone
    // else changes the count, and the declarations are read again.
    return RootAttributeCount() == boundAttributes_;
}

// Binds the handler to the document, by one of two paths. If the same document and root are still
// bound, the prefixes already known are kept and only the presets are gone through again.
// Otherwise the old binding is dropped and the prefixes are read from the root's attributes before
// the presets are declared, so that the ticket's own choices are known first.
HRESULT CPTXmlHandler::Attach(IXMLDOMDocument2* document)
{
    if (!document)
        return E_INVALIDARG;
    if (StillBound(document)) {
        const HRESULT declared = DeclarePresetNamespaces();
        // Counted after the declaring, which may itself add attributes to the root; an older count
        // would make the next StillBound fail.
        boundAttributes_ = SUCCEEDED(declared) ? RootAttributeCount() : -1;
        return declared;
    }
    Unbind();
    document_ = zq::ComPtr<IXMLDOMDocument2>::Share(document);
    if (document_->get_documentElement(root_.put()) != S_OK || !root_) {
        Unbind();
        return E_FAIL;
    }
    const HRESULT read = ReadNamespaceDeclarations();
    // S_FALSE, a root without attributes, is no failure: namespaces_ is then still null and
    // DeclarePresetNamespaces creates it.
    if (FAILED(read)) {
        Unbind();
        return read;
    }
    const HRESULT declared = DeclarePresetNamespaces();
    // On failure the count stays at the -1 set by Unbind, so the next Attach reads everything
    // anew.
    if (SUCCEEDED(declared))
        boundAttributes_ = RootAttributeCount();
    return declared;
}

HRESULT CPTXmlHandler::ReadNamespaceDeclarations()
{
    if (!root_)
        return E_FAIL;
    zq::ComPtr<IXMLDOMNamedNodeMap> attributes;
    HRESULT result = root_->get_attributes(attributes.put());
    if (FAILED(result))
        return result;
    long count = 0;
    if (!attributes || FAILED(attributes->get_length(&count)) || count == 0)
        return S_FALSE;
    try {
        namespaces_ = std::make_unique<CXmlNamespaceManager>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (long i = 0; i < count; ++i) {
        zq::ComPtr<IXMLDOMNode> attribute;
        result = attributes->get_item(i, attribute.put());
        if (FAILED(result))
            return result;
        zq::BstrString prefix;
        // A null item leaves the prefix empty and is skipped by the test below.
        result = attribute ? attribute->get_prefix(prefix.put()) : S_FALSE;
        if (FAILED(result))
            return result;
        // A default namespace (xmlns without prefix) is not recorded: names
        // are always looked up with a prefix.
        if (prefix.str() != kXmlnsPrefix)
            continue;
        zq::BstrString baseName;
        zq::BstrString value;
        if (FAILED(result = attribute->get_baseName(baseName.put())) ||
            FAILED(result = attribute->get_text(value.put())))
            return result;
        // For xmlns:psk="uri" the prefix is xmlns, the base name psk and the text the URI, so psk
        // is recorded for that URI. The 1 marks it as present on the root, which DeclareNamespace
        // checks before adding anything.
        result = namespaces_->AddNamespace(baseName.str().c_str(), value.str().c_str(), 1);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

bool CPTXmlHandler::EnsureNamespaces()
{
    try {
        if (!namespaces_)
            namespaces_ = std::make_unique<CXmlNamespaceManager>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

HRESULT CPTXmlHandler::RegisterPresetNamespaces()
{
    if (!presets_)
        return E_FAIL;
    if (!EnsureNamespaces())
        return E_OUTOFMEMORY;
    for (DWORD i = 0; i < presetCount_; ++i) {
        // Mark 0 means known but not declared: names can be qualified with the prefix, while
        // DeclareNamespace still sees that the root lacks the attribute.
        const HRESULT result = namespaces_->AddNamespace(presets_[i].prefix, presets_[i].uri, 0);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

HRESULT CPTXmlHandler::DeclarePresetNamespaces()
{
    if (!root_ || !presets_)
        return E_FAIL;
    if (!EnsureNamespaces())
        return E_OUTOFMEMORY;
    for (DWORD i = 0; i < presetCount_; ++i) {
        if (FAILED(DeclareNamespace(presets_[i].prefix, presets_[i].uri)))
            break;
    }
    return S_OK;
}

// Tries the prefix itself, then numbers it from 1 until nothing is bound to it: with psk and psk1
// taken the result is psk2. It uses namespaces_ unchecked, so the caller has to make sure it
// exists.
std::u16string CPTXmlHandler::FreePrefix(const WCHAR* prefix) const
{
    std::u16string candidate = prefix;
    std::u16string bound;
    for (int n = 1; namespaces_->FindUri(candidate.c_str(), bound) == S_OK; ++n)
        candidate = std::u16string(prefix) + zq::Utf8ToWide(std::to_string(n));
    return candidate;
}

HRESULT CPTXmlHandler::DeclareNamespace(const WCHAR* prefix, const WCHAR* uri)
{
    if (!prefix || !uri)
        return E_INVALIDARG;
    if (!namespaces_ || !document_ || !root_)
        return E_FAIL;
    std::u16string known;
    DWORD mark = 0;
    // A namespace the root already declares is left alone, whatever its prefix; one known only
    // with mark 0 goes on to be declared.
    if (namespaces_->FindPrefix(uri, known, &mark) == S_OK && mark == 1)
        return S_OK;
    // A ticket that binds the preset prefix to a namespace of its own keeps
    // that binding; the preset namespace gets a prefix that is still free.
    std::u16string bound;
    // A prefix already bound to this same URI, as after RegisterPresetNamespaces, is kept. If the
    // ticket binds psk to another URI, psk1 is chosen.
    const std::u16string chosen = namespaces_->FindUri(prefix, bound) == S_OK && bound != uri ? FreePrefix(prefix)
                                                                                              : std::u16string(prefix);
    // Entered with mark 0 and raised by MarkDeclared only once the attribute is on the root, so a
    // failure in between does not make the namespace count as declared.
    HRESULT result = namespaces_->AddNamespace(chosen.c_str(), uri, 0);
    if (FAILED(result))
        return result;
    zq::ComPtr<IXMLDOMAttribute> declaration;
    result = NewAttributeNode(std::u16string(kXmlnsPrefix) + u":" + chosen, nullptr, uri, declaration.put());
    if (FAILED(result))
        return result;
    result = root_->setAttributeNode(declaration.get(), nullptr);
    // A success code other than S_OK also counts as a failure, and is changed to E_FAIL so that
    // callers testing with FAILED notice it.
    if (result != S_OK)
        return FAILED(result) ? result : E_FAIL;
    return namespaces_->MarkDeclared(chosen.c_str(), uri) == S_OK ? S_OK : E_FAIL;
}

HRESULT CPTXmlHandler::PrefixOf(const WCHAR* uri, std::u16string& prefix) const
{
    // Any answer but S_OK becomes E_FAIL, so a caller never builds a name from a prefix that was
    // not found.
    if (!namespaces_ || namespaces_->FindPrefix(uri, prefix) != S_OK)
        return E_FAIL;
    return S_OK;
}

HRESULT CPTXmlHandler::MakeQualifiedName(const WCHAR* localName, const WCHAR* uri, std::u16string& text) const
{
    if (!localName || !uri)
        return E_INVALIDARG;
    std::u16string prefix;
    if (FAILED(PrefixOf(uri, prefix)))
        return E_FAIL;
    // With the URI bound to psk, the local name PageMediaSize gives psk:PageMediaSize. The text is
    // written only here, so it is unchanged on failure.
    text = prefix + u":" + localName;
    return S_OK;
}

HRESULT CPTXmlHandler::SplitQualifiedName(const WCHAR* text, std::u16string& prefix, std::u16string& localName)
{
    if (!text)
        return E_INVALIDARG;
    // Works on a copy, so the outputs can be overwritten even if the text points into one of them.
    const std::u16string whole(text);
    const std::size_t colon = whole.find(u':');
    if (colon == std::u16string::npos) {
        prefix.clear();
        localName = whole;
        return S_OK;
    }
    // Splits at the first colon: psk:ISOA4 gives psk and ISOA4, and a:b:c gives a and b:c. Neither
    // part is checked for being empty, so :x gives an empty prefix, just as a name without a colon
    // does.
    prefix = whole.substr(0, colon);
    localName = whole.substr(colon + 1);
    return S_OK;
}

} // namespace PTProvider
