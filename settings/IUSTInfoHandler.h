// One source of a UI style template: hands out the nodes of its four sections.
#pragma once

#include "settings/IModelInfoHandler.h"

namespace UICore {

class IUSTInfoHandler {
public:
    virtual ~IUSTInfoHandler() = default;
    // Each appends the section's nodes to the list (the caller owns them):
    // 1, or 0 when nothing can be handed out.
    virtual int GetDocumentSheetsInfo(NodeList* list) = 0;
    virtual int GetDeviceSheetsInfo(NodeList* list) = 0;
    virtual int GetDialogInfo(NodeList* list) = 0;
    virtual int GetMessageInfo(NodeList* list) = 0;
};

} // namespace UICore
