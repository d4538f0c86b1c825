// The prefixes a PrintTicket document binds to namespaces: those its root
// declares (marked 1) and those only known to the provider (marked 0), in
// the order they were added.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace PTProvider {

class CXmlNamespaceManager {
public:
    // E_INVALIDARG for a missing argument; nothing changes for a pair already known.
    HRESULT AddNamespace(const WCHAR* prefix, const WCHAR* uri, DWORD mark);
    // 1 when the pair is not known; otherwise marks it declared, 0.
    HRESULT MarkDeclared(const WCHAR* prefix, const WCHAR* uri);
    // The first pair of the URI (exact comparison): 0 with its prefix and
    // mark; 1 when none.
    HRESULT FindPrefix(const WCHAR* uri, std::u16string& prefix, DWORD* mark = nullptr) const;
    // The URI of the first pair of the prefix; 1 when none.
    HRESULT FindUri(const WCHAR* prefix, std::u16string& uri) const;

private:
    using Pair = std::pair<std::u16string, std::u16string>;
    std::vector<Pair> pairs_;
    std::map<Pair, DWORD> marks_;
};

} // namespace PTProvider
