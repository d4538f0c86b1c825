// The prefixes a PrintTicket document binds to namespaces: those its root
// declares (marked 1) and those only known to the provider (marked 0), in
// the order they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    struct Pair {
        std::u16string prefix;
        std::u16string uri;
        DWORD mark;
        std::size_t prefixHash;
        std::size_t uriHash;
    };
    // An open-addressing index of pairs_: each slot holds a pair's position
    // plus 1, or 0 when empty. A document's root may declare any number of
    // namespaces, and every provider call reads them all again, so adding
    // and finding stay one step in the common case and allocate nothing but
    // the slots.
    struct Index {
        std::vector<std::uint32_t> slots;
        std::size_t used = 0;
    };
    enum class Key { Prefix, Uri, Both };

    static std::size_t HashOf(const Pair& pair, Key key);
    // The slot of the pair that matches (or the empty slot where it would go).
    template <typename Slots, typename Matches>
    static auto& Probe(Slots& slots, const std::vector<Pair>& pairs, std::size_t hash, Matches matches);
    // The slot of the pair that matches; 0 when none.
    template <typename Matches>
    std::uint32_t Find(const Index& index, std::size_t hash, Matches matches) const;
    // Adds the pair at `position` unless the index holds one with its key;
    // false when it did.
    bool Insert(Index& index, Key key, std::size_t position);

    std::vector<Pair> pairs_; // each pair once, in order of addition
    Index held_;              // every pair, by prefix and URI
    Index firstOfUri_;        // the first pair of each URI
    Index firstOfPrefix_;     // the first pair of each prefix
};

} // namespace PTProvider
