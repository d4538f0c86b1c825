#include "settings/NamespaceBindings.h"

#include <functional>

#include "platform/xml/XmlNamedNodeMap.h"

namespace UICore {

std::size_t NamespaceBindings::PairHash::operator()(const std::pair<std::u16string, std::u16string>& pair) const
{
    const std::hash<std::u16string> hash;
    return hash(pair.first) * 31 + hash(pair.second);
}

HRESULT NamespaceBindings::Add(LPCWSTR prefix, LPCWSTR uri)
{
    if (prefix == nullptr || uri == nullptr)
        return E_INVALIDARG;
    std::pair<std::u16string, std::u16string> pair(prefix, uri);
    if (held_.count(pair) != 0)
        return S_OK;
    if (pair.first.empty())
        defaultNamespace_ = pair.second;
    const std::size_t index = pairs_.size();
    const auto first = firstOfUri_.try_emplace(pair.second, FirstOfUri{index}).first;
    if (!pair.first.empty() && first->second.prefixed == SIZE_MAX)
        first->second.prefixed = index;
    pairs_.push_back(pair);
    held_.insert(std::move(pair));
    return S_OK;
}

bool NamespaceBindings::FindPrefix(std::u16string_view uri, bool skipEmpty, std::u16string* prefix) const
{
    const auto it = firstOfUri_.find(std::u16string(uri));
    if (it == firstOfUri_.end())
        return false;
    const std::size_t index = skipEmpty ? it->second.prefixed : it->second.any;
    if (index == SIZE_MAX)
        return false;
    *prefix = pairs_[index].first;
    return true;
}

} // namespace UICore
