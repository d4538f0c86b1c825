/*
 * Turns a keyword's name and namespace URI into a new object of the class that implements it.
 * CreateKeyword looks the pair up in kKeywordClasses and calls the maker function stored in the
 * row, which passes the data holder to the constructor. Most rows use the Make template; the
 * imageable size and the destination colour profile use makers that first choose a class by the
 * holder's product line. The caller owns the result and sees it only as IKeywordRoot.
 */
#include "printticket/KeywordFactory.h"

#include <string_view>

#include "platform/WinError.h"
#include "printticket/DocumentCollateCommon.h"
#include "printticket/JobAPPrinterUtilityPathCommon.h"
#include "printticket/JobBPECalibrationDueCommon.h"
#include "printticket/JobBPELastCalibrationCommon.h"
#include "printticket/JobBindAllDocumentsCommon.h"
#include "printticket/JobCopiesAllDocumentsCommon.h"
#include "printticket/JobDuplexAllDocumentsContiguouslyCommon.h"
#include "printticket/JobHolePunchCommon.h"
#include "printticket/JobNUpAllDocumentsContiguouslyCommon.h"
#include "printticket/JobSortingCommon.h"
#include "printticket/JobStapleAllDocumentsCommon.h"
#include "printticket/JobUserNameCommon.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PageBorderlessCommon.h"
#include "printticket/PageColorManagementCommon.h"
#include "printticket/PageDestinationColorProfileInk.h"
#include "printticket/PageDevmodeSnapshotCommon.h"
#include "printticket/PageFixRedEyeCommon.h"
#include "printticket/PageICMRenderingIntentCommon.h"
#include "printticket/PageImageableSizeInk.h"
#include "printticket/PageInputBinCommon.h"
#include "printticket/PageMediaSizeCommon.h"
#include "printticket/PageMediaTypeCommon.h"
#include "printticket/PageOrientationCommon.h"
#include "printticket/PageOutputColorCommon.h"
#include "printticket/PageOutputQualityCommon.h"
#include "printticket/PageResolutionCommon.h"

