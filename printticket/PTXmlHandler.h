// The thin layer every keyword uses on top of the DOM: binding one ticket or
// capabilities document at a time, the prefixes of its namespaces, and the
// builders and finders of the Print Schema framework elements (Feature,
// Option, Property, ScoredProperty, ParameterDef, ParameterInit,
// ParameterRef, Value).
//
// Names are always qualified through the namespace manager: an element or a
// QName text in namespace U is written with the prefix the manager holds for
// U, the ticket's own prefix where its root declares U. Results: 0 success,
// 1 (S_FALSE) where something looked for is not there, negative failures.
// Nothing here throws.
#pragma once

#include <string>

#include "printticket/KeywordName.h"
#include "printticket/PTNamespaces.h"
#include "printticket/XmlHandlerBase.h"

namespace PTProvider {

// How AddNamedElement places the new element.
inline constexpr int kLeaveDetached = 1;
inline constexpr int kAppendToParent = 2;

class CPTXmlHandler : public CXmlHandlerBase {
public:
    // The preset table is not owned; it is taken only while none is set.
    void SetPresetNamespaces(const NamespaceEntry* table, DWORD length);

    // Binding and namespaces.
    // A new MSXML 6.0 document with the declaration version 1.0, UTF-8 as its
    // first child; E_FAIL for any failing step.
    static HRESULT CreateDocument(IXMLDOMDocument2** document);
    // A new PrintCapabilities document bound to the handler: the declaration,
    // then psf:PrintCapabilities declaring the preset namespaces in table
    // order, then version "1". E_FAIL (nothing handed out) on any failure.
    HRESULT CreateCapabilitiesDocument(IXMLDOMDocument2** document);
    // Binds the document and reads its root's namespace declarations. The
    // keywords of one call bind the same document one after another: while
    // its root is the one bound and holds as many attributes as after the
    // last bind, the declarations read then still hold and are not read again.
    HRESULT Attach(IXMLDOMDocument2* document);
    HRESULT ReadNamespaceDeclarations();
    HRESULT RegisterPresetNamespaces();
    HRESULT DeclarePresetNamespaces();
    HRESULT DeclareNamespace(const WCHAR* prefix, const WCHAR* uri);
    HRESULT MakeQualifiedName(const WCHAR* localName, const WCHAR* uri, std::u16string& text) const;
    static HRESULT SplitQualifiedName(const WCHAR* text, std::u16string& prefix, std::u16string& localName);

    // Creating nodes in the bound document.
    HRESULT CreateFrameworkElement(const WCHAR* localName, IXMLDOMElement** element);
    HRESULT AddNamedElement(const WCHAR* elementName, const WCHAR* name, const WCHAR* nameUri, IXMLDOMElement** element,
                            IXMLDOMNode* parent, int appendMode);
    HRESULT AddFeature(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri, IXMLDOMElement** element,
                       int appendMode);
    HRESULT AddProperty(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri, IXMLDOMElement** element);
    HRESULT AddOption(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri, IXMLDOMElement** element);
    HRESULT AddScoredProperty(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri, IXMLDOMElement** element);
    HRESULT AddParameterRef(IXMLDOMNode* parent, const WCHAR* name);
    HRESULT AddValue(IXMLDOMNode* parent, const WCHAR* type, IXMLDOMElement** element);
    HRESULT AppendQNameText(IXMLDOMNode* element, const WCHAR* text, const WCHAR* uri);
    HRESULT AddTypedValue(IXMLDOMNode* parent, const WCHAR* text, const WCHAR* textUri, const WCHAR* type);
    HRESULT AddIntegerValue(IXMLDOMNode* parent, LONG number);
    HRESULT AddBooleanValue(IXMLDOMNode* parent, BOOL flag);
    HRESULT AddDisplayName(IXMLDOMNode* parent, const WCHAR* text);
    HRESULT AddDisplayUIHide(IXMLDOMNode* parent);
    HRESULT SetConstrained(IXMLDOMElement* option, const WCHAR* localName, const WCHAR* uri);
    HRESULT SetAttribute(IXMLDOMElement* element, const WCHAR* name, const WCHAR* uri, const WCHAR* value);
    HRESULT CreateCapabilitiesRoot(IXMLDOMDocument2* document, IXMLDOMElement** root);
    HRESULT RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child);
    HRESULT ReplaceChild(IXMLDOMNode* parent, IXMLDOMNode* newChild, IXMLDOMNode* oldChild);

    // Reading and finding.
    HRESULT GetAttribute(IXMLDOMNode* node, const WCHAR* name, const WCHAR* uri, std::u16string& text) const;
    HRESULT AttributeEquals(IXMLDOMNode* node, const WCHAR* name, const WCHAR* uri, const WCHAR* expected,
                            const WCHAR* expectedUri) const;
    static HRESULT GetNodeText(IXMLDOMNode* node, std::u16string& text);
    HRESULT GetElementsByName(IXMLDOMElement* element, const WCHAR* localName, IXMLDOMNodeList** list) const;
    HRESULT FindNamedElement(IXMLDOMElement* parent, const WCHAR* elementName, const WCHAR* name, const WCHAR* nameUri,
                             IXMLDOMElement** element) const;
    HRESULT FindParameterInit(const WCHAR* name, const WCHAR* uri, IXMLDOMElement** element) const;
    HRESULT FindOption(IXMLDOMElement* parent, const WCHAR* name, const WCHAR* uri, IXMLDOMElement** element) const;
    HRESULT FindScoredProperty(IXMLDOMElement* parent, const WCHAR* name, IXMLDOMElement** element) const;
    HRESULT GetSelectedOption(IXMLDOMElement* feature, std::u16string& name, std::u16string& uri) const;
    HRESULT GetValueText(IXMLDOMElement* element, std::u16string& text, const WCHAR* type) const;
    HRESULT GetIntegerValue(IXMLDOMElement* element, LONG* number) const;
    HRESULT CollectChildNames(IXMLDOMElement* element, const WCHAR* baseName, KeywordList& list) const;
    HRESULT GetChildName(IXMLDOMNode* node, const WCHAR* baseName, KeywordList& list) const;

private:
    // The manager's prefix of a namespace (E_FAIL without one).
    HRESULT PrefixOf(const WCHAR* uri, std::u16string& prefix) const;
    // A free prefix for a preset whose own prefix the root binds to another
    // namespace.
    std::u16string FreePrefix(const WCHAR* prefix) const;
    HRESULT CreateFrameworkElementIn(IXMLDOMDocument2* document, const WCHAR* localName,
                                     IXMLDOMElement** element) const;
    HRESULT NewAttributeNode(const std::u16string& name, const WCHAR* uri, const WCHAR* value,
                             IXMLDOMAttribute** attribute);
    void Unbind();
    // The number of attributes of the bound root; -1 when it cannot be read.
    long RootAttributeCount() const;
    // True when `document` is the bound one, with the same root, whose
    // declarations the manager holds as they were read.
    bool StillBound(IXMLDOMDocument2* document) const;
    // Makes the namespace manager when there is none; false when memory runs out.
    bool EnsureNamespaces();

    const NamespaceEntry* presets_ = nullptr;
    DWORD presetCount_ = 0;
    // The root's attribute count when the bind ended; -1 while nothing is bound.
    long boundAttributes_ = -1;
};

} // namespace PTProvider
