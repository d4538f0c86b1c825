/*
 * Releases a handler's document first, then its root and namespaces.
 */
#include "printticket/XmlHandlerBase.h"

namespace PTProvider {

CXmlHandlerBase::~CXmlHandlerBase()
{
    document_.reset();
    root_.reset();
    namespaces_.reset();
}

} // namespace PTProvider
