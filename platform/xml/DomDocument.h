// The DOM document of the platform as a COM object (the class of
// CLSID_DOMDocument60). Its node objects hold a reference to it, so it lives
// as long as any of them.
#pragma once

#include <map>
#include <string>

#include "platform/Stream.h"
#include "platform/xml/DomNode.h"

namespace zq::xml {

class CDomDocument final : public CDomNode<IXMLDOMDocument2> {
public:
    CDomDocument();

    // IStream (and ISequentialStream) give a new stream of StreamText.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) override;
    HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* element) override;
    HRESULT STDMETHODCALLTYPE createElement(BSTR name, IXMLDOMElement** element) override;
    HRESULT STDMETHODCALLTYPE createTextNode(BSTR text, IXMLDOMText** node) override;
    HRESULT STDMETHODCALLTYPE createComment(BSTR text, IXMLDOMComment** node) override;
    HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data,
                                                          IXMLDOMProcessingInstruction** node) override;
    HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) override;
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes) override;
    HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* loaded) override;
    HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) override;
    HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) override;
    HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) override;
    HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* loaded) override;
    HRESULT STDMETHODCALLTYPE save(VARIANT destination) override;
    HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* validate) override;
    HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL validate) override;
    HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* resolve) override;
    HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL resolve) override;
    HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override;

    // The document's text as its stream yields it: UTF-8, opening with an XML
    // declaration (one is put in front when the document has none).
    std::string StreamText();

protected:
    void* InterfaceFor(REFIID riid) override;
    CDomDocument* OwnerForChildren() override { return this; }

private:
    // A new tree for a load; the old one stays with the node objects made from it.
    XmlDocument& FreshTree();
    HRESULT LoadResult(bool loaded, VARIANT_BOOL* result);
    HRESULT Created(const XmlNode& node, REFIID riid, void** out);
    HRESULT NewStream(void** object);

    VARIANT_BOOL async_ = VARIANT_TRUE;
    VARIANT_BOOL validateOnParse_ = VARIANT_TRUE;
    std::map<std::u16string, std::u16string> properties_;
};

} // namespace zq::xml
