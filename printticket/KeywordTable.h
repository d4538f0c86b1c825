// The keywords every conversion pass walks, in their fixed order, and the
// other fixed tables of the per-call manager: the versions the provider
// speaks and the namespaces it announces.
#pragma once

#include "platform/WinTypes.h"
#include "printticket/KeywordName.h"

namespace PTProvider {

struct KeywordTableRow {
    const WCHAR* name;
    const WCHAR* uri;
};

inline constexpr int kKeywordTableRows = 24;
extern const KeywordTableRow KeywordTable[kKeywordTableRows];

// The 1-based row of the pair; -1 when it is not a row or an argument is missing.
int FindKeywordIndex(const WCHAR* name, const WCHAR* uri);
// E_FAIL for row 0 or a row above the table.
HRESULT GetKeywordByIndex(int row, KeywordName* pair);
// Every pair in table order (the list emptied first).
HRESULT GetKeywordList(KeywordList* list);

int GetVersionCount();
// -1 outside 0..GetVersionCount()-1.
int GetVersion(int index);
int GetMaxVersion();
int GetNamespaceCount();
// The private keyword namespace, then the BPE namespace; null outside.
const WCHAR* GetNamespace(int index);
const WCHAR* GetDeviceNamespace();

} // namespace PTProvider
