// The compiled style template: hands out only the section children of the
// section's node kind.
#pragma once

#include <array>
#include <memory>

#include "settings/IUSTInfoHandler.h"
#include "settings/ModelInfoBinHandler.h"

namespace UICore {

class CUSTInfoBinHandler : public CModelInfoBinHandler, public IUSTInfoHandler {
public:
    enum Section { DocumentSheets = 0, DeviceSheets, Dialogs, Messages, SectionCount };

    ~CUSTInfoBinHandler() override;

    // 0 when the four sections that are present are usable.
    HRESULT IndexSections() override;
    int GetSectionNodes(Section section, SHORT kind, NodeList* list);

    int GetDocumentSheetsInfo(NodeList* list) override;
    int GetDeviceSheetsInfo(NodeList* list) override;
    int GetDialogInfo(NodeList* list) override;
    int GetMessageInfo(NodeList* list) override;

    WORD SectionIndex(Section section) const { return sections_[section]; }

private:
    std::array<WORD, SectionCount> sections_{ModelImageFormat::kNone, ModelImageFormat::kNone, ModelImageFormat::kNone,
                                             ModelImageFormat::kNone};
};

} // namespace UICore
