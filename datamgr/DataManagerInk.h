// The data manager of the ink-jet line (and, through CDataManagerUnivLIJ, of
// the third line): the hub with the ink companions, the silent mode read at
// Initialize, the ink line's INI gates and the current paper's flag.
#pragma once

#include "datamgr/DataManagerLine.h"

namespace DataMgr {

class CDataManagerInk : public CDataManagerLine {
public:
    CDataManagerInk() : CDataManagerLine(kProductLineInk) {}

    using CDataManagerCommon::Initialize;
    // The common Initialize, then the silent mode; answers the common result.
    int Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                   int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags,
                   int locationMode) override;
    // The common gate, then the ink gates of items 164, 611, 614 and 620.
    int IsItemEnabledByIni(DWORD id) override;
    // Bit 0x40 of the flag of the current paper (function 7) as 0 or 1.
    int IsLineFeatureFlagSet() override;

    // 1 when the INI value of firstId is found and is not "-" and that of
    // secondId is found and not empty.
    int HasIniValuePair(DWORD firstId, DWORD secondId);

    // The page's quiet-mode choice: ReadSilentMode at Initialize; 0 before.
    int GetSilentMode() const { return silentMode_; }
    // The page's quiet-mode choice until OK; a reset to defaults sets it.
    void SetSilentMode(int element) { silentMode_ = element; }

protected:
    explicit CDataManagerInk(int productLine) : CDataManagerLine(productLine) {}

private:
    int silentMode_ = 0;
};

} // namespace DataMgr
