/*
 * Gives access to an element's attributes by name, as plain text or as node objects, and leaves
 * tag searches to the shared base. Text calls go directly to node_. Calls that touch attribute
 * objects must also keep live COM objects bound to a valid tree node, which they do with MoveTo.
 */
#include "platform/xml/DomElement.h"

#include "platform/WinError.h"

namespace zq::xml {

void* CDomElement::InterfaceFor(REFIID riid)
{
    if (riid == IID_IXMLDOMElement)
        return static_cast<IXMLDOMElement*>(this);
    return CDomNode::InterfaceFor(riid);
}

HRESULT STDMETHODCALLTYPE CDomElement::get_tagName(BSTR* name) { return NewBstr(node_.nodeName(), name); }

HRESULT STDMETHODCALLTYPE CDomElement::getAttribute(BSTR name, VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    VariantInit(value);
    if (!name)
        return E_INVALIDARG;
    const std::optional<std::u16string> text = node_.getAttribute(BstrText(name));
    // A missing attribute is no error: it gives VT_NULL and S_FALSE, while one that is present but
    // empty gives VT_BSTR and S_OK.
    if (!text) {
        value->vt = VT_NULL;
        return S_FALSE;
    }
    const HRESULT result = NewBstr(*text, &value->bstrVal);
    if (SUCCEEDED(result))
        value->vt = VT_BSTR;
    return result;
}

HRESULT STDMETHODCALLTYPE CDomElement::setAttribute(BSTR name, VARIANT value)
{
    std::u16string text;
    if (!name || !VariantText(value, text))
        return E_INVALIDARG;
    return node_.setAttribute(BstrText(name), text) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CDomElement::removeAttribute(BSTR name)
{
    if (!name)
        return E_INVALIDARG;
    const XmlNode attribute = node_.attributes().getNamedItem(BstrText(name));
    if (!attribute)
        return S_FALSE;
    // The tree frees a removed attribute: an object that stands for it takes
    // a detached copy, so that it stays usable as a removed node does.
    auto alive = core_->objects.find(DomKey(attribute));
    // The copy is needed only when an object is alive for this attribute. It must be made before
    // the removal below, since name and value are read from the structure that the removal frees.
    if (alive != core_->objects.end()) {
        XmlNode copy = core_->tree.createAttribute(attribute.nodeName());
        copy.setNodeValue(attribute.nodeValue().value_or(std::u16string()));
        alive->second->MoveTo(copy);
    }
    return node_.removeAttribute(BstrText(name)) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CDomElement::getAttributeNode(BSTR name, IXMLDOMAttribute** attribute)
{
    if (!attribute)
        return E_INVALIDARG;
    *attribute = nullptr;
    if (!name)
        return E_INVALIDARG;
    return Wrap(node_.attributes().getNamedItem(BstrText(name)), IID_IXMLDOMAttribute,
                reinterpret_cast<void**>(attribute));
}

HRESULT STDMETHODCALLTYPE CDomElement::setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced)
{
    if (replaced)
        *replaced = nullptr;
    void* found = nullptr;
    // This private id leads to the CDomNodeBase behind the interface, so an attribute object from
    // another DOM implementation is refused.
    if (!attribute || FAILED(attribute->QueryInterface(IID_ZqDomNodeObject, &found)) || !found)
        return E_INVALIDARG;
    auto* object = static_cast<CDomNodeBase*>(found);
    const XmlNode placed = node_.setAttributeNode(object->Node());
    // The caller's object now stands for the attribute on this element, as
    // long as both belong to one tree.
    if (placed && object->Core() == core_)
        object->MoveTo(placed);
    // Balances the QueryInterface above, whether or not the attribute was placed, and comes after
    // the last use of object.
    object->ReleaseObject();
    return placed ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CDomElement::getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes)
{
    return DoElementsByTagName(name, nodes);
}

} // namespace zq::xml
