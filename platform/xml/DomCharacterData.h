// Text, CDATA and comment nodes of the platform DOM as COM objects: the
// character data of the node, through IXMLDOMText or IXMLDOMComment.
#pragma once

#include "platform/xml/DomNode.h"

namespace zq::xml {

// Serves text and comment nodes with one body; the interface id is the only part that differs.
// Reads and writes go straight to the tree node, so no text is cached here.
template <class Interface>
class CDomCharacterData final : public CDomNode<Interface> {
public:
    using CDomNode<Interface>::CDomNode;

    HRESULT STDMETHODCALLTYPE get_data(BSTR* data) override
    {
        // A node without a value answers as empty text instead of failing.
        return NewBstr(this->node_.nodeValue().value_or(std::u16string()), data);
    }
    HRESULT STDMETHODCALLTYPE put_data(BSTR data) override
    {
        return this->node_.setNodeValue(BstrText(data)) ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_length(long* length) override
    {
        // The length counts UTF-16 units, so a character outside the basic plane counts as 2.
        if (!length)
            return E_INVALIDARG;
        *length = static_cast<long>(this->node_.nodeValue().value_or(std::u16string()).size());
        return S_OK;
    }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        // The base knows only IUnknown and IXMLDOMNode, so these ids must be matched first.
        if (riid == IID_IXMLDOMCharacterData || riid == InterfaceId())
            return static_cast<Interface*>(this);
        return CDomNode<Interface>::InterfaceFor(riid);
    }

private:
    // Specialised below; another Interface needs its own specialisation to link.
    static const IID& InterfaceId();
};

template <>
inline const IID& CDomCharacterData<IXMLDOMText>::InterfaceId()
{
    return IID_IXMLDOMText;
}

template <>
inline const IID& CDomCharacterData<IXMLDOMComment>::InterfaceId()
{
    return IID_IXMLDOMComment;
}

using CDomText = CDomCharacterData<IXMLDOMText>;
using CDomComment = CDomCharacterData<IXMLDOMComment>;

} // namespace zq::xml
