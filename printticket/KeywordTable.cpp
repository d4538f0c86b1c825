/*
 * Holds the fixed list of keywords and answers lookups on it in both directions, by pair and by
 * number. Keyword numbers start at 1, whereas the version and namespace getters count from 0. The
 * data is constant, so the functions share no changing state and can be called in any order.
 */
#include "printticket/KeywordTable.h"

#include <iterator>
#include <string_view>

#include "platform/WinError.h"
#include "printticket/PTNamespaces.h"

namespace PTProvider {

// A row's position is its keyword number less one: PageDevmodeSnapshot is 1 and JobUserName is 24.
// Inserting or moving a row renumbers those after it for callers of FindKeywordIndex and
// GetKeywordByIndex.
const KeywordTableRow KeywordTable[kKeywordTableRows] = {
    {u"PageDevmodeSnapshot", kPrivateNamespace},
    {u"PageInputBin", kKeywordsNamespace},
    {u"PageMediaSize", kKeywordsNamespace},
    {u"PageMediaType", kKeywordsNamespace},
    {u"PageOutputColor", kKeywordsNamespace},
    {u"PageOutputQuality", kKeywordsNamespace},
    {u"PageResolution", kKeywordsNamespace},
    {u"PageOrientation", kKeywordsNamespace},
    {u"JobDuplexAllDocumentsContiguously", kKeywordsNamespace},
    {u"PageColorManagement", kKeywordsNamespace},
    {u"PageICMRenderingIntent", kKeywordsNamespace},
    {u"DocumentCollate", kKeywordsNamespace},
    {u"JobNUpAllDocumentsContiguously", kKeywordsNamespace},
    {u"JobStapleAllDocuments", kKeywordsNamespace},
    {u"JobHolePunch", kKeywordsNamespace},
    {u"JobBindAllDocuments", kKeywordsNamespace},
    {u"JobSorting", kPrivateNamespace},
    {u"PageDestinationColorProfile", kKeywordsNamespace},
    {u"JobBPECalibrationDue", kBpeNamespace},
    {u"JobBPELastCalibration", kBpeNamespace},
    {u"JobAPPrinterUtilityPath", kBpeNamespace},
    {u"JobCopiesAllDocuments", kKeywordsNamespace},
    {u"PageImageableSize", kKeywordsNamespace},
    {u"JobUserName", kPrivateNamespace},
};

namespace {

// GetMaxVersion returns the first entry, so the highest version must stay in front.
constexpr int kVersions[] = {1};
const WCHAR* const kNamespaces[] = {kPrivateNamespace, kBpeNamespace};

} // namespace

// Returns the number that GetKeywordByIndex accepts, or -1 for an unknown pair or a null argument.
// Row 0 gives 1, so 0 is never returned.
int FindKeywordIndex(const WCHAR* name, const WCHAR* uri)
{
    if (!name || !uri)
        return -1;
    for (int row = 0; row < kKeywordTableRows; ++row) {
        if (std::u16string_view(KeywordTable[row].name) == name && std::u16string_view(KeywordTable[row].uri) == uri)
            return row + 1;
    }
    return -1;
}

HRESULT GetKeywordByIndex(int row, KeywordName* pair)
{
    if (!pair)
        return E_INVALIDARG;
    // Numbers 1 to kKeywordTableRows are valid; 0 and the -1 of a failed search are refused and
    // leave the pair unchanged.
    if (row < 1 || row > kKeywordTableRows)
        return E_FAIL;
    *pair = KeywordName{KeywordTable[row - 1].name, KeywordTable[row - 1].uri};
    return S_OK;
}

HRESULT GetKeywordList(KeywordList* list)
{
    if (!list)
        return E_INVALIDARG;
    // Earlier contents are dropped, so the list ends up with exactly the table's rows in table
    // order.
    list->clear();
    for (const KeywordTableRow& row : KeywordTable)
        list->push_back(KeywordName{row.name, row.uri});
    return S_OK;
}

int GetVersionCount() { return static_cast<int>(std::size(kVersions)); }

// An index out of range gives -1 instead of reading past the array.
int GetVersion(int index) { return index >= 0 && index < GetVersionCount() ? kVersions[index] : -1; }

int GetMaxVersion() { return GetVersion(0); }

int GetNamespaceCount() { return static_cast<int>(std::size(kNamespaces)); }

// The index counts from 0, and one out of range gives null, which callers must expect.
const WCHAR* GetNamespace(int index)
{
    return index >= 0 && index < GetNamespaceCount() ? kNamespaces[index] : nullptr;
}

const WCHAR* GetDeviceNamespace() { return kPrivateNamespace; }

} // namespace PTProvider
