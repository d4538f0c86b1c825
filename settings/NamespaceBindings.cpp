/*
 * Keeps namespace declarations in the order they were added and finds a prefix for a URI. Add
 * appends to the deque first and then feeds two hash indexes whose keys view the stored texts, so
 * FindPrefix needs one lookup and no scan.
 */
#include "settings/NamespaceBindings.h"

#include <functional>

#include "platform/xml/XmlNamedNodeMap.h"

namespace UICore {

std::size_t NamespaceBindings::PairHash::operator()(const PairView& pair) const
{
    const std::hash<std::u16string_view> hash;
    return hash(pair.first) * 31 + hash(pair.second);
}

HRESULT NamespaceBindings::Add(LPCWSTR prefix, LPCWSTR uri)
{
    if (prefix == nullptr || uri == nullptr)
        return E_INVALIDARG;
    // Looked up by the caller's texts: a pair already held costs no copy.
    if (held_.count(PairView(prefix, uri)) != 0)
        return S_OK;
    const Pair& pair = pairs_.emplace_back(Pair{prefix, uri});
    const std::size_t index = pairs_.size() - 1;
    if (pair.prefix.empty())
        defaultNamespace_ = pair.uri;
    const auto first = firstOfUri_.try_emplace(pair.uri, FirstOfUri{index}).first;
    // Filled once per URI, so the earliest non-empty prefix wins even when an empty one came
    // before it.
    if (!pair.prefix.empty() && first->second.prefixed == SIZE_MAX)
        first->second.prefixed = index;
    // The key must view the stored pair; the caller's texts may be gone after the call.
    held_.insert(PairView(pair.prefix, pair.uri));
    return S_OK;
}

bool NamespaceBindings::FindPrefix(std::u16string_view uri, bool skipEmpty, std::u16string* prefix) const
{
    const auto it = firstOfUri_.find(uri);
    if (it == firstOfUri_.end())
        return false;
    const std::size_t index = skipEmpty ? it->second.prefixed : it->second.any;
    if (index == SIZE_MAX)
        return false;
    *prefix = pairs_[index].prefix;
    return true;
}

} // namespace UICore
