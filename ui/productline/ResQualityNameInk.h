// The ink line's quality-name text: the same text as the common control; the
// ink factory makes it under a type of its own.
#pragma once

#include "ui/pages/ResQualityName.h"

namespace UIProc {

class CResQualityNameInk : public CResQualityName {
public:
    using CResQualityName::CResQualityName;
};

} // namespace UIProc
