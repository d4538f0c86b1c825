// OLE initialisation of a thread: a single-threaded COM apartment (see
// platform/Com.h) with a count of its own, so that an OleUninitialize without
// a matching OleInitialize leaves COM alone.
#pragma once

#include "platform/WinTypes.h"

extern "C" {
// S_OK, S_FALSE when the thread's apartment is already initialised (each
// success must be balanced by OleUninitialize), RPC_E_CHANGED_MODE on a
// multithreaded thread.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
}

namespace zq {

// The calling thread's OleInitialize calls not yet balanced.
int OleInitializeCount();

} // namespace zq
