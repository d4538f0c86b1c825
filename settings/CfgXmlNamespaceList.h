// The namespaces a configuration document declares, in declaration order.
#pragma once

#include <string>

#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "settings/NamespaceBindings.h"

namespace UICore {

class CCfgXmlNamespaceList {
public:
    // An exact pair already held changes nothing; an empty prefix sets the
    // default namespace (a later one replaces it).
    HRESULT Add(LPCWSTR prefix, LPCWSTR uri) { return bindings_.Add(prefix, uri); }
    // The prefix of the first pair with that URI: 0; none: 1.
    HRESULT PrefixOf(LPCWSTR uri, std::u16string* prefix) const;
    // 0 with the default namespace URI; 1 when it is empty.
    HRESULT GetDefaultNamespace(std::u16string* uri) const;
    const std::u16string& DefaultNamespace() const { return bindings_.DefaultNamespace(); }
    void SetDefaultNamespace(std::u16string uri) { bindings_.SetDefaultNamespace(std::move(uri)); }

private:
    NamespaceBindings bindings_;
};

} // namespace UICore
