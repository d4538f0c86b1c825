/*
 * Binds the DocumentCollate keyword to its settings function and mapping through one constant row;
 * the base class CStandardFeatureKeyword receives that row and the holder and does the rest.
 */
#include "printticket/DocumentCollateCommon.h"

#include "printticket/PTNamespaces.h"

namespace PTProvider {

namespace {

constexpr DWORD kCollateFunction = 15;
constexpr WORD kCollateMapping = 19005;

constexpr FeatureKeywordRow kDocumentCollateRow = {u"DocumentCollate", kKeywordsNamespace, kCollateFunction,
                                                   kCollateMapping};

} // namespace

CDocumentCollateCommon::CDocumentCollateCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kDocumentCollateRow, holder)
{
}

} // namespace PTProvider
