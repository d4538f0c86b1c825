/*
 * Holds pairs of namespace prefix and URI and finds them by either part or by both. The pairs
 * stand in one vector in the order they were added, and three hash indexes refer to them by
 * position: one for the exact pair, one for the first pair of a URI and one for the first pair of
 * a prefix. AddNamespace fills all three, and the lookups go through the index that suits their
 * question. Pairs are never removed once indexed, so the positions stay valid.
 */
#include "printticket/XmlNamespaceManager.h"

#include <functional>

#include "platform/WinError.h"

namespace PTProvider {

namespace {

// The slot count must be a power of two, because Probe uses the count minus 1 as a bit mask;
// doubling keeps it so.
constexpr std::size_t kFirstSlots = 16;

std::size_t HashText(std::u16string_view text) { return std::hash<std::u16string_view>()(text); }

// The factor makes the order count: hashes 3 and 5 give 98, but 5 and 3 give 158.
std::size_t Combined(std::size_t prefixHash, std::size_t uriHash) { return prefixHash * 31 + uriHash; }

} // namespace

std::size_t CXmlNamespaceManager::HashOf(const Pair& pair, Key key)
{
    switch (key) {
    case Key::Prefix: return pair.prefixHash;
    case Key::Uri: return pair.uriHash;
    case Key::Both: return Combined(pair.prefixHash, pair.uriHash);
    }
    return 0;
}

template <typename Slots, typename Matches>
auto& CXmlNamespaceManager::Probe(Slots& slots, const std::vector<Pair>& pairs, std::size_t hash, Matches matches)
{
    // With 16 slots, hash 35 starts at slot 3 and goes on to 4, 5 and so on, wrapping from 15 to
    // 0. The loop ends only at a match or an empty slot, so the index must never be full.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        auto& slot = slots[at];
        if (slot == 0 || matches(pairs[slot - 1]))
            return slot;
    }
}

template <typename Matches>
std::uint32_t CXmlNamespaceManager::Find(const Index& index, std::size_t hash, Matches matches) const
{
    // An index without slots must not reach Probe, whose mask would wrap around and point outside
    // the vector.
    return index.slots.empty() ? 0 : Probe(index.slots, pairs_, hash, matches);
}

bool CXmlNamespaceManager::Insert(Index& index, Key key, std::size_t position)
{
    // At most half the slots in use, so that a probe ends soon at an empty one.
    if ((index.used + 1) * 2 > index.slots.size()) {
        // The ninth entry doubles 16 slots to 32, since 9 * 2 exceeds 16. Entries move to new
        // places because the mask changes; they are already distinct, so the matcher refuses all
        // and only an empty slot is taken.
        std::vector<std::uint32_t> old = std::move(index.slots);
        index.slots.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
        for (std::uint32_t slot : old) {
            if (slot != 0)
                Probe(index.slots, pairs_, HashOf(pairs_[slot - 1], key), [](const Pair&) { return false; }) = slot;
        }
    }
    const Pair& added = pairs_[position];
    std::uint32_t& slot = Probe(index.slots, pairs_, HashOf(added, key), [&](const Pair& held) {
        switch (key) {
        case Key::Prefix: return held.prefixHash == added.prefixHash && held.prefix == added.prefix;
        case Key::Uri: return held.uriHash == added.uriHash && held.uri == added.uri;
        case Key::Both:
            return held.prefixHash == added.prefixHash && held.uriHash == added.uriHash &&
                   held.prefix == added.prefix && held.uri == added.uri;
        }
        return false;
    });
    if (slot != 0)
        return false;
    // Slots hold the position plus 1, as 0 marks an empty slot.
    slot = static_cast<std::uint32_t>(position + 1);
    ++index.used;
    return true;
}

HRESULT CXmlNamespaceManager::AddNamespace(const WCHAR* prefix, const WCHAR* uri, DWORD mark)
{
    if (!prefix || !uri)
        return E_INVALIDARG;
    // Keeps position plus 1 within the 32 bits of a slot.
    if (pairs_.size() >= UINT32_MAX - 1)
        return E_OUTOFMEMORY;
    const std::u16string_view prefixText(prefix);
    const std::u16string_view uriText(uri);
    pairs_.push_back(
        Pair{std::u16string(prefixText), std::u16string(uriText), mark, HashText(prefixText), HashText(uriText)});
    const std::size_t position = pairs_.size() - 1;
    // The pair is stored first because Insert reads it by position. A pair already held is taken
    // out again before the other indexes can refer to it, and the earlier pair keeps its mark.
    if (!Insert(held_, Key::Both, position)) {
        pairs_.pop_back();
        return S_OK;
    }
    // An index that already has the URI (or the prefix) keeps its first pair.
    Insert(firstOfUri_, Key::Uri, position);
    // After a/u1, b/u1 and a/u2, FindPrefix of u1 gives a, and FindUri of a gives u1.
    Insert(firstOfPrefix_, Key::Prefix, position);
    return S_OK;
}

HRESULT CXmlNamespaceManager::MarkDeclared(const WCHAR* prefix, const WCHAR* uri)
{
    if (!prefix || !uri)
        return E_INVALIDARG;
    const std::u16string_view prefixText(prefix);
    const std::u16string_view uriText(uri);
    const std::uint32_t slot = Find(held_, Combined(HashText(prefixText), HashText(uriText)),
                                    [&](const Pair& held) { return held.prefix == prefixText && held.uri == uriText; });
    if (slot == 0)
        return S_FALSE;
    // The mark is not part of any hash, so it can change without touching the indexes.
    pairs_[slot - 1].mark = 1;
    return S_OK;
}

HRESULT CXmlNamespaceManager::FindPrefix(const WCHAR* uri, std::u16string& prefix, DWORD* mark) const
{
    if (!uri)
        return E_INVALIDARG;
    const std::u16string_view uriText(uri);
    const std::uint32_t slot = Find(firstOfUri_, HashText(uriText),
                                    [&](const Pair& held) { return held.uri == uriText; });
    // S_FALSE counts as success for SUCCEEDED, so callers must compare with S_OK; prefix and mark
    // are untouched here.
    if (slot == 0)
        return S_FALSE;
    const Pair& pair = pairs_[slot - 1];
    prefix = pair.prefix;
    if (mark)
        *mark = pair.mark;
    return S_OK;
}

HRESULT CXmlNamespaceManager::FindUri(const WCHAR* prefix, std::u16string& uri) const
{
    if (!prefix)
        return E_INVALIDARG;
    const std::u16string_view prefixText(prefix);
    const std::uint32_t slot = Find(firstOfPrefix_, HashText(prefixText),
                                    [&](const Pair& held) { return held.prefix == prefixText; });
    if (slot == 0)
        return S_FALSE;
    uri = pairs_[slot - 1].uri;
    return S_OK;
}

} // namespace PTProvider
