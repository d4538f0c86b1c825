/*
 * Gives a processing instruction's target and data from its tree node's name and value.
 */
#include "platform/xml/DomProcessingInstruction.h"

#include "platform/WinError.h"

namespace zq::xml {

void* CDomProcessingInstruction::InterfaceFor(REFIID riid)
{
    // Only this class's own interface is tested here; CDomNode answers for the rest.
    if (riid == IID_IXMLDOMProcessingInstruction)
        return static_cast<IXMLDOMProcessingInstruction*>(this);
    return CDomNode::InterfaceFor(riid);
}

HRESULT STDMETHODCALLTYPE CDomProcessingInstruction::get_target(BSTR* target)
{
    return NewBstr(node_.nodeName(), target);
}

HRESULT STDMETHODCALLTYPE CDomProcessingInstruction::get_data(BSTR* data)
{
    // A node without a value reads as empty data, not as an error.
    return NewBstr(node_.nodeValue().value_or(std::u16string()), data);
}

HRESULT STDMETHODCALLTYPE CDomProcessingInstruction::put_data(BSTR data)
{
    return node_.setNodeValue(BstrText(data)) ? S_OK : E_FAIL;
}

} // namespace zq::xml
