// The quality-name record the product lines fill, in the terms the quality
// name operations of the driver API read.
#pragma once

#include <array>

#include "api/devmode/QualityNames.h"
#include "ui/productline/UIProcManagerLine.h"

namespace UIProc {

// The table points into the record, which must outlive it. A list count
// above the list's fixed length is read as that length.
DevmodeAPI::SQualityNameTable AsQualityNameTable(const std::array<WORD, QualityNameField::Count>& record);

// The string id of the quality's level in the record's first list of level
// names; 0 when the quality has no level, its level lies outside the list or
// the list names none for it.
WORD QualityLevelNameId(const std::array<WORD, QualityNameField::Count>& record, DWORD quality,
                        DataMgr::CDataManagerCommon* dataManager);

} // namespace UIProc
