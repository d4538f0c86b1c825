/*
 * Maps an implementation type number to a newly made object of the matching universal class.
 * CreateImplementObject checks the number against the list of known types, then looks for a row in
 * the table of makers and calls it. The two tables are separate so that an unknown number and a
 * known but unserved one get different errors.
 */
#include "ddi/ZQUnivDDI.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "ddi/ZQUnivDevQueryPrintExImp.h"
#include "ddi/ZQUnivDrvConvertDevModeImp.h"
#include "ddi/ZQUnivDrvDeviceCapabilitiesImp.h"
#include "ddi/ZQUnivDrvDevicePropertySheetsImp.h"
#include "ddi/ZQUnivDrvDocumentPropertySheetsImp.h"
#include "ddi/ZQUnivDrvQueryColorProfileImp.h"
#include "ddi/ZQUnivDrvQueryJobAttributesImp.h"
#include "ddi/ZQUnivDrvSplDeviceCapsImp.h"
#include "ddi/ZQUnivDrvUpgradePrinterImp.h"

#include "datamgr/PrivateRecords.h"
#include "platform/WinError.h"

namespace DDI {

namespace {

// Twelve types are known here while the maker table has nine rows. Serving another type takes a
// row there; a type missing from this list is refused before the rows are searched.
constexpr std::array kImplementTypes = {
    kImplConvertDevMode, kImplDeviceCapabilities, kImplDevicePropertySheets, kImplDocumentPropertySheets,
    kImplPrinterEvent,   kImplDevQueryPrintEx,    kImplSplDeviceCaps,        kImplDocumentEvent,
    kImplDriverEvent,    kImplQueryColorProfile,  kImplQueryJobAttributes,   kImplUpgradePrinter,
};

// Gives every class a maker of the same signature, returning the base pointer, so that all of them
// fit the function pointer in ImplementRow.
template <class Universal>
std::unique_ptr<IImplementObject> Make()
{
    return std::make_unique<Universal>();
}

struct ImplementRow {
    int type;
    std::unique_ptr<IImplementObject> (*make)();
};

// The types this module serves; the printer, document and driver events
// (5, 11, 12) are not served yet.
constexpr ImplementRow kImplementRows[] = {
    {kImplConvertDevMode, &Make<CZQUnivDrvConvertDevModeImp>},
    {kImplDeviceCapabilities, &Make<CZQUnivDrvDeviceCapabilitiesImp>},
    {kImplDevicePropertySheets, &Make<CZQUnivDrvDevicePropertySheetsImp>},
    {kImplDocumentPropertySheets, &Make<CZQUnivDrvDocumentPropertySheetsImp>},
    {kImplDevQueryPrintEx, &Make<CZQUnivDevQueryPrintExImp>},
    {kImplSplDeviceCaps, &Make<CZQUnivDrvSplDeviceCapsImp>},
    {kImplQueryColorProfile, &Make<CZQUnivDrvQueryColorProfileImp>},
    {kImplQueryJobAttributes, &Make<CZQUnivDrvQueryJobAttributesImp>},
    {kImplUpgradePrinter, &Make<CZQUnivDrvUpgradePrinterImp>},
};

} // namespace

bool IsImplementType(int type)
{
    return std::find(kImplementTypes.begin(), kImplementTypes.end(), type) != kImplementTypes.end();
}

HRESULT CZQUnivDDI::GetPrivateDevModeSize(DWORD* size)
{
    if (!size)
        return E_INVALIDARG;
    *size = ConvDev::kDevModeSize;
    return S_OK;
}

HRESULT CZQUnivDDI::CreateImplementObject(int type, IImplementObject** object)
{
    if (!object || !IsImplementType(type))
        return E_INVALIDARG;
    const auto row = std::find_if(std::begin(kImplementRows), std::end(kImplementRows),
                                  [type](const ImplementRow& r) { return r.type == type; });
    if (row == std::end(kImplementRows))
        return E_NOTIMPL;
    // Construction may throw, and callers expect an HRESULT, so exceptions end here. On success
    // release() passes ownership to the caller; on failure the out-parameter is not assigned.
    try {
        *object = row->make().release();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace DDI
