/*
 * Keeps the open ZQDI2 handles in one function-local static set, created on first use and shared
 * by the table's static methods.
 */
#include "api/devmode/LiveHandleSet.h"
#include "api/devmode/ZQDI2Handle.h"

namespace DevmodeAPI {

namespace {

CLiveHandleSet& Table()
{
    static CLiveHandleSet table;
    return table;
}

} // namespace

void CZQDI2HandleTable::Add(ZQDI2Handle* handle) { Table().Add(handle); }

bool CZQDI2HandleTable::Contains(const void* handle) { return Table().Contains(handle); }

void CZQDI2HandleTable::Remove(const ZQDI2Handle* handle) { Table().Remove(handle); }

} // namespace DevmodeAPI
