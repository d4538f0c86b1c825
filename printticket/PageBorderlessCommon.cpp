/*
 * Ties the PageBorderless keyword to function 213 by handing one constant row to
 * CStandardFeatureKeyword, which does the work.
 */
#include "printticket/PageBorderlessCommon.h"

namespace PTProvider {

namespace {

constexpr FeatureKeywordRow kRow{u"PageBorderless",           kKeywordsNamespace,     213, 19008,
                                 ValidateForm::ReadThenWrite, MissingListAnswer::Fail};

} // namespace

CPageBorderlessCommon::CPageBorderlessCommon(CPTDataManagerCommon* holder) : CStandardFeatureKeyword(kRow, holder) {}

} // namespace PTProvider
