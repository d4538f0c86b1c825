// The model information of one printer: the model source and the optional
// user and administrator sources, and the layering of their elements.
#pragma once

#include <memory>
#include <vector>

#include "settings/IModelInfoHandler.h"

namespace UICore {

class CModelInfo {
public:
    CModelInfo();
    virtual ~CModelInfo();
    CModelInfo(const CModelInfo&) = delete;
    CModelInfo& operator=(const CModelInfo&) = delete;

    // Takes the sources over, replacing any held before; the model's version,
    // custom version and printer category come from the model source.
    void AdoptSources(std::unique_ptr<IModelInfoHandler> model, std::unique_ptr<IModelInfoHandler> user,
                      std::unique_ptr<IModelInfoHandler> admin);

    int BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB, WCHAR region,
                         CCoreDevmode** snapshotHolder);
    // The model's elements of the function, each replaced by the first user or
    // administrator element of the same eid, then the remaining overlay ones.
    int LoadElements(DWORD fid, NodeList* list);
    int WriteElements(DWORD fid, const NodeList& list, DWORD adminSwitch);

    IModelInfoHandler* ModelSource() const { return model_.get(); }
    IModelInfoHandler* UserSource() const { return user_.get(); }
    IModelInfoHandler* AdminSource() const { return admin_.get(); }
    DWORD Version() const { return version_; }
    DWORD CustomVersion() const { return customVersion_; }
    WORD PrinterCategory() const { return printerCategory_; }

private:
    std::unique_ptr<IModelInfoHandler> model_;
    std::unique_ptr<IModelInfoHandler> user_;
    std::unique_ptr<IModelInfoHandler> admin_;
    DWORD version_ = 0;
    DWORD customVersion_ = 0;
    WORD printerCategory_ = 0;
};

} // namespace UICore
