#include "settings/ModelInfo.h"

#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"

namespace UICore {

CModelInfo::CModelInfo() = default;
CModelInfo::~CModelInfo() = default;

void CModelInfo::AdoptSources(std::unique_ptr<IModelInfoHandler> model, std::unique_ptr<IModelInfoHandler> user,
                              std::unique_ptr<IModelInfoHandler> admin)
{
    model_ = std::move(model);
    user_ = std::move(user);
    admin_ = std::move(admin);
    version_ = model_ ? model_->GetVersion() : 0;
    customVersion_ = model_ ? model_->GetCustomVersion() : 0;
    printerCategory_ = model_ ? model_->GetPrinterCategory() : 0;
}

int CModelInfo::BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB,
                                 WCHAR region, CCoreDevmode** snapshotHolder)
{
    if (!model_ || !model_->BuildFunctionMap(map, filter, unitA, unitB, region, snapshotHolder))
        return 0;
    // A source never replaces a function already in the map, so these only add
    // the functions the model lacks.
    for (IModelInfoHandler* overlay : {user_.get(), admin_.get()}) {
        if (overlay)
            overlay->BuildFunctionMap(map, filter, unitA, unitB, region, snapshotHolder);
    }
    for (auto& [fid, function] : *map) {
        if (function)
            function->SetModelInfo(this);
    }
    return 1;
}

int CModelInfo::LoadElements(DWORD fid, NodeList* list)
{
    if (!list || !model_)
        return 0;
    NodeList model;
    if (!model_->GetElementList(fid, &model))
        return 0;
    NodeList overlay;
    bool anyOverlay = false;
    for (IModelInfoHandler* source : {user_.get(), admin_.get()}) {
        if (source && source->GetElementList(fid, &overlay) == 1)
            anyOverlay = true;
    }
    if (anyOverlay) {
        for (auto& element : model) {
            const DWORD eid = GetNodeEid(element.get());
            for (auto it = overlay.begin(); it != overlay.end(); ++it) {
                if (GetNodeEid(it->get()) == eid) {
                    element = std::move(*it);
                    overlay.erase(it);
                    break;
                }
            }
        }
        model.splice(model.end(), overlay);
    }
    list->splice(list->end(), model);
    return 1;
}

int CModelInfo::WriteElements(DWORD fid, const NodeList& list, DWORD adminSwitch)
{
    IModelInfoHandler* target = adminSwitch ? admin_.get() : user_.get();
    if (!target)
        return 0;
    return target->WriteElements(fid, list, version_, adminSwitch ? 1 : 0);
}

} // namespace UICore
