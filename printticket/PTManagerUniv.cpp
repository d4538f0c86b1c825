/*
 * Supplies the base class with its tables and objects. The lookups pass straight to the
 * namespace's free functions of the same names, while CreateDataManager and CreateKeyword add what
 * this object carries: maker_ and the current data holder.
 */
#include "printticket/PTManagerUniv.h"

#include "platform/WinError.h"
#include "printticket/KeywordFactory.h"
#include "printticket/KeywordTable.h"
#include "printticket/PTDataManagerUniv.h"
#include "printticket/PTNamespaces.h"

namespace PTProvider {

int CPTManagerUniv::FindKeywordIndex(const WCHAR* name, const WCHAR* uri)
{
    // The PTProvider:: qualifier is needed here and in the forwarders below: without it the name
    // would find this member first and the call would recurse without end.
    return PTProvider::FindKeywordIndex(name, uri);
}

HRESULT CPTManagerUniv::GetKeywordByIndex(int row, KeywordName* pair)
{
    return PTProvider::GetKeywordByIndex(row, pair);
}

HRESULT CPTManagerUniv::GetKeywordList(KeywordList* list) { return PTProvider::GetKeywordList(list); }

int CPTManagerUniv::GetVersionCount() { return PTProvider::GetVersionCount(); }

int CPTManagerUniv::GetVersion(int index) { return PTProvider::GetVersion(index); }

int CPTManagerUniv::GetMaxVersion() { return PTProvider::GetMaxVersion(); }

int CPTManagerUniv::GetNamespaceCount() { return PTProvider::GetNamespaceCount(); }

const WCHAR* CPTManagerUniv::GetNamespace(int index) { return PTProvider::GetNamespace(index); }

const WCHAR* CPTManagerUniv::GetDeviceNamespace() { return PTProvider::GetDeviceNamespace(); }

std::unique_ptr<CPTDataManagerCommon> CPTManagerUniv::CreateDataManager(IXMLDOMDocument2* ticket, HANDLE printer,
                                                                        DWORD size, const DEVMODEW* devMode)
{
    try {
        auto holder = std::make_unique<CPTDataManagerUniv>(maker_);
        // A holder whose Initialize returns false is destroyed on this return, so the caller gets
        // either an initialized holder or null, also when something throws.
        if (!holder->Initialize(printer, ticket, size, devMode, PresetNamespaceTable, kPresetNamespaceCount))
            return nullptr;
        return holder;
    } catch (...) {
        return nullptr;
    }
}

HRESULT CPTManagerUniv::CreateKeyword(const WCHAR* name, const WCHAR* uri, std::unique_ptr<IKeywordRoot>* keyword)
{
    // DataHolder() is read at each call and is null until a holder has been set, so the holder has
    // to be made before the keywords.
    return PTProvider::CreateKeyword(name, uri, DataHolder(), keyword);
}

} // namespace PTProvider
