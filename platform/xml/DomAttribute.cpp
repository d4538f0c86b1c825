/*
 * Answers the name and value of an attribute from its tree node; value goes through the same base
 * helpers as nodeValue, so the two views cannot disagree.
 */
#include "platform/xml/DomAttribute.h"

#include "platform/WinError.h"

namespace zq::xml {

void* CDomAttribute::InterfaceFor(REFIID riid)
{
    if (riid == IID_IXMLDOMAttribute)
        return static_cast<IXMLDOMAttribute*>(this);
    return CDomNode::InterfaceFor(riid);
}

HRESULT STDMETHODCALLTYPE CDomAttribute::get_name(BSTR* name) { return NewBstr(node_.nodeName(), name); }

HRESULT STDMETHODCALLTYPE CDomAttribute::get_value(VARIANT* value) { return DoNodeValue(value); }

HRESULT STDMETHODCALLTYPE CDomAttribute::put_value(VARIANT value) { return DoPutNodeValue(value); }

} // namespace zq::xml
