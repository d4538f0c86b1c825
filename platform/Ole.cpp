/*
 * Wraps COM initialisation with a per-thread count, so that surplus uninitialise calls stop here.
 */
#include "platform/Ole.h"

#include "platform/Com.h"
#include "platform/WinError.h"

namespace {

thread_local int t_oleCount = 0;

} // namespace

HRESULT OleInitialize(LPVOID)
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result))
        return result;
    // S_FALSE also passes the FAILED test and is counted.
    ++t_oleCount;
    return result;
}

void OleUninitialize()
{
    if (t_oleCount == 0)
        return;
    --t_oleCount;
    CoUninitialize();
}

namespace zq {

int OleInitializeCount() { return t_oleCount; }

} // namespace zq
