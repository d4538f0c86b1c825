/*
 * Decides whether the current settings print in colour by ruling out the monochrome cases one
 * after another; what none of them catches counts as colour.
 */
#include "ddi/FunctionCapColorDeviceCommon.h"

#include <algorithm>
#include <array>

namespace DDI {

namespace {

constexpr DWORD kMonochromeElement = 1;
constexpr DWORD kColorElement = 2;
constexpr DWORD kColorKindFunction = 155;
// Elements of function 155 that print without colour.
constexpr std::array<DWORD, 4> kMonochromeKinds = {2, 4, 6, 8};

} // namespace

int CFunctionCapColorDeviceCommon::IsColorDevice()
{
    if (!IsReady())
        return 1;
    if (!IsFunctionAvailable())
        return 0;
    // Both conditions are needed: with the colour element unavailable, the answer is still 1
    // unless the monochrome element is current.
    if (!IsElementAvailable(kColorElement) && IsCurrentElement(kMonochromeElement))
        return 0;
    DWORD kind = 0;
    // A failed read of function 155 rules nothing out.
    if (ReadCurrentEid(kColorKindFunction, &kind) &&
        std::find(kMonochromeKinds.begin(), kMonochromeKinds.end(), kind) != kMonochromeKinds.end())
        return 0;
    return 1;
}

} // namespace DDI
