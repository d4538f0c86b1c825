/*
 * Hands its work to the entry list by selected index; LoadValue must run first, as it builds the
 * list that the index and item count refer to.
 */
#include "ui/pages/DuplexCombo.h"

namespace UIProc {

void CDuplexCombo::LoadValue() { entries_.Load(*this); }

int CDuplexCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return entries_.Store(*this, GetCurSel(), mode, messages, optionA, optionB, extra);
}

int CDuplexCombo::IsValueChanged() { return entries_.IsValueChanged(*this, GetCurSel()); }

int CDuplexCombo::AdjustState(int state) { return AdjustDuplexState(*this, state, GetCount()); }

} // namespace UIProc
