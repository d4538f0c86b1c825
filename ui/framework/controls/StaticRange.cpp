/*
 * Shows the bounds of an integer function as a caption. LoadValue asks the settings engine for the
 * range, converts both ends if inches are chosen, and SetRangeText formats them; if the engine
 * gives no range, the old caption stays.
 */
#include "ui/framework/controls/StaticRange.h"

#include <cstdlib>
#include <string>

#include "platform/WideString.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {
namespace {

// The function that chooses the unit of lengths; 1 means inches.
constexpr DWORD kUnitFunction = 109;
constexpr DWORD kInches = 1;
constexpr long long kMillimetresPerHundredInches = 254;
constexpr std::size_t kRangeTextChars = 64;

// Tenths of a millimetre to hundredths of an inch, halves away from zero.
LONG ToHundredthsOfInch(LONG value)
{
    // One inch is 254 tenths of a millimetre, and adding 127 rounds to the nearest: 2100 gives
    // 210127 / 254 = 827. The sign is put back afterwards, so -2100 gives -827.
    const long long magnitude = (std::llabs(value) * 100 + 127) / kMillimetresPerHundredInches;
    return static_cast<LONG>(value < 0 ? -magnitude : magnitude);
}

} // namespace

void CStaticRange::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    LONG value = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    if (!engine || engine->GetIntValue(GetFid(), &value, &minimum, &maximum, 0) != S_OK)
        return;
    if (data->GetItemValue(kUnitFunction, 0) == kInches) {
        minimum = ToHundredthsOfInch(minimum);
        maximum = ToHundredthsOfInch(maximum);
    }
    SetRangeText(minimum, maximum);
}

void CStaticRange::SetRangeText(LONG minimum, LONG maximum)
{
    std::u16string low;
    std::u16string high;
    if (decimals_ == 0) {
        low = zq::Utf8ToWide(std::to_string(minimum));
        high = zq::Utf8ToWide(std::to_string(maximum));
    } else {
        FormatScaledNumber(minimum, low, -decimals_);
        FormatScaledNumber(maximum, high, -decimals_);
    }
    const std::u16string text = u"[" + low + u" ... " + high + u"]";
    // A text of 64 characters or more is dropped and the old caption stays; brackets, dots and
    // spaces take 7 of them.
    if (text.size() < kRangeTextChars)
        SetText(text.c_str());
}

} // namespace UIProc
