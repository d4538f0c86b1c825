/*
 * Looks up prefixes and the default namespace in the bindings; S_FALSE means none was found, and
 * GetDefaultNamespace then leaves the output string as it was.
 */
#include "settings/CfgXmlNamespaceList.h"

namespace UICore {

HRESULT CCfgXmlNamespaceList::PrefixOf(LPCWSTR uri, std::u16string* prefix) const
{
    if (uri == nullptr || prefix == nullptr)
        return E_INVALIDARG;
    return bindings_.FindPrefix(uri, false, prefix) ? S_OK : S_FALSE;
}

HRESULT CCfgXmlNamespaceList::GetDefaultNamespace(std::u16string* uri) const
{
    if (uri == nullptr)
        return E_INVALIDARG;
    if (DefaultNamespace().empty())
        return S_FALSE;
    *uri = DefaultNamespace();
    return S_OK;
}

} // namespace UICore
