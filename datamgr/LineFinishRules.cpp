/*
 * Derives flag words and decides state bits for the final pass over a DEVMODE image, working from
 * element ids already stored in it. A rule reads the 16-bit id at the element's place and looks up
 * the attribute in the model through CLineValues. The ids must therefore be final before the flags
 * are copied, or the flags describe other elements.
 */
#include "datamgr/LineFinishRules.h"

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/PrivateRecords.h"
#include "services/ClientSidePrinter.h"

namespace ConvDev {

namespace {

constexpr WORD kStampBytes = 2322;
constexpr WORD kStampByteCount = 6;
constexpr BYTE kStampByteBlocking = 5;
constexpr int kUpperHalf = 16;

} // namespace

LONG CLineFinishRules::ElementId(const SImageElement& element) const { return ReadRecordU16(image_, element.place); }

bool CLineFinishRules::ReadAttribute(const SImageElement& element, SHORT attribute, LONG* value) const
{
    return values_.Attribute(element.functionId, ElementId(element), attribute, value);
}

LONG CLineFinishRules::Attribute(const SImageElement& element, SHORT attribute, LONG preset) const
{
    return values_.AttributeOr(element.functionId, ElementId(element), attribute, preset);
}

SImageElement CLineFinishRules::PaperElement() const
{
    return TestBits(image_, ItemPlace::Flags1508, Bit(6)) ? ImageElement::SecondPaper : ImageElement::Paper;
}

LONG CLineFinishRules::Value(DWORD functionId, LONG preset) const
{
    LONG value = 0;
    return values_.Read(functionId, 0, &value) ? value : preset;
}

LONG CLineFinishRules::CopyFlag(const SImageElement& element, WORD flagPlace, WORD upperPlace)
{
    // An unreadable attribute gives 0, so old flags are overwritten in either case. A flag of
    // 0x00030001 puts 3 in the upper place; the unsigned cast makes the shift fill with zeros for
    // a negative flag.
    const LONG flag = Attribute(element, LineAttr::Flag);
    WriteRecordU32(image_, flagPlace, static_cast<DWORD>(flag));
    if (upperPlace != 0) {
        WriteRecordU16(image_, upperPlace, static_cast<WORD>(static_cast<DWORD>(flag) >> kUpperHalf));
    }
    return flag;
}

void CLineFinishRules::CopyElementFlags(const SElementFlagPlaces& places)
{
    constexpr WORD kUpperMedia = 2412, kUpperColour = 2414, kUpperSource = 2416, kUpperPaper = 2418;
    constexpr WORD kUpperResolution = 2420, kMediaFlag2 = 3452, kFunction8Flag = 3520;
    CopyFlag(ImageElement::Media, places.media, kUpperMedia);
    WriteRecordU32(image_, kMediaFlag2, static_cast<DWORD>(Attribute(ImageElement::Media, LineAttr::Flag2)));
    CopyFlag(ImageElement::Resolution, places.resolution, kUpperResolution);
    CopyFlag(ImageElement::Colour, places.colour, kUpperColour);
    CopyFlag(ImageElement::Source, places.source, kUpperSource);
    CopyFlag(ImageElement::Function8, kFunction8Flag, 0);
    // The paper element is chosen during this call, so bit 6 at Flags1508 must be settled
    // beforehand.
    CopyFlag(PaperElement(), places.paper, kUpperPaper);
}

bool CLineFinishRules::StampPrintAllowed() const
{
    using namespace ItemPlace;
    const DWORD both1508 = Bit(20) | Bit(25);
    const DWORD both2448 = Bit(0) | Bit(5);
    // Comparing with the whole mask demands both bits: bit 20 alone does not block, bits 20 and 25
    // together do.
    if ((ReadRecordU32(image_, Flags1508) & both1508) == both1508 ||
        (ReadRecordU32(image_, Flags2448) & both2448) == both2448) {
        return false;
    }
    // The six bytes count only while bit 6 is set; without it, a 5 among them has no effect.
    if (!TestBits(image_, Flags2308, Bit(6))) {
        return true;
    }
    for (WORD i = 0; i < kStampByteCount; ++i) {
        if (image_[kStampBytes + i] == kStampByteBlocking) {
            return false;
        }
    }
    return true;
}

void CLineFinishRules::MarkClientSide(bool clientMade, const PRINTER_INFO_2W* info)
{
    // The printer info is consulted only if clientMade is false, and a null info then counts as
    // not client-side.
    const bool clientSide = clientMade || (info != nullptr && IsClientSidePrinter(info));
    SetBits(image_, ItemPlace::StateWord, kStateClientSide, clientSide);
}

} // namespace ConvDev
