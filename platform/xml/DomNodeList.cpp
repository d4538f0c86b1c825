/*
 * Serves a fixed list of tree nodes by index or through a cursor, wrapping a node by WrapTreeNode
 * when it is asked for.
 */
#include "platform/xml/DomNodeList.h"

#include "platform/WinError.h"
#include "platform/xml/DomDocument.h"

namespace zq::xml {

CDomNodeList::CDomNodeList(CDomDocument* owner, std::shared_ptr<DomCore> core, XmlNodeList nodes)
    : owner_(owner), core_(std::move(core)), nodes_(std::move(nodes))
{
    if (owner_)
        owner_->AddRef();
}

CDomNodeList::~CDomNodeList()
{
    if (owner_)
        owner_->Release();
}

HRESULT STDMETHODCALLTYPE CDomNodeList::get_item(long index, IXMLDOMNode** node)
{
    return WrapTreeNode(owner_, core_, nodes_.item(index), IID_IXMLDOMNode, reinterpret_cast<void**>(node));
}

HRESULT STDMETHODCALLTYPE CDomNodeList::get_length(long* length)
{
    if (!length)
        return E_INVALIDARG;
    *length = nodes_.length();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomNodeList::nextNode(IXMLDOMNode** node)
{
    // The cursor stops at the length: in a list of 2, four calls ask for items 0, 1, 2 and 2, and
    // the last two answer null.
    const long index = next_;
    if (next_ < nodes_.length())
        ++next_;
    return get_item(index, node);
}

HRESULT STDMETHODCALLTYPE CDomNodeList::reset()
{
    next_ = 0;
    return S_OK;
}

} // namespace zq::xml
