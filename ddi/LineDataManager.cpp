/*
 * Creates line data managers through a replaceable maker and opens printers as self-closing
 * handles.
 */
#include "ddi/LineDataManager.h"

#include <new>
#include <utility>

#include "datamgr/DataManagerFactories.h"

namespace DDI {

namespace {

LineDataManagerMaker& Maker()
{
    // A function-local static is built on first use, so it does not depend on the initialisation
    // order of other files.
    static LineDataManagerMaker maker;
    return maker;
}

std::unique_ptr<DataMgr::CDataManagerCommon> MakeModuleLine(int line) { return DataMgr::MakeDataManager(line); }

} // namespace

std::unique_ptr<DataMgr::CDataManagerCommon> CreateLineDataManager(int line)
{
    try {
        return Maker() ? Maker()(line) : MakeModuleLine(line);
    } catch (...) {
        // Exceptions from either maker end here; callers see only null.
        return nullptr;
    }
}

void SetLineDataManagerMaker(LineDataManagerMaker maker) { Maker() = std::move(maker); }

ScopedPrinter OpenPrinterFor(LPCWSTR name, DWORD access)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = access;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, access ? &defaults : nullptr))
        return nullptr;
    return ScopedPrinter(printer);
}

} // namespace DDI
