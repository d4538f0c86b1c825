// The final pass of the page line: the words that no single function
// determines, derived after every conversion of the settings into the
// DEVMODE work image, around the common final pass.
#include "datamgr/ConvDevPage.h"

#include <cstring>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineFinishRules.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/LogPrinterCommon.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

using namespace PagePlace;
using ItemPlace::Flags1508;
using ItemPlace::Flags1512;
using LinePlace::Flags2308;
namespace Element = ImageElement;

constexpr WORD kFunction82 = 410, kColourWords = 416, kFunction161 = 358;
constexpr int kColourRecords = 4, kColourRecordWords = 8, kColourValueWords = 3;
// Eight words of two bytes make 16 bytes a record, so the four records take 64 bytes.
constexpr WORD kColourRecordBytes = kColourRecordWords * 2;
constexpr LONG kPrintModeDefault = 300;
constexpr WORD kFunction161Blocking = 204;

bool IsOdd1To7(LONG value) { return value == 1 || value == 3 || value == 5 || value == 7; }

} // namespace

// Runs its steps in a fixed order around the common pass and returns 0 if that pass fails; the
// element and expansion bits are already changed by then. The summary is required because the
// stamp step calls it without a test.
int CConvDevPage::FinishDEVMODE(int privateInput, const BYTE* input, DWORD inputSize)
{
    if ((privateInput == 1 && (input == nullptr || inputSize == 0)) || Engine() == nullptr ||
        Companions().summary == nullptr) {
        return 0;
    }
    BYTE* image = DevmodeImage();
    // A private input shorter than a full DEVMODE is still accepted, but this word is then not
    // taken from it.
    if (privateInput == 1 && inputSize >= kDevModeSize) {
        WriteRecordU16(image, Kept3832, ReadRecordU16(input, Kept3832));
    }
    CLineValues values = Values();
    CLineFinishRules rules(values, image);
    FinishElementWords(rules);
    FinishExpansionBits(rules);
    if (FinishCommonFields(image, PropertyImage(), privateInput, input, inputSize) == 0) {
        return 0;
    }
    FinishColourMatching(rules);
    FinishStampPrintBits(rules);
    FinishSheetBits(rules);
    // Has to follow the stamp step: a forced preset switches on bit 5 of Flags1512, which the
    // stamp step would otherwise decide again.
    FinishPresetBits();
    SetBits(image, Flags2308, Bit(29) | Bit(30), false);
    rules.MarkClientSide(IsClientMade() != 0, Companions().printerInfo);
    return 1;
}

void CConvDevPage::FinishElementWords(CLineFinishRules& rules)
{
    rules.CopyElementFlags({MediaFlag, ResolutionFlag, ColourFlag, SourceFlag, PaperFlag});
}

void CConvDevPage::FinishExpansionBits(CLineFinishRules& rules)
{
    constexpr DWORD kExpansionKind = 156, kExpansionSize = 158;
    BYTE* image = DevmodeImage();
    // Bit 4 is the gate. When it is off, bit 2 is cleared and bit 3 is left as it was.
    if (!TestBits(image, Flags1512, Bit(4))) {
        SetBits(image, Flags1512, Bit(2), false);
        return;
    }
    const LONG kind = rules.Value(kExpansionKind, 0);
    const LONG size = rules.Value(kExpansionSize, 0);
    // Kind 1 sets the bit unless the size is 3: kind 1 with size 0 gives on, kind 1 with size 3
    // gives off.
    SetBits(image, Flags1512, Bit(3), size != 3 && kind == 1);
    SetBits(image, Flags1512, Bit(2), true);
}

// Four records of eight words at 3844: images, graphics, text and lines.
void CConvDevPage::FinishColourMatching(CLineFinishRules& rules)
{
    BYTE* image = DevmodeImage();
    // Only a zero word here lets the six colour values through. Otherwise they stay at the zeros
    // written next, while the two attribute words of each record are still filled.
    const bool withValues = ReadRecordU16(image, kFunction82) == 0;
    std::memset(image + ColourMatching, 0, kColourRecords * kColourRecordBytes);
    const SHORT kinds[kColourRecords] = {LineAttr::CmImage, LineAttr::CmFigure, LineAttr::CmText, LineAttr::CmLine};
    for (int record = 0; record < kColourRecords; ++record) {
        const WORD base = static_cast<WORD>(ColourMatching + record * kColourRecordBytes);
        if (withValues) {
            // All four records get the same six values from the words at 416 to 426. The first
            // three are copied and the last three change sign: 5 is stored as 65531, the 16-bit
            // form of -5.
            for (int word = 0; word < kColourValueWords; ++word) {
                const WORD value = ReadRecordU16(image, kColourWords + 2 * word);
                WriteRecordU16(image, base + 2 * word, value);
                const WORD negated = ReadRecordU16(image, kColourWords + 2 * (word + kColourValueWords));
                WriteRecordU16(image, base + 2 * (word + kColourValueWords), static_cast<WORD>(-negated));
            }
        }
        // The last two words are what sets the records apart. For text, record 2, the base is 3844
        // + 32 = 3876, so they land at 3888 and 3890.
        WriteRecordU16(image, base + 12, static_cast<WORD>(rules.Attribute(Element::Function301, kinds[record], 1)));
        WriteRecordU16(image, base + 14, static_cast<WORD>(rules.Attribute(Element::Function83, kinds[record], 2)));
    }
}

