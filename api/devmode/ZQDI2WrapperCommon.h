// The object behind one ZQDI2 export call: it borrows the data manager of
// the caller's handle for the call, runs one operation and is deleted. The
// export bodies and the frame every operation runs in are common; the line
// operations are those of the product-line classes.
#pragma once

#include <functional>
#include <string>

#include "api/ZQDriverAPI.h"
#include "api/devmode/DevmodeAPI.h"
#include "api/devmode/ZQDI2Handle.h"

namespace DevmodeAPI {

// Product lines a handle records.
namespace HandleLine {
inline constexpr DWORD Unknown = 0, Ink = 1, Page = 2, UnivLIJ = 3;
} // namespace HandleLine

// The family's code of an internal result.
LONG MapZQDI2Result(HRESULT result);

class CZQDI2WrapperCommon : public CDevmodeAPI {
public:
    explicit CZQDI2WrapperCommon(ZQDI2Handle* handle) : handle_(handle) {}

    DataMgr::CDataManagerCommon* GetStoredDataManager() override;
    void SetStoredDataManager(DataMgr::CDataManagerCommon* dataManager) override;
    HRESULT SetDevMode(const DEVMODEW* devmode, DWORD mode) override;
    HRESULT GetDevMode(DEVMODEW* buffer, int kind, DWORD* size) override;

    // --- export bodies ---
    // Opens the printer; on success the new record is in *out and attached.
    virtual LONG OpenW(LPCWSTR printerName, LPCWSTR secondName, LONG mode, ZQDI2HANDLE* out);
    virtual LONG Close();
    virtual LONG GetDriverInfo(DWORD type, void* data, DWORD* size);
    virtual LONG GetSupportFunction(DWORD* ids, DWORD* count);
    virtual LONG SetSupportFunction(const DWORD* ids, DWORD count);
    virtual LONG GetFunctionInfo(DWORD type, DWORD functionId, DWORD* value, DWORD* size);
    virtual LONG GetRange(DWORD functionId, void* record, DWORD* size, DWORD request);
    virtual LONG GetData(DWORD functionId, void* record, DWORD* size, DWORD request);
    virtual LONG SetData(DWORD functionId, const void* record, DWORD size, DWORD request);
    virtual LONG GetAttributeValue(DWORD kind, DWORD functionId, DWORD eid, DWORD attributeId, void* record,
                                   DWORD* size);
    virtual LONG GetRscStringW(DWORD kind, DWORD id1, DWORD id2, WCHAR* text, DWORD* size);
    virtual LONG GetDevModeW(DEVMODEW* buffer, DWORD* size);
    virtual LONG SetDevModeW(const DEVMODEW* devmode, DWORD size);

    // --- status-monitor item (ink lines) ---
    virtual void RefreshStatusMonitorItem(DWORD* value);
    virtual void OnItemChanged(DWORD functionId, DWORD previous);

    // --- line operations ---
    virtual LONG GetDriverInfoBody(DWORD type, void* data, DWORD* size);
    virtual LONG GetSupportFunctionBody(DWORD* ids, DWORD* count);
    virtual LONG SetSupportFunctionBody(const DWORD* ids, DWORD count);
    virtual LONG GetFunctionInfoBody(DWORD type, DWORD functionId, DWORD* value, DWORD* size);
    virtual LONG GetRangeBody(DWORD functionId, void* record, DWORD* size, DWORD request);
    virtual LONG GetDataBody(DWORD functionId, void* record, DWORD* size, DWORD request);
    virtual LONG SetDataBody(DWORD functionId, const void* record, DWORD size, DWORD request);
    virtual LONG GetAttributeValueBody(DWORD kind, DWORD functionId, DWORD eid, DWORD attributeId, void* record,
                                       DWORD* size);
    virtual LONG GetRscStringBody(DWORD kind, DWORD id1, DWORD id2, WCHAR* text, DWORD* size);
    virtual LONG GetLineFlag(DWORD type, void* data, DWORD* size);
    virtual void BeforeCall() {}
    virtual void RefreshLineState() {}

    ZQDI2Handle* Handle() const { return handle_; }
    // The range and element-list read of one function, as the bulk record
    // uses it: the ids of a list range go to ids.
    void SetBulkRead(int on) { bulkRead_ = on; }

protected:
    // Binds the handle's data manager; re-applies the stored DEVMODE to a
    // binding made here when asked.
    HRESULT OpenCall(bool applyStored);
    // Runs a line operation inside the operation frame.
    LONG RunInFrame(const std::function<LONG()>& body);
    // Line-specific attribute ids from 1000; -11 when the line has none.
    virtual LONG LineAttribute(DWORD attributeId, DWORD functionId, DWORD eid, ZQDI2AttributeRecord* record);
    // The line's changes to default margins (attribute 1002).
    virtual void AdjustDefaultMargins(SMargins* margins) { (void)margins; }
    // A line-specific display text: 0 with the text, 1 for nothing, else a
    // family code; -11 when the line has no such kind.
    virtual LONG LineText(DWORD kind, DWORD id1, DWORD id2, std::u16string* text);
    int BulkRead() const { return bulkRead_; }
    void SetHandled(LONG result)
    {
        handled_ = 1;
        callResult_ = result;
    }
    void ClearCall()
    {
        handled_ = 0;
        callResult_ = 0;
    }
    int Handled() const { return handled_; }
    LONG CallResult() const { return callResult_; }

private:
    LONG OpenBody(LONG mode, bool restore);
    void SaveRestoreValues();
    void RestoreSavedValues();
    void FreeRecord();
    LONG ComputedAttribute(DWORD attributeId, DWORD functionId, DWORD eid, ZQDI2AttributeRecord* record);
    LONG ModelAttribute(DWORD kind, DWORD functionId, DWORD eid, DWORD attributeId, ZQDI2AttributeRecord* record);
    LONG Margins(DWORD functionId, DWORD eid, SMargins* margins);
    LONG LookupText(DWORD kind, DWORD id1, DWORD id2, std::u16string* text);

    int bulkRead_ = 0;
    LONG callResult_ = 0;
    int handled_ = 0;
    ZQDI2Handle* handle_ = nullptr;
};

} // namespace DevmodeAPI
