#include "settings/CfgXmlNamespaceList.h"

namespace UICore {

HRESULT CCfgXmlNamespaceList::Add(LPCWSTR prefix, LPCWSTR uri)
{
    if (prefix == nullptr || uri == nullptr)
        return E_INVALIDARG;
    std::pair<std::u16string, std::u16string> pair(prefix, uri);
    for (const auto& held : declared_) {
        if (held == pair)
            return S_OK;
    }
    if (pair.first.empty())
        defaultNamespace_ = pair.second;
    declared_.push_back(std::move(pair));
    return S_OK;
}

HRESULT CCfgXmlNamespaceList::PrefixOf(LPCWSTR uri, std::u16string* prefix) const
{
    if (uri == nullptr || prefix == nullptr)
        return E_INVALIDARG;
    for (const auto& [p, u] : declared_) {
        if (u == uri) {
            *prefix = p;
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CCfgXmlNamespaceList::GetDefaultNamespace(std::u16string* uri) const
{
    if (uri == nullptr)
        return E_INVALIDARG;
    if (defaultNamespace_.empty())
        return S_FALSE;
    *uri = defaultNamespace_;
    return S_OK;
}

} // namespace UICore
