// The name of the current element of the node's function, for the quality
// and resolution places of the pages.
#pragma once

#include "ui/framework/controls/StaticValueCurrent.h"

namespace UIProc {

class CResElementName : public CStaticValueCurrent {
public:
    using CStaticValueCurrent::CStaticValueCurrent;
};

} // namespace UIProc
