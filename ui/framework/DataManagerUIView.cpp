#include "ui/framework/DataManagerUIView.h"

#include "datamgr/LogPrinterCommon.h"
#include "settings/UICoreDataValidater.h"

namespace UIProc {

CDataManagerUIView::CDataManagerUIView(std::unique_ptr<DataMgr::CDataManagerCommon> dataManager)
    : dataManager_(std::move(dataManager))
{
}

CDataManagerUIView::~CDataManagerUIView() = default;

UICore::CUICore* CDataManagerUIView::GetUICore() { return dataManager_->GetUICore(); }

DataMgr::ILogPrinterSummary* CDataManagerUIView::GetLogPrinter() { return dataManager_->GetLogPrinter(); }

BOOL CDataManagerUIView::SetItemValue(DWORD id, DWORD value, DWORD mode, std::vector<DWORD>* messages, DWORD optionA,
                                      DWORD optionB, DWORD)
{
    // The UI's mode and options are the engine's dependency, front and
    // resolve options; the extra word is reserved.
    return dataManager_->SetItemValue(id, value, messages, mode, optionA, optionB) ? TRUE : FALSE;
}

} // namespace UIProc
