// The style-template XML: every child of a section but comments is handed out.
#pragma once

#include "settings/IUSTInfoHandler.h"
#include "settings/ModelInfoXmlHandler.h"

namespace UICore {

class CUSTInfoXmlHandler : public CModelInfoXmlHandler, public IUSTInfoHandler {
public:
    int GetSectionNodes(LPCWSTR section, NodeList* list);

    int GetDocumentSheetsInfo(NodeList* list) override;
    int GetDeviceSheetsInfo(NodeList* list) override;
    int GetDialogInfo(NodeList* list) override;
    int GetMessageInfo(NodeList* list) override;
};

} // namespace UICore
