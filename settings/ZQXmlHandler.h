// A wrapper over one platform DOM document whose elements live in the
// configuration namespace: loads and queries delta and difference files and
// builds difference documents. Results: 0 success, 1 (S_FALSE) absence,
// E_INVALIDARG, E_FAIL or E_OUTOFMEMORY; users treat any non-zero as failure.
// The document is saved by its user through Document()->save().
#pragma once

#include <memory>
#include <string>

#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "platform/xml/XmlDocument.h"
#include "settings/ZQXmlNamespaceManager.h"

class CZQXmlHandler {
public:
    CZQXmlHandler() = default;
    virtual ~CZQXmlHandler() { Release(); }
    CZQXmlHandler(const CZQXmlHandler&) = delete;
    CZQXmlHandler& operator=(const CZQXmlHandler&) = delete;

    HRESULT Create(LPCWSTR target, LPCWSTR data);
    HRESULT InitNamespaces(LPCWSTR defaultUri);
    HRESULT CreateRootElement(LPCWSTR uri, LPCWSTR name, zq::xml::XmlNode* element);
    HRESULT Load(LPCWSTR path);
    HRESULT ReadNamespaces();
    HRESULT QualifyName(LPCWSTR name, LPCWSTR uri, std::u16string* qualified) const;
    HRESULT CreateElement(LPCWSTR uri, LPCWSTR name, zq::xml::XmlNode* element);
    HRESULT SetAttributeText(zq::xml::XmlNode element, LPCWSTR name, LPCWSTR uri, LPCWSTR text);
    HRESULT GetAttributeText(zq::xml::XmlNode node, LPCWSTR name, LPCWSTR uri, std::u16string* text) const;
    HRESULT SelectSingleNode(zq::xml::XmlNode context, LPCWSTR expression, zq::xml::XmlNode* node) const;
    HRESULT SelectNodes(zq::xml::XmlNode context, LPCWSTR expression, zq::xml::XmlNodeList* nodes) const;
    static HRESULT AppendChild(zq::xml::XmlNode parent, zq::xml::XmlNode child);
    void Release();

    zq::xml::XmlDocument* Document() const { return document_.get(); }
    zq::xml::XmlNode Root() const { return root_; }
    const CZQXmlNamespaceManager* Namespaces() const { return namespaces_.get(); }

private:
    HRESULT ResolveContext(zq::xml::XmlNode context, zq::xml::XmlNode* resolved) const;

    std::unique_ptr<zq::xml::XmlDocument> document_;
    zq::xml::XmlNode root_;
    std::unique_ptr<CZQXmlNamespaceManager> namespaces_;
};
