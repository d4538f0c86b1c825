#include "ddi/ZQUnivDDI.h"

#include <algorithm>
#include <array>

#include "datamgr/PrivateRecords.h"
#include "platform/WinError.h"

namespace DDI {

namespace {

constexpr std::array kImplementTypes = {
    kImplConvertDevMode, kImplDeviceCapabilities, kImplDevicePropertySheets, kImplDocumentPropertySheets,
    kImplPrinterEvent,   kImplDevQueryPrintEx,    kImplSplDeviceCaps,        kImplDocumentEvent,
    kImplDriverEvent,    kImplQueryColorProfile,  kImplQueryJobAttributes,   kImplUpgradePrinter,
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
    return E_NOTIMPL;
}

} // namespace DDI
