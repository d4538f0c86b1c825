// An element node made at run time: added elements, recommendation entries,
// shared element lists and snapshot copies.
#pragma once

#include "settings/CoreBaseInfo.h"

namespace UICore {

class CCoreItemInfo : public CCoreBaseInfo {
public:
    CCoreItemInfo() = default;
    ~CCoreItemInfo() override = default;
};

} // namespace UICore
