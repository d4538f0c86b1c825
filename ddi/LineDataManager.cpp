#include "ddi/LineDataManager.h"

#include <new>
#include <utility>

namespace DDI {

namespace {

LineDataManagerMaker& Maker()
{
    static LineDataManagerMaker maker;
    return maker;
}

// The product-line data managers are not part of this module yet: no line
// can be served.
std::unique_ptr<DataMgr::CDataManagerCommon> MakeModuleLine(int) { return nullptr; }

} // namespace

std::unique_ptr<DataMgr::CDataManagerCommon> CreateLineDataManager(int line)
{
    try {
        return Maker() ? Maker()(line) : MakeModuleLine(line);
    } catch (...) {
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
