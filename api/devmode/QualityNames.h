// Quality names: a print-quality mode (function 5) shown as its level name
// (region J) and the name of the resolution element (function 3) that
// recommends it. Free operations over a data manager; none keeps state.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace DataMgr {
class CDataManagerCommon;
}

namespace DevmodeAPI {

// The string ids the quality names are built from; the lists are constant
// tables of the program, the record only points at them.
struct SQualityNameTable {
    WORD customQualityDialogId = 0;
    WORD stringId1 = 0;
    WORD stringId2 = 0;
    const WORD* levelNames = nullptr; // the list FormatQualityName reads
    WORD levelNameCount = 0;
    const WORD* secondLevelNames = nullptr;
    WORD secondLevelNameCount = 0;
    WORD stringId3 = 0;
    WORD customQualityStringId = 0; // names element 0 of a quality list
    WORD lineStringId = 0;
};

// The table of a product line: the two lines differ only in the last field.
SQualityNameTable MakeQualityNameTable(bool inkLine);

// 1 and the resolution element recommending quality (0 for none), or 0.
int FindResolutionElementForQuality(DWORD* element, DWORD quality, DataMgr::CDataManagerCommon* dataManager);
// 1 and the 0-based level index of quality (-1 for none), or 0.
int GetQualityLevelIndex(LONG* index, DWORD quality, DataMgr::CDataManagerCommon* dataManager);
// 1 when the region string is exactly "J".
int IsRegionCodeJ(DataMgr::CDataManagerCommon* dataManager);
// 1 and the name (possibly empty), or 0.
int FormatQualityName(std::u16string* text, DWORD reserved, DWORD quality, DataMgr::CDataManagerCommon* dataManager,
                      const SQualityNameTable& table);
// S_OK with the flag set when some selectable quality mode is recommended
// by no resolution element; E_FAIL when a list cannot be read.
HRESULT HasQualityModeWithoutResolution(DataMgr::CDataManagerCommon* dataManager, DWORD* flag);

} // namespace DevmodeAPI