void CConvDevPage::FinishStampPrintBits(CLineFinishRules& rules)
{
    constexpr DWORD kPrintMode = 8, kStampFunction = 163, kMemoryFunction = 151;
    BYTE* image = DevmodeImage();
    const LONG mode = rules.Value(kPrintMode, kPrintModeDefault);
    // These three modes switch both bits on and skip the tests below.
    if (mode == 306 || mode == 308 || mode == 309) {
        SetBits(image, Flags1508, Bit(0), true);
        SetBits(image, Flags1512, Bit(5), true);
        return;
    }
    // Off is the starting point, so each early return below leaves the bit cleared.
    SetBits(image, Flags1512, Bit(5), false);
    if (!TestBits(image, Flags1508, Bit(0)) || !rules.StampPrintAllowed()) {
        return;
    }
    const LONG memoryNeeded = static_cast<LONG>(Companions().summary->CollateMemory());
    const LONG memory = rules.Value(kMemoryFunction, 0);
    // Setting 163 at 1 is enough by itself. Otherwise both amounts must be positive and the memory
    // must reach the need: 64 against 64 passes, 63 against 64 does not, and a need of 0 never
    // does.
    if (rules.Value(kStampFunction, 0) == 1 || (memoryNeeded > 0 && memory > 0 && memory >= memoryNeeded)) {
        // Even then, a word of 204 at this place keeps the bit off.
        SetBits(image, Flags1512, Bit(5), ReadRecordU16(image, kFunction161) != kFunction161Blocking);
    }
}

void CConvDevPage::FinishSheetBits(CLineFinishRules& rules)
{
    constexpr DWORD kSheetSwitch = 154, kSheetKind = 155, kSheetSize = 156, kDuplexDevice = 164;
    BYTE* image = DevmodeImage();
    // Set before the test for the sheet function, so it also holds for models without that
    // function.
    SetBits(image, Word0, Bit(0), rules.Value(kDuplexDevice, 0) == 1);
    if (Engine()->HasFunction(kSheetSwitch) == 0) {
        return;
    }
    // One answer drives five bits in opposite senses. Kind 3 sets bit 5 of Word1, bit 12 of Word2
    // and the state bit, and clears the other two; kind 2 does the reverse. The header builder
    // rewrites the summary words, so this must come after it.
    const bool odd = IsOdd1To7(rules.Value(kSheetKind, 0));
    SetBits(image, Word1, Bit(5), odd);
    SetBits(image, Word2, Bit(12), odd);
    SetBits(image, Word2, Bit(15), !odd);
    SetBits(image, Word5, Bit(1), !odd);
    SetBits(image, DevOffset::kStateWord, Bit(4), odd);
    SetBits(image, Word0, Bit(4), rules.Value(kSheetSize, 0) != 1);
    const LONG sheet = rules.Value(kSheetSwitch, 0);
    // A value of 1 leaves bit 16 as the summary word had it; 39 sets it and other values clear it.
    if (sheet != 1) {
        SetBits(image, Word0, Bit(16), sheet == 39);
    }
}

void CConvDevPage::FinishPresetBits()
{
    constexpr WORD kStampSwitch = 0x20, kStampForced = 0x100;
    constexpr DWORD kDuplexPair = Bit(22) | Bit(23);
    constexpr DWORD kFunction79 = 79;
    BYTE* image = DevmodeImage();
    const WORD preset = ReadRecordU16(image, DevOffset::kFunction132);
    const auto setBoth = [image](bool on) {
        SetBits(image, Flags3834, Bit(1) | Bit(2), on);
        SetBits(image, Flags2308, Bit(21), on);
    };
    // These values need their own test: 513 is 0x201 and, like 0 and 4, has neither flag tested
    // below, so it would end in the last branch and switch the bits off.
    if (preset == 0 || preset == 4 || preset == 513) {
        setBoth(true);
    } else if ((preset & kStampSwitch) != 0) {
        // Tested before the forced flag, so a preset of 0x120 ends here. With 0x100 alone the
        // paired bits are not touched.
        setBoth(false);
    } else if ((preset & kStampForced) != 0) {
        SetBits(image, Flags1512, Bit(6), false);
        SetBits(image, Flags1512, Bit(5), true);
    } else {
        setBoth(false);
    }
    // Takes back the setting made above for preset 4, and only when both bits of the pair are on;
    // one of them is not enough.
    if (TestBits(image, Word0, Bit(7)) && preset == 4 &&
        (ReadRecordU32(image, Flags2308) & kDuplexPair) == kDuplexPair) {
        setBoth(false);
    }
    const bool offset = TestBits(image, Flags2308, Bit(18));
    // With function 79 present, bit 3 ends up equal to bit 18 of Flags2308. If both are off there
    // is nothing to change, so the engine is not asked.
    if ((TestBits(image, PageFlags, Bit(3)) || offset) && Engine()->HasFunction(kFunction79) != 0) {
        SetBits(image, PageFlags, Bit(3), offset);
    }
}

} // namespace ConvDev
