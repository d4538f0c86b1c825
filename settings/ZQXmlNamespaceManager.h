// The namespace prefixes of one document, in the order they were declared.
#pragma once

#include <string>

#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "settings/NamespaceBindings.h"

class CZQXmlNamespaceManager {
public:
    CZQXmlNamespaceManager() = default;
    virtual ~CZQXmlNamespaceManager() = default;

    // An identical pair is held once; an empty prefix makes the URI the default.
    HRESULT AddNamespace(LPCWSTR prefix, LPCWSTR uri) { return bindings_.Add(prefix, uri); }
    HRESULT Add(LPCWSTR prefix, LPCWSTR uri) { return bindings_.Add(prefix, uri); }
    // The first non-empty prefix bound to the URI: 0; none: 1.
    HRESULT GetPrefix(LPCWSTR uri, std::u16string* prefix) const;
    const std::u16string& DefaultNamespace() const { return bindings_.DefaultNamespace(); }
    std::size_t Count() const { return bindings_.Count(); }

private:
    UICore::NamespaceBindings bindings_;
};
