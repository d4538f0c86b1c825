/*
 * Answers the style queries straight from the parsed XML, turning the child elements of the named
 * section into nodes in document order. Nothing is indexed beforehand: each query finds its
 * section again, and the node kind is not checked.
 */
#include "settings/USTInfoXmlHandler.h"

#include <memory>

#include "settings/CoreBaseInfo.h"

using zq::xml::XmlNode;

namespace UICore {

int CUSTInfoXmlHandler::GetSectionNodes(LPCWSTR section, NodeList* list)
{
    if (section == nullptr || list == nullptr || !Document())
        return 0;
    XmlNode found;
    // An absent section gives 0; one without child elements gives 1 and leaves the list as it was.
    if (FindSection(section, &found) != S_OK || !found)
        return 0;
    for (XmlNode child = found.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        auto node = std::make_unique<CCoreBaseInfo>();
        NodeFromDom(node.get(), child);
        list->push_back(std::move(node));
    }
    return 1;
}

int CUSTInfoXmlHandler::GetDocumentSheetsInfo(NodeList* list) { return GetSectionNodes(u"DO", list); }

int CUSTInfoXmlHandler::GetDeviceSheetsInfo(NodeList* list) { return GetSectionNodes(u"DE", list); }

int CUSTInfoXmlHandler::GetDialogInfo(NodeList* list) { return GetSectionNodes(u"DI", list); }

int CUSTInfoXmlHandler::GetMessageInfo(NodeList* list) { return GetSectionNodes(u"MI", list); }

} // namespace UICore
