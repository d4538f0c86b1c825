#include "printticket/XmlNamespaceManager.h"

#include <algorithm>

#include "platform/WinError.h"

namespace PTProvider {

HRESULT CXmlNamespaceManager::AddNamespace(const WCHAR* prefix, const WCHAR* uri, DWORD mark)
{
    if (!prefix || !uri)
        return E_INVALIDARG;
    Pair pair(prefix, uri);
    if (std::find(pairs_.begin(), pairs_.end(), pair) != pairs_.end())
        return S_OK;
    pairs_.push_back(pair);
    marks_[pair] = mark;
    return S_OK;
}

HRESULT CXmlNamespaceManager::MarkDeclared(const WCHAR* prefix, const WCHAR* uri)
{
    if (!prefix || !uri)
        return E_INVALIDARG;
    auto it = marks_.find(Pair(prefix, uri));
    if (it == marks_.end())
        return S_FALSE;
    it->second = 1;
    return S_OK;
}

HRESULT CXmlNamespaceManager::FindPrefix(const WCHAR* uri, std::u16string& prefix, DWORD* mark) const
{
    if (!uri)
        return E_INVALIDARG;
    for (const Pair& pair : pairs_) {
        if (pair.second == uri) {
            prefix = pair.first;
            if (mark)
                *mark = marks_.at(pair);
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CXmlNamespaceManager::FindUri(const WCHAR* prefix, std::u16string& uri) const
{
    if (!prefix)
        return E_INVALIDARG;
    for (const Pair& pair : pairs_) {
        if (pair.first == prefix) {
            uri = pair.second;
            return S_OK;
        }
    }
    return S_FALSE;
}

} // namespace PTProvider
