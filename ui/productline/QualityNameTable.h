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

} // namespace UIProc
