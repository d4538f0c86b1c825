// Resource texts used as formats. A format comes from an outside resource
// module, so it is never handed to printf: only "%s" (also spelled "%ls" and
// "%ws") takes the next text argument and "%%" a percent sign; any other
// conversion, a "%s" without an argument left, or a result longer than
// capacity - 1 characters fails and leaves out empty.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UIRes {

bool FormatResourceText(const std::u16string& format, const std::vector<std::u16string>& arguments, DWORD capacity,
                        std::u16string& out);

} // namespace UIRes
