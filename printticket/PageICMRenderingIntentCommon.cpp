/*
 * Binds the keyword to function 102 and limits the intents it passes on.
 */
#include "printticket/PageICMRenderingIntentCommon.h"

namespace PTProvider {

namespace {

constexpr FeatureKeywordRow kRow{u"PageICMRenderingIntent", kKeywordsNamespace, 102, 19007};

} // namespace

CPageICMRenderingIntentCommon::CPageICMRenderingIntentCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kRow, holder)
{
}

// Serves both directions: 0 or 7 becomes 2.
LONG CPageICMRenderingIntentCommon::Convert(LONG value) { return value == 1 || value == 3 || value == 4 ? value : 2; }

} // namespace PTProvider
