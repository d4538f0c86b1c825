// The UI style template of a printer: finds the style XML or its compiled
// image, loads it and hands out the nodes of its four sections.
#pragma once

#include <memory>

#include "services/FilePath.h"
#include "settings/IUSTInfoHandler.h"
#include "settings/ModelInfo.h"
#include "settings/ThreadComInit.h"

namespace UICore {

class CUSTInfo : public CModelInfo {
public:
    CUSTInfo() = default;
    ~CUSTInfo() override;

    // 1 when a style source is loaded (also handed out through source, which
    // may be null); 0 otherwise, with no source. The compiled image is
    // rewritten whenever the XML had to be used.
    int Load(HANDLE printer, IFilePath* paths, IUSTInfoHandler** source, FileUtil::FilePathId xmlId,
             FileUtil::FilePathId fallbackXmlId, FileUtil::FilePathId imageId);
    bool LoadedFromXml() const { return rebuild_; }

    int GetDocumentSheetsInfo(NodeList* list);
    int GetDeviceSheetsInfo(NodeList* list);
    int GetDialogInfo(NodeList* list);
    int GetMessageInfo(NodeList* list);

    IUSTInfoHandler* StyleSource() const { return style_.get(); }

private:
    std::unique_ptr<IUSTInfoHandler> style_;
    ThreadComInit com_;
    bool rebuild_ = false;
};

} // namespace UICore
