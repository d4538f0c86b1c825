// The final pass of the ink line: the words that no single function
// determines, derived after every conversion of the settings into the
// DEVMODE work image, around the common final pass.
#include "datamgr/ConvDevInk.h"

#include <cstring>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineFinishRules.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/LogPrinterInk.h"
#include "services/CommonHelpers.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

using namespace InkPlace;
namespace Element = ImageElement;

// These are byte positions in the DEVMODE work image, not item values. The first three are read as
// 16-bit words, while the flags at 1548 are tested as one byte, so a test there reaches bits 0 to
// 7 only.
constexpr WORD kFunction82 = 410, kFunction81 = 408, kPosterWord = 1540, kPosterFlags = 1548;
constexpr WORD kIcmMethodWord = 456;
constexpr WORD kUpperMedia = 2412, kMediaFlag2 = 3452, kPaperFlag2 = 3456;
constexpr LONG kMarginFallback = 30;
// The element id that FinishMargins looks up in place of the id of a user-defined paper.
constexpr LONG kUserPaper = 256;
constexpr WORD kMediaWordFallback = 5;
constexpr LONG kBorderlessMedia = 43;
constexpr DWORD kPreset132Wide = 17;
constexpr DWORD kProfileGiven = 4;

// Both ends of the range count: 827 and 830 match, 826 and 831 do not.
bool IsBorderlessMediaPaper(LONG media) { return media == 1 || media == 413 || (media >= 827 && media <= 830); }

// The flag words are held as LONG here; the cast makes the test unsigned, so a word with its top
// bit set is still treated as a plain bit pattern.
bool Has(LONG flag, int bit) { return (static_cast<DWORD>(flag) & Bit(bit)) != 0; }

} // namespace

// Returns 0 before touching the image when the input or the engine is missing. The order matters:
// FinishElementWords puts the element flag words into the image, and the later steps read them
// back from there rather than asking the rules again. The common pass sits in the middle, and if
// it fails the function returns 0 with the earlier words already written, so a 0 does not mean an
// unchanged image.
int CConvDevInk::FinishDEVMODE(int privateInput, const BYTE* input, DWORD inputSize)
{
    // Only the value 1 demands input bytes. With any other value the input may be null, which is
    // why FinishDestinationProfile tests privateInput before it reads the input.
    if ((privateInput == 1 && (input == nullptr || inputSize == 0)) || Engine() == nullptr) {
        return 0;
    }
    BYTE* image = DevmodeImage();
    CLineValues values = Values();
    CLineFinishRules rules(values, image);
    FinishElementWords(rules);
    FinishMediaWord(rules);
    const DWORD paperFlag = ReadRecordU32(image, PaperFlag);
    const DWORD sourceFlag = ReadRecordU32(image, SourceFlag);
    // Bit 2 receives the opposite of this condition. With bit 4 of the word clear and a paper flag
    // of 0x4, the condition is true and bit 2 is cleared; with bit 4 set, bit 2 is set whatever
    // the paper and the source say.
    const bool keep1512 = !TestBits(image, ItemPlace::Flags1512, Bit(4)) &&
                          ((paperFlag & Bit(2)) != 0 || (sourceFlag & Bit(15)) != 0);
    SetBits(image, ItemPlace::Flags1512, Bit(2), !keep1512);
    // The two ICM words are set to 1 together so that they agree. When the condition fails, this
    // step leaves both as they were.
    if (TestBits(image, FlagsB, Bit(6)) && ReadRecordU16(image, kFunction82) != 2) {
        WriteRecordU32(image, DevOffset::kIcmMethod, 1);
        WriteRecordU32(image, kIcmMethodWord, 1);
    }
    if (FinishCommonFields(image, PropertyImage(), privateInput, input, inputSize) == 0) {
        return 0;
    }
    FinishMargins(rules);
    FinishDecisionBits();
    FinishInkGroup(rules);
    FinishCircle(rules);
    FinishDestinationProfile(privateInput, input, inputSize);
    FinishStampPrintBits(rules);
    FinishTail(rules);
    rules.MarkClientSide(IsClientMade() != 0, Companions().printerInfo);
    return 1;
}

// Has to run before the other steps: the media, paper, source, colour and resolution flags written
// here feed the decision bits, the circle and the tail.
void CConvDevInk::FinishElementWords(CLineFinishRules& rules)
{
    BYTE* image = DevmodeImage();
    rules.CopyElementFlags({MediaFlag, ResolutionFlag, ColourFlag, SourceFlag, PaperFlag});
    WriteRecordU16(image, SourceParam, static_cast<WORD>(rules.Attribute(Element::Source, LineAttr::PrtParam1)));
    WriteRecordU32(image, kPaperFlag2, static_cast<DWORD>(rules.Attribute(rules.PaperElement(), LineAttr::Flag2)));
}

