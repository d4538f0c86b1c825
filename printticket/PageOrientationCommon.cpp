/*
 * Restricts the standard feature keyword to portrait and landscape by filtering values in both
 * directions, to the settings and back.
 */
#include "printticket/PageOrientationCommon.h"

#include "printticket/PTNamespaces.h"

namespace PTProvider {

namespace {

constexpr DWORD kOrientationFunction = 16;
constexpr WORD kOrientationMapping = 19004;
constexpr LONG kPortrait = 1;
constexpr LONG kLandscape = 2;

// Any other value becomes 0 rather than a default orientation: 1 and 2 pass unchanged, while 3
// gives 0.
LONG KnownOrientation(LONG value) { return value == kPortrait || value == kLandscape ? value : 0; }

constexpr FeatureKeywordRow kPageOrientationRow = {u"PageOrientation", kKeywordsNamespace, kOrientationFunction,
                                                   kOrientationMapping};

} // namespace

CPageOrientationCommon::CPageOrientationCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kPageOrientationRow, holder)
{
}

LONG CPageOrientationCommon::ToSettingValue(LONG value) { return KnownOrientation(value); }

LONG CPageOrientationCommon::FromSettingValue(LONG value) { return KnownOrientation(value); }

} // namespace PTProvider
