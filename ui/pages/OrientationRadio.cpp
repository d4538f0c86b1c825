/*
 * Stores an orientation through the base radio. The binding edge is read before that call, since
 * the store may move it, and is written back only after success.
 */
#include "ui/pages/OrientationRadio.h"

#include "ui/pages/LayoutRules.h"

namespace UIProc {

int COrientationRadio::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    const bool keeps = KeepsBindingEdge(data) == 1;
    const DWORD edge = ItemValue(data, LayoutFid::BindingEdge);
    const int stored = CRadio::StoreValue(mode, messages, optionA, optionB, extra);
    if (stored && keeps)
        SetQuietly(data, LayoutFid::BindingEdge, edge);
    return stored;
}

} // namespace UIProc
