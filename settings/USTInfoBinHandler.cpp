/*
 * Answers the style queries from the flat node table of a compiled image. IndexSections walks the
 * children of record 0 and notes in sections_ which record holds each section. A query then walks
 * the child block of its section and builds a node from each element of the wanted kind, so it
 * returns 0 until the sections are indexed.
 */
#include "settings/USTInfoBinHandler.h"

#include <memory>
#include <new>

#include "settings/CoreBaseInfo.h"

namespace UICore {

namespace {

namespace F = ModelImageFormat;

// Kept in the order of the Section enum, whose values index both this table and sections_.
constexpr SHORT kSectionIds[CUSTInfoBinHandler::SectionCount] = {510, 511, 512, 513};
constexpr SHORT kPropertySheet = 530, kDialog = 531, kMessage = 533;

} // namespace

CUSTInfoBinHandler::~CUSTInfoBinHandler() { sections_.fill(F::kNone); }

HRESULT CUSTInfoBinHandler::IndexSections()
{
    if (!IsLoaded())
        return S_FALSE;
    const auto& nodes = Tables().nodes;
    if (nodes.empty())
        return E_FAIL;
    // Cleared first, or a section absent from these tables would keep the index of an earlier run.
    sections_.fill(F::kNone);
    if (!HasChildBlock(nodes[0], nodes.size()))
        return S_FALSE;
    for (uint32_t i = 0; i < nodes[0].childCount; ++i) {
        const uint32_t index = nodes[0].firstChild + i;
        if (index >= nodes.size() || !IsElementRecord(nodes[index]))
            continue;
        for (int s = 0; s < SectionCount; ++s) {
            // A later match overwrites an earlier one: with firstChild 1 and id 512 at records 2
            // and 4, sections_[Dialogs] ends as 4.
            if (static_cast<SHORT>(nodes[index].id) == kSectionIds[s])
                sections_[s] = static_cast<WORD>(index);
        }
    }
    for (WORD section : sections_) {
        // An absent section is no error; a present one with a bad child block fails the whole
        // index.
        if (section != F::kNone && !HasChildBlock(nodes[section], nodes.size()))
            return S_FALSE;
    }
    return S_OK;
}

// The nodes come from the records of the section the index chose (the last
// of its kind), as the model's own queries build theirs.
int CUSTInfoBinHandler::GetSectionNodes(Section section, SHORT kind, NodeList* list)
{
    // A missing section gives 0, while one without matching children gives 1 and adds nothing.
    if (list == nullptr || !IsLoaded() || section < 0 || section >= SectionCount || sections_[section] == F::kNone ||
        Tables().nodes.empty() || Tables().attrs.empty())
        return 0;
    const auto& nodes = Tables().nodes;
    const SModelImageNode& found = nodes[sections_[section]];
    for (uint32_t i = 0; i < found.childCount; ++i) {
        const uint32_t index = found.firstChild + i;
        if (index >= nodes.size() || !IsElementRecord(nodes[index]) || static_cast<SHORT>(nodes[index].id) != kind)
            continue;
        std::unique_ptr<CCoreBaseInfo> node(new (std::nothrow) CCoreBaseInfo());
        // Nodes already pushed stay in the list, so after a 0 it may be partly filled.
        if (!node)
            return 0;
        BuildNode(node.get(), static_cast<WORD>(index));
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

int CUSTInfoBinHandler::GetDialogInfo(NodeList* list) { return GetSectionNodes(Dialogs, kDialog, list); }

int CUSTInfoBinHandler::GetMessageInfo(NodeList* list) { return GetSectionNodes(Messages, kMessage, list); }

} // namespace UICore
