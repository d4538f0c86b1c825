/*
 * Describes the paper source keyword by a single table row; the constructor passes function,
 * mapping, validation form and custom option name to the standard feature keyword, which does the
 * work.
 */
#include "printticket/PageInputBinCommon.h"

namespace PTProvider {

namespace {

constexpr DWORD kInputBinFunction = 7;
constexpr WORD kInputBinMapping = 19002;

} // namespace

CPageInputBinCommon::CPageInputBinCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(FeatureKeywordRow{u"PageInputBin", kKeywordsNamespace, kInputBinFunction,
                                                kInputBinMapping, ValidateForm::ReadThenWrite,
                                                MissingListAnswer::InvalidArgument, u"ZQCustomInputBin"},
                              holder)
{
}

} // namespace PTProvider
