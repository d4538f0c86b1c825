// The customisation wrappers of the ink lines: the status-monitor item kept
// in step with the printer before reads and writes, and the two ink-only
// customize ids: the media and quality pairs (20000) and the second name of
// the colour id (20001).
#pragma once

#include <utility>
#include <vector>

#include "api/devmode/UICFWrapperCommon.h"

namespace DevmodeAPI {

class CUICFWrapperInk : public CUICFWrapperCommon {
public:
    using CUICFWrapperCommon::CUICFWrapperCommon;

    // A media element with a quality element selectable after it.
    using MediaQualityPair = std::pair<DWORD, DWORD>;

    DataMgr::CDataManagerCommon* CreateDataManager() override;
    HRESULT GetDevMode(DEVMODEW* buffer, int kind, DWORD* size) override;

    void ReadCustomValue(DWORD id, DWORD* value) override;
    void ReadCustomValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size) override;
    void WriteCustomValue(DWORD id, DWORD value) override;
    void ReadCustomValueList(DWORD id, DWORD* values, DWORD* size, DWORD includeAll) override;
    DWORD GetInterfaceVersion(DWORD ignored, DWORD* version) override;
    void UpdateMonitorFunction() override;

    virtual void GetMediaQualityIndex(DWORD* index);
    virtual void GetMediaQualityName(DWORD index, WCHAR* text, DWORD* size);
    virtual void SetMediaQualityIndex(DWORD index);
    virtual void ListMediaQualityIndexes(DWORD* values, DWORD* size, DWORD includeAll);

private:
    // The pairs that can be selected now, media first; the settings are as
    // they were afterwards. False when there is none.
    bool BuildMediaQualityPairs(std::vector<MediaQualityPair>* pairs);
    // Selects the pair when both its elements may be chosen now.
    bool TrySelect(const MediaQualityPair& pair);
};

// The third line: the ink wrapper over its own data manager.
class CUICFWrapperUnivLIJ : public CUICFWrapperInk {
public:
    using CUICFWrapperInk::CUICFWrapperInk;

    DataMgr::CDataManagerCommon* CreateDataManager() override;
};

} // namespace DevmodeAPI
