/*
 * Forwards to one set shared by the process and built on first use, which the language makes
 * thread-safe; the set locks each call.
 */
#include "api/devmode/LiveHandleSet.h"
#include "api/devmode/UICFHandle.h"

namespace DevmodeAPI {

namespace {

CLiveHandleSet& Table()
{
    static CLiveHandleSet table;
    return table;
}

} // namespace

void CUICFHandleTable::Add(const UICFHandle* handle) { Table().Add(handle); }

bool CUICFHandleTable::Contains(const void* handle) { return Table().Contains(handle); }

void CUICFHandleTable::Remove(const UICFHandle* handle) { Table().Remove(handle); }

} // namespace DevmodeAPI
