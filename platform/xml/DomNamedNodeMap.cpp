/*
 * Shows an element's attributes by name, by index or one after another. Lookups go to the tree's
 * map, and WrapTreeNode turns the result into a node object using the shared core.
 */
#include "platform/xml/DomNamedNodeMap.h"

#include "platform/WinError.h"
#include "platform/xml/DomDocument.h"

namespace zq::xml {

CDomNamedNodeMap::CDomNamedNodeMap(CDomDocument* owner, std::shared_ptr<DomCore> core, XmlNamedNodeMap attributes)
    : owner_(owner), core_(std::move(core)), attributes_(attributes)
{
    // The reference keeps the document alive as long as this map; the destructor returns it.
    if (owner_)
        owner_->AddRef();
}

CDomNamedNodeMap::~CDomNamedNodeMap()
{
    if (owner_)
        owner_->Release();
}

HRESULT STDMETHODCALLTYPE CDomNamedNodeMap::getNamedItem(BSTR name, IXMLDOMNode** node)
{
    // WrapTreeNode is not reached without a name, so the out pointer is cleared here.
    if (!name) {
        if (node)
            *node = nullptr;
        return E_INVALIDARG;
    }
    return WrapTreeNode(owner_, core_, attributes_.getNamedItem(BstrText(name)), IID_IXMLDOMNode,
                        reinterpret_cast<void**>(node));
}

HRESULT STDMETHODCALLTYPE CDomNamedNodeMap::get_item(long index, IXMLDOMNode** node)
{
    return WrapTreeNode(owner_, core_, attributes_.item(index), IID_IXMLDOMNode, reinterpret_cast<void**>(node));
}

HRESULT STDMETHODCALLTYPE CDomNamedNodeMap::get_length(long* length)
{
    if (!length)
        return E_INVALIDARG;
    *length = attributes_.length();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomNamedNodeMap::nextNode(IXMLDOMNode** node)
{
    // The position stops at the length: with two attributes, successive calls ask for 0, 1, 2, 2,
    // until reset starts again at 0.
    const long index = next_;
    if (next_ < attributes_.length())
        ++next_;
    return get_item(index, node);
}

HRESULT STDMETHODCALLTYPE CDomNamedNodeMap::reset()
{
    next_ = 0;
    return S_OK;
}

} // namespace zq::xml
