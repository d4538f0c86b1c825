// The per-call manager of every product line: the fixed tables, the data
// holder made over the provider's data-manager maker, and the keyword
// factory.
#pragma once

#include "printticket/PTDataManagerAccess.h"
#include "printticket/PTManagerCommon.h"

namespace PTProvider {

class CPTManagerUniv : public CPTManagerCommon {
public:
    CPTManagerUniv(HANDLE printer, PTDataManagerMaker maker) : CPTManagerCommon(printer), maker_(std::move(maker)) {}

    int FindKeywordIndex(const WCHAR* name, const WCHAR* uri) override;
    HRESULT GetKeywordByIndex(int row, KeywordName* pair) override;
    HRESULT GetKeywordList(KeywordList* list) override;
    int GetVersionCount() override;
    int GetVersion(int index) override;
    int GetMaxVersion() override;
    int GetNamespaceCount() override;
    const WCHAR* GetNamespace(int index) override;
    const WCHAR* GetDeviceNamespace() override;
    std::unique_ptr<CPTDataManagerCommon> CreateDataManager(IXMLDOMDocument2* ticket, HANDLE printer, DWORD size,
                                                            const DEVMODEW* devMode) override;
    HRESULT CreateKeyword(const WCHAR* name, const WCHAR* uri, std::unique_ptr<IKeywordRoot>* keyword) override;

private:
    PTDataManagerMaker maker_;
};

} // namespace PTProvider
