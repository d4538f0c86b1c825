// Stored snapshots: a deep copy of every function's current node kept under
// a caller's key, so that a cancelled dialog can put every value back.
#include "formats/CoreStamp.h"
#include "settings/UICore.h"

namespace UICore {

int CUICore::SaveSnapshot(DWORD key, DWORD keepExisting)
{
    if (!loaded_)
        return 0;
    auto found = snapshots_.find(key);
    if (found != snapshots_.end() && keepExisting == 1)
        return 0;
    // Taken before the old one is dropped, so a failure keeps what was stored.
    std::unique_ptr<CCoreDevmode> snapshot = TakeSnapshot(1);
    if (!snapshot)
        return 0;
    snapshots_[key] = std::move(snapshot);
    return 1;
}

int CUICore::RestoreSnapshot(DWORD key)
{
    auto found = snapshots_.find(key);
    if (found == snapshots_.end())
        return 0;
    const CCoreDevmode& stored = *found->second;
    for (auto& [fid, function] : functions_) {
        if (!function)
            continue;
        // A snapshot holds every function that had a current element; one
        // without a copy had none, and gets none back.
        const CCoreBaseInfo* copy = stored.GetSlot(fid);
        if (!copy) {
            function->ClearCurrentElement();
            continue;
        }
        CCoreBaseInfo* element = function->FindElement(GetNodeEid(copy));
        if (!element)
            continue;
        element->CopyFrom(*copy);
        function->SetCurrentElement(element, nullptr, nullptr, 1);
    }
    RenewCurrentSnapshot();
    // The lock follows function 170, which the restore may have moved.
    RefreshLock();
    if (coreStamp_)
        coreStamp_->Attach(nullptr, nullptr, nullptr);
    return 1;
}

int CUICore::DeleteSnapshot(DWORD key) { return snapshots_.erase(key) == 1 ? 1 : 0; }

void CUICore::RenewCurrentSnapshot()
{
    delete currentSnapshot_;
    currentSnapshot_ = nullptr;
    CCoreDevmode* fresh = GetCurrentSnapshot();
    if (prohibit_)
        prohibit_->SetSnapshot(fresh);
}

} // namespace UICore