// The iid of the resolution's element (its sub_iid where the media says
// so); borderless media on a capable printer count as media 5.
void CConvDevInk::FinishMediaWord(CLineFinishRules& rules)
{
    BYTE* image = DevmodeImage();
    LONG word = 0;
    // The sub_iid counts only if bit 11 is set and the attribute can be read; a failed read falls
    // back to the iid, so the word does not depend on what the failed call left behind.
    if ((ReadRecordU16(image, kUpperMedia) & Bit(11)) == 0 ||
        !rules.ReadAttribute(Element::Resolution, LineAttr::SubIid, &word)) {
        word = rules.Attribute(Element::Resolution, LineAttr::Iid);
    }
    // For example, media 828 with resolution element 43 and word 1 gives 5, while the same pair
    // with word 2 keeps 2.
    if (TestBits(image, CapsInk2, Bit(15)) && IsBorderlessMediaPaper(rules.ElementId(Element::Media)) &&
        rules.ElementId(Element::Resolution) == kBorderlessMedia && word == 1) {
        word = kMediaWordFallback;
    }
    WriteRecordU16(image, MediaWord, static_cast<WORD>(word));
}

// The margins are read from function 9 with the id at 1532 when bit 6 of
// 1508 is set, else from function 35 with the id at 386: the pairing as the
// line has always stored it.
void CConvDevInk::FinishMargins(CLineFinishRules& rules)
{
    BYTE* image = DevmodeImage();
    const bool second = TestBits(image, ItemPlace::Flags1508, Bit(6));
    const SImageElement margins = second ? SImageElement{Element::Paper.functionId, Element::SecondPaper.place}
                                         : SImageElement{Element::SecondPaper.functionId, Element::Paper.place};
    LONG eid = rules.ElementId(margins);
    // Only the local id used for the lookup changes; the paper id stored in the image stays as it
    // is.
    if (Engine()->IsUserDefinedElement(UICore::CNodeDataAccessor::Element(margins.functionId, eid)) != 0) {
        eid = kUserPaper;
    }
    CLineValues values = Values();
    WriteRecordU16(
        image, MarginTop,
        static_cast<WORD>(values.AttributeOr(margins.functionId, eid, LineAttr::MarginTop, kMarginFallback)));
    WriteRecordU16(
        image, MarginBottom,
        static_cast<WORD>(values.AttributeOr(margins.functionId, eid, LineAttr::MarginBottom, kMarginFallback)));
}

// Works from the image alone, so the flag words must already be current. Each bit is written for
// both outcomes, which clears whatever an earlier conversion left in it.
void CConvDevInk::FinishDecisionBits()
{
    using ItemPlace::Flags1508;
    using LinePlace::Flags2308;
    BYTE* image = DevmodeImage();
    const LONG media = static_cast<LONG>(ReadRecordU32(image, MediaFlag));
    const LONG paper = static_cast<LONG>(ReadRecordU32(image, PaperFlag));
    const LONG source = static_cast<LONG>(ReadRecordU32(image, SourceFlag));
    const LONG colour = static_cast<LONG>(ReadRecordU32(image, ColourFlag));
    const LONG resolution = static_cast<LONG>(ReadRecordU32(image, ResolutionFlag));
    const LONG mediaFlag2 = static_cast<LONG>(ReadRecordU32(image, kMediaFlag2));
    SetBits(image, Flags2308, Bit(4), Has(source, 16) || Has(paper, 16) || Has(media, 16));
    SetBits(image, LinePlace::Flags3432, Bit(8), Has(mediaFlag2, 2) && Has(resolution, 12));

    // The poster blocks division only when its word is nonzero and bit 1 or bit 2 is set. Word 3
    // with flags 0x01 is still free; word 3 with flags 0x02 is not.
    const bool posterFree = ReadRecordU16(image, kPosterWord) == 0 || (image[kPosterFlags] & (Bit(1) | Bit(2))) == 0;
    const bool divided = TestBits(image, CapsInk2, Bit(21)) && Has(colour, 16) && Has(media, 1) &&
                         ReadRecordU16(image, kFunction81) != 2 && !TestBits(image, Flags1508, Bit(20)) &&
                         !TestBits(image, Flags2308, Bit(0)) && posterFree &&
                         ReadRecordU16(image, DevOffset::kFunction132) != 16;
    // The same decision is stored in two flag words; a change to the condition must reach both.
    SetBits(image, FlagsD, Bit(16), divided);
    SetBits(image, Flags2308, Bit(11), divided);

    // Bit 17 needs the paper and the media to agree, whereas for bits 18 and 19 one of the two is
    // enough.
    SetBits(image, FlagsD, Bit(17), TestBits(image, CapsInk2, Bit(0)) && Has(media, 8) && Has(paper, 8));
    SetBits(image, FlagsD, Bit(18), Has(paper, 9) || Has(media, 9));
    SetBits(image, FlagsD, Bit(19), Has(paper, 10) || Has(media, 10));
}

