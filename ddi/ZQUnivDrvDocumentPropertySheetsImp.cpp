/*
 * Serves both ways of working with document settings, and each fills its own slot of the shared
 * context. SimpleDocumentProperties lends a data manager to the common merge and clears it again
 * before returning. Init sets a sheets manager instead, and the later sheet calls forward to the
 * common class without setting a context.
 */
#include "ddi/ZQUnivDrvDocumentPropertySheetsImp.h"

#include "datamgr/PrivateRecords.h"
#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"
#include "ddi/PropertySheetSteps.h"
#include "ui/framework/PropertySheetsManagerUniv.h"

namespace DDI {

LONG CZQUnivDrvDocumentPropertySheetsImp::SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header)
{
    TraceMethod("DDI::CZQUnivDrvDocumentPropertySheetsImp::SimpleDocumentProperties");
    if (!header)
        return kSheetFailed;
    // The caller's size must be read before the next line overwrites cbOut with the size the
    // driver needs.
    const DWORD callerOutSize = header->cbOut;
    header->cbOut = ConvDev::kDevModeSize;
    // A size query, with mode 0 or no output buffer, needs no printer, so it is answered before
    // the handle is checked. By then cbOut already holds the needed size.
    if (header->fMode == 0 || !header->pdmOut)
        return static_cast<LONG>(ConvDev::kDevModeSize);
    if (!header->hPrinter)
        return kSheetFailed;
    auto dataManager = CreateLineDataManager(ChoosePrinterLine(header->hPrinter));
    if (!dataManager)
        return kSheetFailed;
    // The header no longer tells how large the caller's buffer is, so the saved size travels to
    // the common body in the context.
    SetContext(nullptr, dataManager.get(), callerOutSize);
    const LONG result = CZQCommonDrvDocumentPropertySheetsImp::SimpleDocumentProperties(header);
    SetContext(nullptr, nullptr);
    return result;
}

LONG CZQUnivDrvDocumentPropertySheetsImp::Init(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header)
{
    TraceMethod("DDI::CZQUnivDrvDocumentPropertySheetsImp::Init");
    if (!info || !header || !header->hPrinter)
        return kSheetFailed;
    return OpenWithNewManager(info, header->hPrinter, [&](UIProc::CPropertySheetsManagerUniv* manager) {
        // The data manager slot stays null here, the reverse of the silent merge.
        SetContext(manager, nullptr);
        return CZQCommonDrvDocumentPropertySheetsImp::Init(info, header);
    });
}

LONG CZQUnivDrvDocumentPropertySheetsImp::GetInfoHeader(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header,
                                                        LPARAM lParam)
{
    TraceMethod("DDI::CZQUnivDrvDocumentPropertySheetsImp::GetInfoHeader");
    return CZQCommonDrvDocumentPropertySheetsImp::GetInfoHeader(info, header, lParam);
}

LONG CZQUnivDrvDocumentPropertySheetsImp::SetResult(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header,
                                                    LPARAM lParam)
{
    TraceMethod("DDI::CZQUnivDrvDocumentPropertySheetsImp::SetResult");
    return CZQCommonDrvDocumentPropertySheetsImp::SetResult(info, header, lParam);
}

LONG CZQUnivDrvDocumentPropertySheetsImp::Destroy(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam)
{
    TraceMethod("DDI::CZQUnivDrvDocumentPropertySheetsImp::Destroy");
    return CZQCommonDrvDocumentPropertySheetsImp::Destroy(info, header, lParam);
}

LONG CZQUnivDrvDocumentPropertySheetsImp::GetIcon(PPROPSHEETUI_INFO, PDOCUMENTPROPERTYHEADER, LPARAM)
{
    TraceMethod("DDI::CZQUnivDrvDocumentPropertySheetsImp::GetIcon");
    return kSheetFailed;
}

} // namespace DDI
