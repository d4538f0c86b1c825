#include "ui/pages/DuplexCombo.h"

#include <string>

#include "ui/framework/UIDataManager.h"
#include "ui/resources/UIResource.h"

namespace UIProc {

void CDuplexCombo::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    if (!data || !GetUIProcManager())
        return;
    entries_.Build(*this);
    const auto& entries = entries_.Entries();
    IUIResource* resources = data->GetUIResource();
    std::vector<std::u16string> names;
    for (const DuplexEntry& entry : entries) {
        names.emplace_back();
        if (resources)
            resources->LoadString(entry.nameId, names.back());
    }
    bool same = GetCount() == static_cast<int>(entries.size());
    for (std::size_t i = 0; same && i < names.size(); ++i) {
        std::u16string text;
        GetItemText(static_cast<int>(i), text);
        same = text == names[i];
    }
    if (!same) {
        ResetContent();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int index = InsertString(-1, names[i].c_str());
            SetItemData(index, entries[i].elementId);
        }
    }
    SetCurSel(GetCount() == 0 ? 0 : entries_.FindSelection(*this));
}

int CDuplexCombo::StoreValue(DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD)
{
    return entries_.Store(*this, GetCurSel(), messages);
}

int CDuplexCombo::IsValueChanged() { return entries_.IsValueChanged(*this, GetCurSel()); }

int CDuplexCombo::AdjustState(int state) { return AdjustDuplexState(*this, state, GetCount()); }

} // namespace UIProc