// The ink-group rectangle of the borderless expansion that the paper and
// functions 214 and 215 choose.
void CConvDevInk::FinishInkGroup(CLineFinishRules& rules)
{
    BYTE* image = DevmodeImage();
    // The defaults go in first: four zero 16-bit sides, group 0 and version 1. They remain when
    // the page is not borderless, the summary is of another type or no entry matches.
    std::memset(image + InkGroupRect, 0, 8);
    WriteRecordU16(image, InkGroupValue, 0);
    WriteRecordU16(image, StructVersion, 1);
    const auto* summary = dynamic_cast<const DataMgr::CLogPrinterInk*>(Companions().summary);
    if (TestBits(image, FlagsB, Bit(0)) && summary != nullptr) {
        LONG size = ReadRecordU16(image, Function214);
        LONG expansion = 0;
        // A value of 1 in function 215 overrides the size from function 214 with 2 and also
        // switches the attribute that supplies the expansion, so both search keys change together.
        if (ReadRecordU16(image, Function215) == 1) {
            size = 2;
            expansion = rules.Attribute(Element::SecondPaper, LineAttr::ExpansionRetSize);
        } else {
            expansion = rules.Attribute(Element::SecondPaper, LineAttr::ExpansionAutoExp);
        }
        const DWORD count = summary->BorderlessCount();
        const DWORD resolution = summary->BaseResolution();
        for (DWORD i = 0; i < count; ++i) {
            DWORD first = 0;
            DWORD second = 0;
            DWORD group = 0;
            BYTE rectangle[8] = {};
            // An entry must be readable and match both keys; the first one that does ends the
            // search.
            if (!summary->GetInkGroupEntry(i, &first, &second, rectangle, &group) ||
                first != static_cast<DWORD>(expansion) || second != static_cast<DWORD>(size)) {
                continue;
            }
            // A nonzero group is stored by number alone and the rectangle stays zero. Only group 0
            // has its sides copied.
            if (group != 0) {
                WriteRecordU16(image, InkGroupValue, static_cast<WORD>(group));
                break;
            }
            for (WORD side = 0; side < 4; ++side) {
                const int value = ReadRecordU16(rectangle, 2 * side);
                // A nonzero unit means the side is converted with the base resolution; otherwise
                // the number is stored unchanged.
                const int written = summary->BorderlessUnit() != 0 ? TenthsMmToDots(value, static_cast<int>(resolution))
                                                                   : value;
                WriteRecordU16(image, InkGroupRect + 2 * side, static_cast<WORD>(written));
            }
            break;
        }
    }
    // Stands outside the borderless test, so preset 17 replaces version 1 on bordered pages too.
    if (summary != nullptr && ReadRecordU16(image, DevOffset::kFunction132) == kPreset132Wide) {
        WriteRecordU16(image, StructVersion, summary->StructVersionIndex());
    }
}

void CConvDevInk::FinishCircle(CLineFinishRules& rules)
{
    BYTE* image = DevmodeImage();
    // Clears all eight bytes before the early return, so a source without a circle does not keep
    // the previous one.
    WriteRecordU32(image, Circle, 0);
    WriteRecordU16(image, Circle + 4, 0);
    WriteRecordU16(image, Circle + 6, 0);
    if (!TestBits(image, DevOffset::kLogItem64, Bit(14)) || !TestBits(image, SourceFlag, Bit(6))) {
        return;
    }
    // The order fixes the layout: the centre at offsets 0 and 2, the inside radius at 4 and the
    // outside radius at 6.
    const SHORT attributes[] = {LineAttr::CenterX, LineAttr::CenterY, LineAttr::InsideRadius, LineAttr::OutsideRadius};
    for (WORD i = 0; i < 4; ++i) {
        WriteRecordU16(image, Circle + 2 * i, static_cast<WORD>(rules.Attribute(Element::Source, attributes[i])));
    }
}

