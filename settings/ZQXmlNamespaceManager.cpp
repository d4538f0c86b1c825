/*
 * Turns the prefix lookup in bindings_ into a result code, refusing null arguments first.
 */
#include "settings/ZQXmlNamespaceManager.h"

HRESULT CZQXmlNamespaceManager::GetPrefix(LPCWSTR uri, std::u16string* prefix) const
{
    if (uri == nullptr || prefix == nullptr)
        return E_INVALIDARG;
    return bindings_.FindPrefix(uri, true, prefix) ? S_OK : S_FALSE;
}
