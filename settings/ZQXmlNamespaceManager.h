// The namespace prefixes of one document, in the order they were declared.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/WinError.h"
#include "platform/WinTypes.h"

class CZQXmlNamespaceManager {
public:
    CZQXmlNamespaceManager() = default;
    virtual ~CZQXmlNamespaceManager() = default;

    // An identical pair is held once; an empty prefix makes the URI the default.
    HRESULT AddNamespace(LPCWSTR prefix, LPCWSTR uri);
    // The first non-empty prefix bound to the URI: 0; none: 1.
    HRESULT GetPrefix(LPCWSTR uri, std::u16string* prefix) const;
    const std::u16string& DefaultNamespace() const { return defaultNamespace_; }
    std::size_t Count() const { return bindings_.size(); }

private:
    std::vector<std::pair<std::u16string, std::u16string>> bindings_;
    std::u16string defaultNamespace_;
};