// A private input keeps its destination profile when function 82 asks for
// the given profile.
void CConvDevInk::FinishDestinationProfile(int privateInput, const BYTE* input, DWORD inputSize)
{
    BYTE* image = DevmodeImage();
    SetBits(image, ItemPlace::JobFlags, Bit(2), false);
    WriteRecordU16(image, ProfileFlags, 0);
    WriteRecordU16(image, ProfileIndex, 0);
    // The size test must precede the reads below, which take the profile words from the caller's
    // record at the same places as in the image.
    if (privateInput != 1 || inputSize < kDevModeSize || ReadRecordU16(image, kFunction82) != kProfileGiven) {
        return;
    }
    if (TestBits(input, ItemPlace::JobFlags, Bit(2))) {
        SetBits(image, ItemPlace::JobFlags, Bit(2), true);
    }
    WriteRecordU16(image, ProfileFlags, ReadRecordU16(input, ProfileFlags));
    WriteRecordU16(image, ProfileIndex, ReadRecordU16(input, ProfileIndex));
}

// Three cases are tried in order and the first that fits decides. The preset is tested by bits
// here, not as a whole number: presets 33 (0x21) and 37 (0x25) contain 0x20, while 17 (0x11) does
// not. If none fits, bits 5 and 9 stay cleared.
void CConvDevInk::FinishStampPrintBits(CLineFinishRules& rules)
{
    using ItemPlace::Flags1508;
    using ItemPlace::Flags1512;
    BYTE* image = DevmodeImage();
    SetBits(image, Flags1512, Bit(5) | Bit(9), false);
    const bool allowed = rules.StampPrintAllowed();
    const WORD preset = ReadRecordU16(image, DevOffset::kFunction132);
    constexpr WORD kStampSwitch = 0x20, kStampForced = 0x100;
    constexpr DWORD kStampFunction = 163;
    // When 0x20 is set but bit 0 of the flags is clear, control moves on to the cases below.
    if ((preset & kStampSwitch) != 0 && TestBits(image, Flags1508, Bit(0))) {
        SetBits(image, Flags1512, Bit(5), allowed);
    } else if ((preset & kStampForced) != 0) {
        // This case sets bit 5 without consulting the allowed result, and it is the only one that
        // clears bit 6.
        SetBits(image, Flags1512, Bit(6), false);
        SetBits(image, Flags1512, Bit(5), true);
    } else if (TestBits(image, DevOffset::kLogItem80, Bit(18)) && allowed && rules.Value(kStampFunction, 0) == 1) {
        // Bit 9 is set either way here; bit 5 follows bit 0 of the flags.
        SetBits(image, Flags1512, Bit(5), TestBits(image, Flags1508, Bit(0)));
        SetBits(image, Flags1512, Bit(9), true);
    }
}

void CConvDevInk::FinishTail(CLineFinishRules& rules)
{
    using LinePlace::Flags2308;
    BYTE* image = DevmodeImage();
    constexpr DWORD kSheetSwitch = 154, kSheetKind = 155, kDuplexDevice = 168;
    // Without function 154 the state bit keeps its value. With it, kinds 1, 3, 5 and 7 set the bit
    // and others, including the fallback 0, clear it.
    if (Engine()->HasFunction(kSheetSwitch) != 0) {
        const LONG kind = rules.Value(kSheetKind, 0);
        SetBits(image, DevOffset::kStateWord, Bit(4), kind == 1 || kind == 3 || kind == 5 || kind == 7);
    }
    SetBits(image, Flags2308, Bit(21), false);
    SetBits(image, FlagsD, Bit(20), false);
    SetBits(image, Flags2308, Bit(29), false);
    const DWORD paper = ReadRecordU32(image, PaperFlag);
    const DWORD media = ReadRecordU32(image, MediaFlag);
    // Bit 30 is only ever cleared here, when the paper or the media carries bit 28; otherwise its
    // earlier value stands.
    if (((paper | media) & Bit(28)) != 0) {
        SetBits(image, Flags2308, Bit(30), false);
    }
    const WORD preset = ReadRecordU16(image, DevOffset::kFunction132);
    SetBits(image, FlagsD, Bit(1) | Bit(2), preset == kPreset132Wide);
    const bool duplexPreset = preset == kPreset132Wide || preset == 33 || preset == 37;
    // The fallback of -1 cannot equal 1, so a missing value leaves the bit clear. The value is
    // asked for only with presets 17, 33 and 37.
    SetBits(image, DevOffset::kSettingFlags, Bit(13), duplexPreset && rules.Value(kDuplexDevice, -1) == 1);
}

} // namespace ConvDev
