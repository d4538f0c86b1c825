// Item access to a stamp record.
#pragma once

#include "stamp/StampDataValue.h"

namespace Stamp {

class IStampData {
public:
    virtual ~IStampData() = default;
    virtual CStampDataValue GetItem(int item) const = 0;
    // 1 when the item was written, 0 otherwise.
    virtual int SetItem(const CStampDataValue& value, int item) = 0;
};

} // namespace Stamp
