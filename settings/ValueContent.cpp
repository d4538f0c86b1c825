#include "settings/ValueContent.h"

#include <cstdlib>

#include "platform/WideString.h"

namespace UICore {

bool ReadValueDouble(const CCoreBaseInfo* holder, double* value)
{
    const CCoreBaseInfo* node = holder ? holder->FirstChildOfKind(NodeKind::Value) : nullptr;
    if (!node || !value)
        return false;
    if (node->GetDoubleValue(kSelfKind, value))
        return true;
    if (!node->TextContent().empty()) {
        *value = std::strtod(zq::WideToUtf8(node->TextContent()).c_str(), nullptr);
        return true;
    }
    LONG whole = 0;
    if (!node->GetIntValue(kSelfKind, &whole))
        return false;
    *value = static_cast<double>(whole);
    return true;
}

} // namespace UICore
