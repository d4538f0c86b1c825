/*
 * Hands each call of the device property sheet to the common class, with a trace first. Init is
 * the step that sets a sheets manager as this object's context; the later calls set none here, so
 * they count on Init having succeeded for the sheet. GetIcon alone never reaches the common class.
 */
#include "ddi/ZQUnivDrvDevicePropertySheetsImp.h"

#include "ddi/DdiTrace.h"
#include "ddi/PropertySheetSteps.h"
#include "ui/framework/PropertySheetsManagerUniv.h"

namespace DDI {

LONG CZQUnivDrvDevicePropertySheetsImp::Init(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header)
{
    TraceMethod("DDI::CZQUnivDrvDevicePropertySheetsImp::Init");
    if (!info || !header || !header->hPrinter)
        return kSheetFailed;
    // The common Init runs inside the callback because it needs the manager opened for this
    // printer, and SetContext has to come before it.
    return OpenWithNewManager(info, header->hPrinter, [&](UIProc::CPropertySheetsManagerUniv* manager) {
        SetContext(manager);
        return CZQCommonDrvDevicePropertySheetsImp::Init(info, header);
    });
}

LONG CZQUnivDrvDevicePropertySheetsImp::GetInfoHeader(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header,
                                                      LPARAM lParam)
{
    TraceMethod("DDI::CZQUnivDrvDevicePropertySheetsImp::GetInfoHeader");
    return CZQCommonDrvDevicePropertySheetsImp::GetInfoHeader(info, header, lParam);
}

LONG CZQUnivDrvDevicePropertySheetsImp::SetResult(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam)
{
    TraceMethod("DDI::CZQUnivDrvDevicePropertySheetsImp::SetResult");
    // Applying settings needs the printer, so a missing handle fails here, while GetInfoHeader and
    // Destroy pass the header on as it came.
    if (!header || !header->hPrinter)
        return kSheetFailed;
    return CZQCommonDrvDevicePropertySheetsImp::SetResult(info, header, lParam);
}

LONG CZQUnivDrvDevicePropertySheetsImp::Destroy(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam)
{
    TraceMethod("DDI::CZQUnivDrvDevicePropertySheetsImp::Destroy");
    return CZQCommonDrvDevicePropertySheetsImp::Destroy(info, header, lParam);
}

LONG CZQUnivDrvDevicePropertySheetsImp::GetIcon(PPROPSHEETUI_INFO, PDEVICEPROPERTYHEADER, LPARAM)
{
    TraceMethod("DDI::CZQUnivDrvDevicePropertySheetsImp::GetIcon");
    return kSheetFailed;
}

} // namespace DDI
