/*
 * Turns the counter list of a status reply into the dialog's decimal texts and hands out the
 * reply's other parts. The Fill functions take a null list as not available, so the result of
 * StatusCounters can go straight into them. Each writes its own slots of the text array, and only
 * when it answers Read, so a failed fill leaves the earlier text standing. The readers of the
 * reply go through IsStatusValid first, which demands both a reply and its status byte.
 */
#include "ui/productline/DialogPinfoCounters.h"

#include <string>

#include "services/BidiInk.h"

namespace UIProc {
namespace {

// One below kCounterNotReported, so a capped sum never equals the not-reported mark.
constexpr uint64_t kLargestShownSum = 0xFFFFFFFEu;
constexpr uint8_t kStatusByteField = 1;

// An index past the end reads as not reported, so a short list needs no length check in the
// callers.
uint32_t Counter(const std::vector<uint32_t>& counters, size_t index)
{
    return index < counters.size() ? counters[index] : kCounterNotReported;
}

std::u16string Decimal(uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Counter 0 wins when it is reported. Otherwise missing counters are skipped: {0xFFFFFFFF, 7, 10,
// 0xFFFFFFFF, 5} gives 10 + 5 = 15, and counter 1 plays no part. A reported zero still counts as a
// value and shows "0".
DWORD FillTotal(const std::vector<uint32_t>& counters, SPageCounterTexts& texts)
{
    uint64_t total = Counter(counters, 0);
    if (total == kCounterNotReported) {
        bool any = false;
        total = 0;
        for (size_t i = 2; i <= 4; ++i) {
            const uint32_t value = Counter(counters, i);
            if (value == kCounterNotReported)
                continue;
            any = true;
            total += value;
        }
        if (!any)
            return CounterState::NotAvailable;
        if (total > kLargestShownSum)
            total = kLargestShownSum;
    }
    texts.text[0] = Decimal(total);
    return CounterState::Read;
}

} // namespace

DWORD FillMainCounters(const std::vector<uint32_t>* counters, bool totalOnly, SPageCounterTexts& texts)
{
    if (!counters)
        return CounterState::NotAvailable;
    if (totalOnly)
        return FillTotal(*counters, texts);
    const uint32_t first = Counter(*counters, 0);
    const uint32_t second = Counter(*counters, 1);
    if (first == kCounterNotReported || second == kCounterNotReported)
        return CounterState::NotAvailable;
    // An inconsistent reply must not show a wrapped-around number.
    const int64_t main = 2 * static_cast<int64_t>(first) - second;
    const int64_t extra = static_cast<int64_t>(second) - first;
    // Both texts are written or neither. With 100 and 130 the texts are 70 and 30; 100 and 90 fail
    // on extra = -10, 100 and 250 on main = -50.
    if (main < 0 || extra < 0)
        return CounterState::NotAvailable;
    texts.text[0] = Decimal(static_cast<uint64_t>(main));
    texts.text[1] = Decimal(static_cast<uint64_t>(extra));
    return CounterState::Read;
}

DWORD FillThirdCounter(const std::vector<uint32_t>* counters, SPageCounterTexts& texts)
{
    const uint32_t value = counters ? Counter(*counters, 5) : kCounterNotReported;
    if (value == kCounterNotReported)
        return CounterState::NotAvailable;
    texts.text[2] = Decimal(value);
    return CounterState::Read;
}

DWORD FillFourthCounter(const std::vector<uint32_t>* counters, SPageCounterTexts& texts)
{
    const uint32_t first = counters ? Counter(*counters, 6) : kCounterNotReported;
    const uint32_t second = counters ? Counter(*counters, 7) : kCounterNotReported;
    if (first == kCounterNotReported || second == kCounterNotReported)
        return CounterState::NotAvailable;
    // Widened before the addition, so two large 32-bit counters cannot wrap.
    texts.text[3] = Decimal(static_cast<uint64_t>(first) + second);
    return CounterState::Read;
}

bool IsStatusValid(const CommuUtil::CBidiInk& bidi)
{
    return bidi.HasReply() && bidi.Reply().Byte(kStatusByteField).has_value();
}

const std::vector<uint32_t>* StatusCounters(const CommuUtil::CBidiInk& bidi)
{
    if (!IsStatusValid(bidi) || !bidi.Reply().Values54())
        return nullptr;
    // Points at the list inside the reply, not at a copy, so it must not be kept longer than that
    // reply.
    return &*bidi.Reply().Values54();
}

std::optional<uint32_t> StatusWord(const CommuUtil::CBidiInk& bidi)
{
    if (!IsStatusValid(bidi))
        return std::nullopt;
    return bidi.Reply().Field40();
}

std::optional<BYTE> PrinterState(const CommuUtil::CBidiInk& bidi)
{
    if (!IsStatusValid(bidi))
        return std::nullopt;
    return bidi.Reply().Byte(kStatusByteField);
}

} // namespace UIProc
