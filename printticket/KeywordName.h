// A Print Schema keyword (or option) as the provider compares it: its local
// name and its namespace URI, ordered by name, then URI.
#pragma once

#include <string>
#include <tuple>
#include <vector>

namespace PTProvider {

struct KeywordName {
    std::u16string name;
    std::u16string uri;

    bool operator<(const KeywordName& other) const { return std::tie(name, uri) < std::tie(other.name, other.uri); }
    bool operator==(const KeywordName& other) const = default;
};

using KeywordList = std::vector<KeywordName>;

} // namespace PTProvider
