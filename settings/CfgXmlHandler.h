// One configuration XML document (model information, CfgX, style template)
// with the few document operations the settings engine needs. Results: 0
// success, 1 nothing there, E_INVALIDARG, E_FAIL, E_OUTOFMEMORY.
#pragma once

#include <memory>
#include <string>

#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "platform/xml/XmlDocument.h"
#include "settings/CfgXmlNamespaceList.h"

namespace UICore {

// The header values of a configuration document's root.
struct CfgXmlHeader {
    SHORT rootId = -1;
    DWORD version = 0;
    DWORD customVersion = 0;
    WORD printerCategory = 0;
};

class CCfgXmlHandler {
public:
    CCfgXmlHandler() = default;
    virtual ~CCfgXmlHandler();
    CCfgXmlHandler(const CCfgXmlHandler&) = delete;
    CCfgXmlHandler& operator=(const CCfgXmlHandler&) = delete;

    // A new document holding only the XML declaration.
    HRESULT CreateDocument(std::unique_ptr<zq::xml::XmlDocument>* document) const;
    // Takes the document as the handler's own (root not yet read).
    void SetDocument(std::unique_ptr<zq::xml::XmlDocument> document);
    HRESULT Load(LPCWSTR path);
    HRESULT SaveFile(LPCWSTR path) const;

    HRESULT QualifiedName(LPCWSTR localName, LPCWSTR uri, std::u16string* name) const;
    // document null: the handler's own.
    HRESULT CreateNode(zq::xml::XmlDocument* document, LPCWSTR uri, LPCWSTR localName, zq::xml::XmlNode* node) const;
    HRESULT CreateRootNode(zq::xml::XmlDocument* document, LPCWSTR uri, LPCWSTR localName, zq::xml::XmlNode* node);
    HRESULT SetAttributeText(zq::xml::XmlNode element, LPCWSTR name, LPCWSTR text) const;
    HRESULT SetNodeText(zq::xml::XmlNode element, LPCWSTR text) const;
    HRESULT GetNodeText(zq::xml::XmlNode element, std::u16string* text) const;
    HRESULT FindSection(LPCWSTR name, zq::xml::XmlNode* section);
    // Each out pointer may be null (that field is not read).
    HRESULT ReadHeader(SHORT* rootId, DWORD* version, DWORD* customVersion, WORD* printerCategory);

    zq::xml::XmlDocument* Document() const { return document_.get(); }
    zq::xml::XmlNode Root();
    CCfgXmlNamespaceList* NamespaceList() const { return namespaces_.get(); }
    // Makes an empty namespace list when there is none.
    CCfgXmlNamespaceList* EnsureNamespaceList();
    void ReleaseDocument();

private:
    HRESULT ReadNamespaces();

    std::unique_ptr<zq::xml::XmlDocument> document_;
    zq::xml::XmlNode root_;
    std::unique_ptr<CCfgXmlNamespaceList> namespaces_;
};

// Reads a root attribute as a number: the magnitude of ParseSignedIntegerW.
bool ParseConfigNumber(const std::u16string& text, DWORD* value);

} // namespace UICore
