// Ordered (prefix, namespace URI) pairs of one document with its default
// namespace, shared by the two namespace holders of the XML layers.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "platform/xml/XmlNamedNodeMap.h"
#include "platform/xml/XmlNode.h"

namespace UICore {

class NamespaceBindings {
public:
    // An identical pair is held once; an empty prefix makes the URI the
    // default namespace (a later one replaces it).
    HRESULT Add(LPCWSTR prefix, LPCWSTR uri);
    // The prefix of the first pair with that URI, passing over empty prefixes
    // when asked; false when none.
    bool FindPrefix(std::u16string_view uri, bool skipEmpty, std::u16string* prefix) const;
    const std::u16string& DefaultNamespace() const { return defaultNamespace_; }
    void SetDefaultNamespace(std::u16string uri) { defaultNamespace_ = std::move(uri); }
    std::size_t Count() const { return pairs_.size(); }

private:
    struct Pair {
        std::u16string prefix;
        std::u16string uri;
    };
    // A pair as the indexes see it: views of a held pair's texts (or of the
    // texts being added, while they are looked up).
    using PairView = std::pair<std::u16string_view, std::u16string_view>;
    struct PairHash {
        std::size_t operator()(const PairView& pair) const;
    };
    // Where the pairs of one URI begin: the first pair, and the first with a
    // non-empty prefix (indexes into pairs_).
    struct FirstOfUri {
        std::size_t any = 0;
        std::size_t prefixed = SIZE_MAX;
    };

    // A deque, so that a held pair's texts never move and the indexes can
    // view them instead of holding copies.
    std::deque<Pair> pairs_;
    // The pairs held and the first pairs of each URI, so that adding a
    // document's declarations and looking them up stay linear in their number.
    std::unordered_set<PairView, PairHash> held_;
    std::unordered_map<std::u16string_view, FirstOfUri> firstOfUri_;
    std::u16string defaultNamespace_;
};

// Adds every namespace declaration among the element's attributes, in
// document order ("xmlns" binds the empty prefix); the first failure ends it.
template <typename Holder>
HRESULT AddNamespaceDeclarations(const zq::xml::XmlNode& element, Holder& holder)
{
    constexpr std::u16string_view kPrefixed = u"xmlns:";
    zq::xml::XmlNamedNodeMap attributes = element.attributes();
    for (long i = 0; i < attributes.length(); ++i) {
        zq::xml::XmlNode attribute = attributes.item(i);
        std::u16string name = attribute.nodeName();
        std::u16string value = attribute.nodeValue().value_or(u"");
        HRESULT hr = S_OK;
        if (name == u"xmlns")
            hr = holder.Add(u"", value.c_str());
        else if (name.starts_with(kPrefixed))
            hr = holder.Add(name.substr(kPrefixed.size()).c_str(), value.c_str());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace UICore
