#include "settings/NamespaceBindings.h"

#include "platform/xml/XmlNamedNodeMap.h"

namespace UICore {

HRESULT NamespaceBindings::Add(LPCWSTR prefix, LPCWSTR uri)
{
    if (prefix == nullptr || uri == nullptr)
        return E_INVALIDARG;
    std::pair<std::u16string, std::u16string> pair(prefix, uri);
    for (const auto& held : pairs_) {
        if (held == pair)
            return S_OK;
    }
    if (pair.first.empty())
        defaultNamespace_ = pair.second;
    pairs_.push_back(std::move(pair));
    return S_OK;
}

bool NamespaceBindings::FindPrefix(std::u16string_view uri, bool skipEmpty, std::u16string* prefix) const
{
    for (const auto& [p, u] : pairs_) {
        if (u == uri && !(skipEmpty && p.empty())) {
            *prefix = p;
            return true;
        }
    }
    return false;
}

} // namespace UICore
