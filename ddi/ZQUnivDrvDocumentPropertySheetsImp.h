// The document property sheet as the common property sheet UI calls it, and
// the silent DEVMODE merge that applications reach without a sheet: the
// size query answers at once; a merge opens the data manager of the line
// the printer's record names for the length of the call.
#pragma once

#include "ddi/ZQCommonDrvDocumentPropertySheetsImp.h"

namespace DDI {

class CZQUnivDrvDocumentPropertySheetsImp : public CZQCommonDrvDocumentPropertySheetsImp {
public:
    LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header) override;
    LONG Init(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header) override;
    LONG GetInfoHeader(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
    LONG SetResult(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
    LONG Destroy(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
    LONG GetIcon(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
};

} // namespace DDI