namespace PTProvider {

namespace {

using KeywordMaker = std::unique_ptr<IKeywordRoot> (*)(CPTDataManagerCommon* holder);

// Gives each keyword class a function of the same signature, so that its address fits the table's
// make column. The class needs a constructor that takes the holder.
template <class Keyword>
std::unique_ptr<IKeywordRoot> Make(CPTDataManagerCommon* holder)
{
    return std::make_unique<Keyword>(holder);
}

// The ink line and the third line have their own imageable area (widened on
// borderless pages) and carry the destination profile's lookup-table id.
bool InkFamily(const CPTDataManagerCommon* holder)
{
    constexpr int kInkLine = 1;
    constexpr int kThirdLine = 3;
    // Without a holder the line is 0, which is not in the family, so the common classes are
    // chosen.
    const int line = holder ? holder->ProductLine() : 0;
    return line == kInkLine || line == kThirdLine;
}

// The class is settled here, once, from the holder's product line at the time of creation. The
// holder must therefore know its line before the keyword is made.
std::unique_ptr<IKeywordRoot> MakeImageableSize(CPTDataManagerCommon* holder)
{
    if (InkFamily(holder))
        return std::make_unique<CPageImageableSizeInk>(holder);
    return std::make_unique<CPageImageableSizeCommon>(holder);
}

// Same choice as MakeImageableSize, so both keywords of one holder come from the same family.
std::unique_ptr<IKeywordRoot> MakeDestinationColorProfile(CPTDataManagerCommon* holder)
{
    if (InkFamily(holder))
        return std::make_unique<CPageDestinationColorProfileInk>(holder);
    return std::make_unique<CPageDestinationColorProfileCommon>(holder);
}

// Ties a pair to its maker. Name and URI point to constant strings that the row does not own.
struct KeywordClassRow {
    const WCHAR* name;
    const WCHAR* uri;
    // Null for a keyword whose class the module does not have yet: its pair
    // fails as an unknown one does.
    KeywordMaker make;
};

// The lookup is by pair, so the order of the rows does not matter as long as no pair appears
// twice; of two equal pairs the first would win. A new keyword needs its header included above and
// a row here, and also a row in KeywordTable if it is to be listed there.
constexpr KeywordClassRow kKeywordClasses[] = {
    {u"PageOrientation", kKeywordsNamespace, &Make<CPageOrientationCommon>},
    {u"PageInputBin", kKeywordsNamespace, &Make<CPageInputBinCommon>},
    {u"PageMediaSize", kKeywordsNamespace, &Make<CPageMediaSizeCommon>},
    {u"PageMediaType", kKeywordsNamespace, &Make<CPageMediaTypeCommon>},
    {u"DocumentCollate", kKeywordsNamespace, &Make<CDocumentCollateCommon>},
    {u"JobDuplexAllDocumentsContiguously", kKeywordsNamespace, &Make<CJobDuplexAllDocumentsContiguouslyCommon>},
    {u"PageColorManagement", kKeywordsNamespace, &Make<CPageColorManagementCommon>},
    {u"PageICMRenderingIntent", kKeywordsNamespace, &Make<CPageICMRenderingIntentCommon>},
    {u"PageOutputColor", kKeywordsNamespace, &Make<CPageOutputColorCommon>},
    {u"JobCopiesAllDocuments", kKeywordsNamespace, &Make<CJobCopiesAllDocumentsCommon>},
    {u"PageDevmodeSnapshot", kPrivateNamespace, &Make<CPageDevmodeSnapshotCommon>},
    {u"PageImageableSize", kKeywordsNamespace, &MakeImageableSize},
    {u"PageBorderless", kKeywordsNamespace, &Make<CPageBorderlessCommon>},
    {u"PageResolution", kKeywordsNamespace, &Make<CPageResolutionCommon>},
    {u"PageOutputQuality", kKeywordsNamespace, &Make<CPageOutputQualityCommon>},
    {u"PageFixRedEye", kPrivateNamespace, &Make<CPageFixRedEyeCommon>},
    {u"PageDestinationColorProfile", kKeywordsNamespace, &MakeDestinationColorProfile},
    {u"JobNUpAllDocumentsContiguously", kKeywordsNamespace, &Make<CJobNUpAllDocumentsContiguouslyCommon>},
    {u"JobBindAllDocuments", kKeywordsNamespace, &Make<CJobBindAllDocumentsCommon>},
    {u"JobStapleAllDocuments", kKeywordsNamespace, &Make<CJobStapleAllDocumentsCommon>},
    {u"JobHolePunch", kKeywordsNamespace, &Make<CJobHolePunchCommon>},
    {u"JobSorting", kPrivateNamespace, &Make<CJobSortingCommon>},
    {u"JobUserName", kPrivateNamespace, &Make<CJobUserNameCommon>},
    {u"JobBPECalibrationDue", kBpeNamespace, &Make<CJobBPECalibrationDueCommon>},
    {u"JobBPELastCalibration", kBpeNamespace, &Make<CJobBPELastCalibrationCommon>},
    {u"JobAPPrinterUtilityPath", kBpeNamespace, &Make<CJobAPPrinterUtilityPathCommon>},
};

// Both parts must match exactly, including case. JobSorting is found with the private namespace
// but not with the keywords namespace.
const KeywordClassRow* FindClass(const WCHAR* name, const WCHAR* uri)
{
    // A string_view must not be built from a null pointer, so this test has to come before the
    // loop.
    if (!name || !uri)
        return nullptr;
    for (const KeywordClassRow& row : kKeywordClasses) {
        // Compares the characters, not the pointers, so strings read from a ticket match the
        // literals.
        if (std::u16string_view(row.name) == name && std::u16string_view(row.uri) == uri)
            return &row;
    }
    return nullptr;
}

} // namespace

HRESULT CreateKeyword(const WCHAR* name, const WCHAR* uri, CPTDataManagerCommon* holder,
                      std::unique_ptr<IKeywordRoot>* keyword)
{
    if (!keyword)
        return E_INVALIDARG;
    // Done before the lookup, so whatever the caller's pointer held is destroyed even when the
    // call then fails.
    keyword->reset();
    const KeywordClassRow* row = FindClass(name, uri);
    if (!row || !row->make)
        return E_FAIL;
    // Allocation and the keyword constructors may throw. The exception is turned into E_FAIL here,
    // so callers need to check only the HRESULT.
    try {
        *keyword = row->make(holder);
    } catch (...) {
        keyword->reset();
        return E_FAIL;
    }
    return S_OK;
}

} // namespace PTProvider
