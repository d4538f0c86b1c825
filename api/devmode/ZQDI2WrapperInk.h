// The ZQDI2 wrappers of the ink lines: the status-monitor item, the
// settings-store mirror of the switches, the bulk settings record, the
// expansion margins and the quality-level names.
#pragma once

#include "api/devmode/ZQDI2WrapperCommon.h"

namespace DevmodeAPI {

class CZQDI2WrapperInk : public CZQDI2WrapperCommon {
public:
    using CZQDI2WrapperCommon::CZQDI2WrapperCommon;

    DataMgr::CDataManagerCommon* CreateDataManager() override;
    void RefreshStatusMonitorItem(DWORD* value) override;
    void OnItemChanged(DWORD functionId, DWORD previous) override;
    LONG GetDataBody(DWORD functionId, void* record, DWORD* size, DWORD request) override;
    LONG SetDataBody(DWORD functionId, const void* record, DWORD size, DWORD request) override;
    LONG GetLineFlag(DWORD type, void* data, DWORD* size) override;

protected:
    LONG LineAttribute(DWORD attributeId, DWORD functionId, DWORD eid, ZQDI2AttributeRecord* record) override;
    void AdjustDefaultMargins(SMargins* margins) override;
    LONG LineText(DWORD kind, DWORD id1, DWORD id2, std::u16string* text) override;

private:
    void MirrorToSettingsStore(DWORD functionId);
    LONG ExpansionMargins(ZQDI2AttributeRecord* record);
    LONG QualityLevelName(DWORD kind, DWORD quality, std::u16string* text);
    bool ItemReadsOne(DWORD functionId);
};

// The third line: the ink wrapper over its own data manager.
class CZQDI2WrapperUnivLIJ : public CZQDI2WrapperInk {
public:
    using CZQDI2WrapperInk::CZQDI2WrapperInk;

    DataMgr::CDataManagerCommon* CreateDataManager() override;
};

} // namespace DevmodeAPI
