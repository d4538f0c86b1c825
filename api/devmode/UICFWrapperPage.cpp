/*
 * Supplies the page line's operations by passing each customize id and value unchanged to the
 * shared bodies; only the data manager it creates and the fixed interface version are its own.
 */
#include "api/devmode/UICFWrapperPage.h"

#include "api/devmode/DevmodeDataManager.h"
#include "datamgr/DataManagerCommon.h"

namespace DevmodeAPI {

namespace {

constexpr DWORD kPageInterfaceVersion = 0x00020000;

} // namespace

DataMgr::CDataManagerCommon* CUICFWrapperPage::CreateDataManager()
{
    // Ownership of the new data manager passes to the caller as a raw pointer.
    return MakeDataManager(DataMgr::kProductLinePage).release();
}

void CUICFWrapperPage::ReadCustomValue(DWORD id, DWORD* value) { ReadCommonValue(id, value); }

void CUICFWrapperPage::ReadCustomValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size)
{
    ReadCommonValueName(id, value, text, size);
}

void CUICFWrapperPage::WriteCustomValue(DWORD id, DWORD value) { WriteCommonValue(id, value); }

void CUICFWrapperPage::ReadCustomValueList(DWORD id, DWORD* values, DWORD* size, DWORD includeAll)
{
    ReadCommonValueList(id, values, size, includeAll);
}

DWORD CUICFWrapperPage::GetInterfaceVersion(DWORD, DWORD* version)
{
    *version = kPageInterfaceVersion;
    SetHandled(UICFResult::Ok);
    return UICFResult::Ok;
}

} // namespace DevmodeAPI
