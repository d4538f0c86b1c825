#include "ui/pages/DuplexCombo.h"

namespace UIProc {

void CDuplexCombo::LoadValue() { entries_.Load(*this); }

int CDuplexCombo::StoreValue(DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD)
{
    return entries_.Store(*this, GetCurSel(), messages);
}

int CDuplexCombo::IsValueChanged() { return entries_.IsValueChanged(*this, GetCurSel()); }

int CDuplexCombo::AdjustState(int state) { return AdjustDuplexState(*this, state, GetCount()); }

} // namespace UIProc
