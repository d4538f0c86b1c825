// The document property sheet and the silent DEVMODE merge of an already
// chosen product line: opening the sheet over its sheets manager, its
// header, what a confirmed sheet stores (per-user records, output DEVMODE),
// and the merge of a caller's DEVMODE without a sheet.
#pragma once

#include <optional>

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace UIProc {
class CPropertySheetsManagerUniv;
}

namespace DDI {

// fMode bit of a caller that may not change the printer's settings.
inline constexpr DWORD kNoPermissionMode = 0x20;

class CZQCommonDrvDocumentPropertySheetsImp : public IDrvDocumentPropertySheetsImp {
public:
    // Writes the output DEVMODE only into a buffer of at least the private
    // size (the caller's cbOut, or the size SetContext was given).
    LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header) override;
    LONG Init(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header) override;
    LONG GetInfoHeader(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
    LONG SetResult(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
    LONG Destroy(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
    LONG GetIcon(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) override;
    // callerOutSize: the output buffer's size as the caller gave it, when the
    // header's cbOut no longer tells it; without it cbOut is read.
    virtual int SetContext(UIProc::CPropertySheetsManagerUniv* manager, DataMgr::CDataManagerCommon* dataManager,
                           std::optional<DWORD> callerOutSize = std::nullopt);

private:
    UIProc::CPropertySheetsManagerUniv* manager_ = nullptr;
    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    std::optional<DWORD> callerOutSize_;
};

} // namespace DDI
