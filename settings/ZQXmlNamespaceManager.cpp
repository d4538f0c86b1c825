#include "settings/ZQXmlNamespaceManager.h"

HRESULT CZQXmlNamespaceManager::AddNamespace(LPCWSTR prefix, LPCWSTR uri)
{
    if (prefix == nullptr || uri == nullptr)
        return E_INVALIDARG;
    std::pair<std::u16string, std::u16string> binding(prefix, uri);
    for (const auto& held : bindings_) {
        if (held == binding)
            return S_OK;
    }
    if (binding.first.empty())
        defaultNamespace_ = binding.second;
    bindings_.push_back(std::move(binding));
    return S_OK;
}

HRESULT CZQXmlNamespaceManager::GetPrefix(LPCWSTR uri, std::u16string* prefix) const
{
    if (uri == nullptr || prefix == nullptr)
        return E_INVALIDARG;
    for (const auto& [p, u] : bindings_) {
        if (!p.empty() && u == uri) {
            *prefix = p;
            return S_OK;
        }
    }
    return S_FALSE;
}
