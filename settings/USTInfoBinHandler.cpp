#include "settings/USTInfoBinHandler.h"

#include <memory>

#include "settings/ConfigVocabulary.h"
#include "settings/CoreBaseInfo.h"
#include "settings/ModelInfoXmlHandler.h"

using zq::xml::XmlNode;

namespace UICore {

namespace {

namespace F = ModelImageFormat;

constexpr SHORT kSectionIds[CUSTInfoBinHandler::SectionCount] = {510, 511, 512, 513};
constexpr SHORT kPropertySheet = 530, kDialog = 531, kMessage = 533;

std::optional<SHORT> ElementIdOf(const XmlNode& element)
{
    const std::u16string name = element.baseName();
    SHORT id = -1;
    WORD contentType = 0;
    if (!ElementIdFromName(name.c_str(), name.size(), &id, &contentType))
        return std::nullopt;
    return id;
}

} // namespace

CUSTInfoBinHandler::~CUSTInfoBinHandler()
{
    sections_.fill(F::kNone);
}

HRESULT CUSTInfoBinHandler::IndexSections()
{
    view_.reset();
    if (!IsLoaded())
        return S_FALSE;
    const auto& nodes = Tables().nodes;
    if (nodes.empty())
        return E_FAIL;
    sections_.fill(F::kNone);
    if (!HasChildBlock(nodes[0], nodes.size()))
        return S_FALSE;
    for (uint32_t i = 0; i < nodes[0].childCount; ++i) {
        const uint32_t index = nodes[0].firstChild + i;
        if (index >= nodes.size() || !IsElementRecord(nodes[index]))
            continue;
        for (int s = 0; s < SectionCount; ++s) {
            if (static_cast<SHORT>(nodes[index].id) == kSectionIds[s])
                sections_[s] = static_cast<WORD>(index);
        }
    }
    for (WORD section : sections_) {
        if (section != F::kNone && !HasChildBlock(nodes[section], nodes.size()))
            return S_FALSE;
    }
    return S_OK;
}

CModelInfoXmlHandler* CUSTInfoBinHandler::DocumentView()
{
    if (!view_) {
        auto view = std::make_unique<CModelInfoXmlHandler>();
        if (ConvertToXml(view.get()) != S_OK || !view->Root())
            return nullptr;
        view_ = std::move(view);
    }
    return view_.get();
}

// The nodes are built from a document view of the image, made once per load:
// the four section queries share it.
int CUSTInfoBinHandler::GetSectionNodes(Section section, SHORT kind, NodeList* list)
{
    if (list == nullptr || !IsLoaded() || section < 0 || section >= SectionCount || sections_[section] == F::kNone ||
        Tables().nodes.empty() || Tables().attrs.empty())
        return 0;
    CModelInfoXmlHandler* view = DocumentView();
    if (view == nullptr)
        return 0;
    XmlNode found;
    for (XmlNode child = view->Root().firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && ElementIdOf(child) == kSectionIds[section]) {
            found = child;
            break;
        }
    }
    if (!found)
        return 0;
    for (XmlNode child = found.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement() || ElementIdOf(child) != kind)
            continue;
        auto node = std::make_unique<CCoreBaseInfo>();
        view->NodeFromDom(node.get(), child);
        list->push_back(std::move(node));
    }
    return 1;
}

int CUSTInfoBinHandler::GetDocumentSheetsInfo(NodeList* list)
{
    return GetSectionNodes(DocumentSheets, kPropertySheet, list);
}

int CUSTInfoBinHandler::GetDeviceSheetsInfo(NodeList* list)
{
    return GetSectionNodes(DeviceSheets, kPropertySheet, list);
}

int CUSTInfoBinHandler::GetDialogInfo(NodeList* list)
{
    return GetSectionNodes(Dialogs, kDialog, list);
}

int CUSTInfoBinHandler::GetMessageInfo(NodeList* list)
{
    return GetSectionNodes(Messages, kMessage, list);
}

} // namespace UICore
