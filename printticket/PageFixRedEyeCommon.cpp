/*
 * Binds the keyword to function 212 through a constant row; everything beyond the on/off
 * conversion is inherited.
 */
#include "printticket/PageFixRedEyeCommon.h"

namespace PTProvider {

namespace {

constexpr FeatureKeywordRow kRow{u"PageFixRedEye",       kPrivateNamespace, 212, 19011, ValidateForm::ReadThenWrite,
                                 MissingListAnswer::Fail};

} // namespace

CPageFixRedEyeCommon::CPageFixRedEyeCommon(CPTDataManagerCommon* holder) : CStandardFeatureKeyword(kRow, holder) {}

} // namespace PTProvider
