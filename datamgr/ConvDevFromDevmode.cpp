// The private DEVMODE into the settings: one function of the converter's image
// into the settings engine. The characteristic decision of this direction is
// the public-wins rule: an application may have changed a public DEVMODE
// field without knowing the private copy, so where a setting has a public
// field a changed public value wins and is applied with the engine's
// dependency pass, unless the engine is locked.
#include "datamgr/ConvDevCommon.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/LogPrinterCommon.h"
#include "datamgr/ModelAttributes.h"
#include "datamgr/PrivateStrings.h"
#include "platform/DataProtection.h"
#include "platform/DevMode.h"
#include "platform/Memory.h"
#include "platform/Registry.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQRegCtrl.h"
#include "settings/UICore.h"
#include "stamp/StampSet.h"

namespace ConvDev {

// How one function is applied: a value, plainly or with the engine's
// dependency pass, or nothing at all.
struct CConvDevCommon::SApply {
    // With change false, Apply leaves the engine's present setting alone and reports success;
    // value and dependency are then not read.
    bool change = true;
    LONG value = 0;
    // Handed to SetSettingValue as its last argument. 1 goes with a value derived from a changed
    // public field, 0 with the others.
    int dependency = 0;

    static SApply Plain(LONG value) { return {true, value, 0}; }
    static SApply WithDependencies(LONG value) { return {true, value, 1}; }
    static SApply NoChange() { return {false, 0, 0}; }
};

namespace {

using namespace ItemPlace;
using UICore::CNodeDataAccessor;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

// A bit of PrinterCapsCommon, like the two below. Where it is set, a public paper number that the
// engine's paper list lacks is read as the user paper instead.
constexpr DWORD kCapsPaperListCheck = 0x800;
// With this bit, ReadFunction27 applies the stored word as it stands and does not ask the engine
// for an element.
constexpr DWORD kCapsLayoutKept = 0x400;
// Without this bit DuplexDisagrees answers false, so the public duplex does not overrule the
// stored values of functions 27, 28 and 150.
constexpr DWORD kCapsDuplexCheck = 0x8000000;
// The paper element of a custom size; its width and length are carried by functions 10 to 13.
constexpr LONG kUserPaper = 256;
constexpr LONG kFirstUserPreset = 10000;
constexpr DWORD kPresetFunction = 111;

// Reads signed 16 bits: a stored 40000 comes out as -25536, and the DMRES presets come out
// negative, as QualityOfPreset expects them.
LONG Public(const BYTE* image, WORD field) { return ReadField(image, field, FieldWidth::I16); }

DWORD PublicFields(const BYTE* image) { return ReadRecordU32(image, PublicField::Fields); }

// A public field counts just while its bit stands in the fields word; without the bit the number
// in the field says nothing.
bool HasPublic(const BYTE* image, DWORD bit) { return (PublicFields(image) & bit) != 0; }

// 0.1 mm into 0.01 inch, rounded to the nearest.
LONG TenthsMmToHundredthsInch(LONG value)
{
    // An inch has 254 tenths of a millimetre, so value * 100 / 254 gives hundredths of an inch,
    // and half the divisor, 127, is added to round. 2100 gives 210127 / 254 = 827, and 2970 gives
    // 297127 / 254 = 1169.
    constexpr LONG kHundred = 100;
    constexpr LONG kHalf = 127;
    constexpr LONG kMmPerInchTenths = 254;
    if (value == 0) {
        return 0;
    }
    if (value > 0) {
        return (value * kHundred + kHalf) / kMmPerInchTenths;
    }
    // Integer division cuts toward zero, so the rounding is done on the positive amount and the
    // sign is put back afterwards: -2100 gives -827, the mirror of 2100.
    return -((kHalf - value * kHundred) / kMmPerInchTenths);
}

// The pages-per-sheet code of the word at 1536.
LONG PagesPerSheetCode(const BYTE* image)
{
    // The code is the position in this list plus one: 2 gives 1, 9 gives 5, 16 gives 6. A count
    // outside the list, such as 1, gives 0. The order of the list is part of what ReadFunction27
    // hands to the engine, so it must not be rearranged.
    constexpr WORD kCodes[] = {2, 4, 6, 8, 9, 16};
    const WORD stored = ReadRecordU16(image, PagesPerSheet);
    for (std::size_t i = 0; i < std::size(kCodes); ++i) {
        if (kCodes[i] == stored) {
            return static_cast<LONG>(i + 1);
        }
    }
    return 0;
}

} // namespace

bool CConvDevCommon::Locked() const { return Engine()->IsLocked() != 0; }

// Compares the public duplex with bit 12 of Flags1508, the private mark for two-sided. Public 2 or
// 3 against a clear bit disagrees, and so does public 1 against a set bit. Another public value,
// such as 0, is no disagreement.
bool CConvDevCommon::DuplexDisagrees(const BYTE* image) const
{
    if ((companions_.summary->PrinterCapsCommon() & kCapsDuplexCheck) == 0 || !HasPublic(image, DM_DUPLEX)) {
        return false;
    }
    const LONG duplex = Public(image, PublicField::Duplex);
    const bool twoSided = TestBits(image, Flags1508, Bit(12));
    return ((duplex == 2 || duplex == 3) && !twoSided) || (duplex == 1 && twoSided);
}

// --- one function out of the image --------------------------------------------------

int CConvDevCommon::ConvertZQDEVMODEItemToUICore(BYTE* image, DWORD functionId, int reset)
{
    // The methods called from here use the engine and the summary without checking them again, so
    // a missing one ends the conversion with 0.
    if (image == nullptr || Engine() == nullptr || companions_.summary == nullptr ||
        companions_.printerInfo == nullptr) {
        return 0;
    }
    // Functions of the property record are not read from this image; being asked for one is not an
    // error.
    if (IsPropertyFunction(functionId)) {
        return 1;
    }
    // This has to come before the text rows are read, as they copy their strings straight out of
    // the image. The strings are unscrambled in place, so the caller's record changes.
    if ((ReadRecordU32(image, StateWord) & kStateStringsScrambled) != 0) {
        UnscramblePrivateStrings(image);
    }
    // The stamp converter takes the reset flag itself, so its functions branch off before the
    // reset below.
    if (StampSlotOf(functionId) >= 0) {
        return ConvertDevmodeItemToStamp(image, functionId, reset);
    }
    const DWORD type = Engine()->GetFunctionType(functionId);
    // Just the value 1 resets; with another value the image is applied.
    if (reset == 1) {
        return ResetFunction(functionId, type);
    }
    return ApplyItem(image, functionId, type);
}

// Sets a function back without looking at the image: a text gets a null string of length 0,
// another type the value 0 with 1 as the fifth argument, where Apply passes 0.
int CConvDevCommon::ResetFunction(DWORD functionId, DWORD type)
{
    if (type == String) {
        // The qualified name calls CUICore's own SetStringValue, even if the engine object
        // overrides it.
        return Engine()->UICore::CUICore::SetStringValue(functionId, nullptr, 0, nullptr, 1) == S_OK ? 1 : 0;
    }
    return SetSettingValue(functionId, type, 0, 0.0, 1, 0);
}

// Without a stamp converter the answer is 0, a failure; a function the engine does not have is a
// success with nothing done. The converter is checked first, so without it 0 comes back for such a
// function too.
int CConvDevCommon::ConvertDevmodeItemToStamp(BYTE* image, DWORD functionId, int reset)
{
    if (!convStamp_) {
        return 0;
    }
    if (Engine()->HasFunction(functionId) == 0) {
        return 1;
    }
    // The image holds two stamp records. Slot 0 uses the first place and another slot the second;
    // negative slots were turned away by the caller.
    const WORD record = StampSlotOf(functionId) == 0 ? StampSlot0 : StampSlot1;
    return convStamp_->ConvertStampToUICore(Engine(), image + record, sizeof(Stamp::SStampSet), functionId, reset);
}

// Chooses by the function's row how it is read, and the order of the checks matters. Text rows
// leave before the numeric decoding, and the read rule is asked before the public-wins rule, so a
// row that has both is handled by its own method.
int CConvDevCommon::ApplyItem(BYTE* image, DWORD functionId, DWORD type)
{
    const SItemRow* row = FindDevmodeItemRow(functionId);
    // A row with neither a field nor ZeroOnRead has nothing in the image to apply; the engine
    // keeps its setting.
    if (row != nullptr && !row->HasField() && (row->rules & RowRule::ZeroOnRead) == 0) {
        return 1;
    }
    if (row != nullptr && row->IsText()) {
        return ApplyTextItem(image, *row, type);
    }
    if (type == String) {
        return 1;
    }
    // Functions without a row, and ZeroOnRead rows without a field, are set to 0 instead of
    // keeping what the engine held from an earlier state.
    if (row == nullptr || !row->HasField()) {
        return Apply(functionId, type, SApply::Plain(0));
    }
    if ((row->rules & RowRule::ReadRule) != 0) {
        return ApplyRuleItem(image, *row, type);
    }
    if ((row->rules & RowRule::PublicWins) != 0) {
        return Apply(functionId, type, PublicWins(image, *row));
    }
    return Apply(functionId, type, SApply::Plain(DecodeRow(*row, image)));
}

int CConvDevCommon::Apply(DWORD functionId, DWORD type, const SApply& apply)
{
    if (!apply.change) {
        return 1;
    }
    // The value goes along both as an integer and as a double, so one call serves functions of
    // either type.
    const int result = SetSettingValue(functionId, type, apply.value, static_cast<double>(apply.value), 0,
                                       apply.dependency);
    // A user preset counts as applied even if the setting was refused: a refused 10002 returns 1,
    // while a refused 4 returns the result of SetSettingValue.
    if (functionId == kPresetFunction && apply.value >= kFirstUserPreset) {
        return 1;
    }
    return result;
}

int CConvDevCommon::ApplyTextItem(const BYTE* image, const SItemRow& row, DWORD type)
{
    // The row says text, but the engine's type decides: a function that is no string there is set
    // to 0.
    if (type != String) {
        return Apply(row.id, type, SApply::Plain(0));
    }
    if ((row.rules & RowRule::ReadRule) != 0) {
        return ApplyRestrictedFunctionText(image, row, type);
    }
    // The other codings keep bytes in the record, so these go on unconverted, and the last
    // argument tells UTF-8 (1) from the rest (0).
    if (row.coding != Coding::Text) {
        return SetSettingStringBytes(row.id, type, image + row.offset, row.limit,
                                     row.coding == Coding::Utf8Text ? 1 : 0);
    }
    // The text passes through a buffer of its own, since a byte offset in the image does not
    // promise the alignment that WCHAR access needs.
    std::vector<WCHAR> text(row.limit, 0);
    CopyWideField(image, row.offset, row.limit, text.data());
    return SetSettingString(row.id, type, text.data(), row.limit, 0);
}

// Most of these methods return a decision that Apply carries out; ApplyColour812 sets its function
// itself. The image is not const because the paper methods and ReadFunction27 write corrections
// back into it, which functions read afterwards then see.
int CConvDevCommon::ApplyRuleItem(BYTE* image, const SItemRow& row, DWORD type)
{
    switch (row.id) {
    case 3: return Apply(row.id, type, ReadPrintQuality(image));
    case 5: return Apply(row.id, type, ReadResolution(image));
    case 6: return Apply(row.id, type, ReadColour(image));
    case 7: return Apply(row.id, type, ReadPaperSource(image));
    case 9: return Apply(row.id, type, ReadPaperSize(image));
    case 10:
    case 11:
    case 12:
    case 13: return Apply(row.id, type, ReadUserPaperSize(image, row.id));
    case 15: return Apply(row.id, type, ReadCollate(image));
    case 16: return Apply(row.id, type, ReadOrientation(image));
    case 26: return Apply(row.id, type, ReadDuplex(image));
    case 27: return Apply(row.id, type, ReadFunction27(image));
    // Functions 28 and 150 share a method and differ in the value a duplex disagreement gives
    // them: 0 for 28, 1 for 150.
    case 28: return Apply(row.id, type, ReadAfterDuplexCheck(image, row, 0));
    case 150: return Apply(row.id, type, ReadAfterDuplexCheck(image, row, 1));
    case 35: return Apply(row.id, type, ReadSecondPaperSize(image));
    case 812: return ApplyColour812(image);
    case 843: return Apply(row.id, type, ReadFunction843(image));
    default: return Apply(row.id, type, SApply::Plain(DecodeRow(row, image)));
    }
}

// --- the public-wins rules --------------------------------------------------------------

CConvDevCommon::SApply CConvDevCommon::PublicWins(const BYTE* image, const SItemRow& row)
{
    // With 1 stored, a public 3 whose bit is set gives 3 with the dependency pass; a public 0, a
    // public 1 or a locked engine gives a plain 1.
    const LONG stored = DecodeRow(row, image);
    // A row may name a bit that keeps the private value whatever the public field says; a keepWord
    // of 0 means that it names none.
    if (row.keepWord != 0 && TestBits(image, row.keepWord, row.keepBit)) {
        return SApply::Plain(stored);
    }
    const LONG shown = ReadField(image, row.publicOffset, row.publicWidth);
    if (!HasPublic(image, row.publicBit) || shown == 0 || shown == stored || Locked()) {
        return SApply::Plain(stored);
    }
    return SApply::WithDependencies(shown);
}

CConvDevCommon::SApply CConvDevCommon::ReadColour(const BYTE* image)
{
    constexpr LONG kAutoColour = 3;
    constexpr LONG kMono = 1;
    const LONG stored = ReadRecordU16(image, Colour6);
    const LONG shown = Public(image, PublicField::Color);
    if (!HasPublic(image, DM_COLOR) || shown == 0) {
        return SApply::Plain(stored);
    }
    // The public field has just monochrome (1) and colour (2), so automatic colour needs its own
    // case. Beside a stored 3, public 2 is no change and 3 stays, while public 1 is a real change
    // and gives 1.
    if (stored == kAutoColour) {
        return shown == kMono ? SApply::WithDependencies(kMono) : SApply::Plain(kAutoColour);
    }
    // Bit 19 of Flags2308 keeps the stored colour, as bit 16 does for the paper source and bit 17
    // for collate.
    if (shown == stored || Locked() || TestBits(image, Flags2308, Bit(19))) {
        return SApply::Plain(stored);
    }
    return SApply::WithDependencies(shown);
}

CConvDevCommon::SApply CConvDevCommon::ReadPaperSource(const BYTE* image)
{
    constexpr DWORD kSource = 7;
    constexpr DWORD kCamouflageFlag2 = 0x1;
    const LONG stored = ReadRecordU16(image, Source);
    const LONG shown = Public(image, PublicField::DefaultSource);
    if (!HasPublic(image, DM_DEFAULTSOURCE) || shown == 0 || TestBits(image, Flags2308, Bit(16))) {
        return SApply::Plain(stored);
    }
    LONG wanted = shown;
    // With this flag, an element of function 7 can appear in the public field under another
    // number, its CamouflageEid, so the public value is looked up among those first. If element 5
    // carries 260, a public 260 is read as 5. The first match ends the search; without a match the
    // public number itself is used.
    if ((Engine()->GetFunctionFlags2(kSource) & kCamouflageFlag2) != 0) {
        UICore::AccessorList elements;
        Engine()->GetElementList(kSource, &elements, 0);
        CModelAttributes model(*Engine());
        for (const CNodeDataAccessor& element : elements) {
            LONG camouflage = 0;
            if (model.Element(kSource, static_cast<LONG>(element.id2), ModelAttr::CamouflageEid, &camouflage) &&
                camouflage == shown) {
                wanted = static_cast<LONG>(element.id2);
                break;
            }
        }
    }
    // A source the engine has no element for is dropped and the stored one kept, so a foreign
    // number from an application is not applied.
    if (wanted == stored || Engine()->FindElementNode(kSource, static_cast<DWORD>(wanted)) == nullptr || Locked()) {
        return SApply::Plain(stored);
    }
    return SApply::WithDependencies(wanted);
}

// The record carries the skip-prohibit case of the user paper that it was
// made with.
void CConvDevCommon::CarrySkipProhibitCase(const BYTE* image, DWORD functionId)
{
    if (loadingUnfinishedImage_) {
        return;
    }
    // The function is 9 or 35 here. The attribute belongs to that function's own user paper
    // element, though both functions are given the same word of the record.
    Engine()->SetAttribute(CNodeDataAccessor::Element(functionId, kUserPaper), ModelAttr::SkipProhibitCase,
                           static_cast<LONG>(ReadRecordU32(image, SkipProhibit)));
}

// Answers true just when the list could be read and the paper is not in it. A failed query gives
// false, so the callers keep the public paper instead of replacing it without knowing the list.
bool CConvDevCommon::PaperListLacks(LONG paper)
{
    constexpr DWORD kPaper = 9;
    UICore::AccessorList elements;
    if (Engine()->GetElementList(kPaper, &elements, 0) != S_OK) {
        return false;
    }
    for (const CNodeDataAccessor& element : elements) {
        if (static_cast<LONG>(element.id2) == paper) {
            return false;
        }
    }
    return true;
}

// A user paper size the record chose stays the paper it chose. Its number
// may name no size now, or, once the size was deleted and the next size
// saved took the number, another size: the record is then read as the custom
// size of the width and length it was chosen with (the private part keeps
// them beside the number), never as the other size. A size changed in place
// keeps its number and the sizes it had, and the record follows it.
void CConvDevCommon::KeepChosenUserPaper(BYTE* image)
{
    constexpr DWORD kPaper = 9;
    constexpr LONG kFirstUserPaper = 10000;
    constexpr DWORD kPaperSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;
    constexpr LONG kLargestPublicSize = 32767;
    const LONG chosen = ReadRecordU16(image, Paper);
    const LONG width = ReadRecordU16(image, PaperWidth);
    const LONG length = ReadRecordU16(image, PaperLength);
    // Numbers below 10000 are no saved user sizes. Without both measures there is nothing to build
    // a custom size from, and without the user paper element there is nothing to put it on; the
    // record then stays as it is.
    if (chosen < kFirstUserPaper || width == 0 || length == 0 ||
        Engine()->FindElementNode(kPaper, static_cast<DWORD>(kUserPaper)) == nullptr) {
        return;
    }
    // A caller that named another paper in the public part chose that one.
    const LONG shown = Public(image, PublicField::PaperSize);
    if (HasPublic(image, DM_PAPERSIZE) && shown != 0 && shown != chosen) {
        return;
    }
    if (Engine()->HasHadPaperSize(CNodeDataAccessor::Element(kPaper, static_cast<DWORD>(chosen)), width, length)) {
        return;
    }
    // The user paper now replaces the number in the private and the public part. Both must change
    // together: with the old number left in the public part, ReadPaperSize would take the
    // difference for a change by an application. The size is kept in both units, so a width of
    // 2100 is written as 2100 and as 827.
    WriteRecordU16(image, Paper, static_cast<WORD>(kUserPaper));
    WriteRecordU16(image, UserWidth, static_cast<WORD>(width));
    WriteRecordU16(image, UserLength, static_cast<WORD>(length));
    WriteRecordU16(image, UserWidthInch, static_cast<WORD>(TenthsMmToHundredthsInch(width)));
    WriteRecordU16(image, UserLengthInch, static_cast<WORD>(TenthsMmToHundredthsInch(length)));
    WriteRecordU16(image, PublicField::PaperSize, static_cast<WORD>(kUserPaper));
    // The public measures are signed 16-bit fields, so 32767 tenths of a millimetre is the largest
    // they hold. If one measure is larger, both are written as 0 and both bits cleared: for 2100
    // by 40000 the real size stands in the private part alone.
    const bool fits = width <= kLargestPublicSize && length <= kLargestPublicSize;
    WriteRecordU32(image, PublicField::Fields,
                   fits ? PublicFields(image) | DM_PAPERSIZE | kPaperSizeBits
                        : (PublicFields(image) | DM_PAPERSIZE) & ~kPaperSizeBits);
    WriteRecordU16(image, PublicField::PaperWidth, static_cast<WORD>(fits ? width : 0));
    WriteRecordU16(image, PublicField::PaperLength, static_cast<WORD>(fits ? length : 0));
}

// The skip-prohibit case is set before the decision is returned, so it is in place when Apply
// hands the paper to the engine.
CConvDevCommon::SApply CConvDevCommon::ReadPaperSize(BYTE* image)
{
    constexpr DWORD kPaper = 9;
    CarrySkipProhibitCase(image, kPaper);
    const LONG stored = ReadRecordU16(image, Paper);
    const LONG shown = Public(image, PublicField::PaperSize);
    if (!HasPublic(image, DM_PAPERSIZE) || shown == 0 || shown == stored || Locked()) {
        return SApply::Plain(stored);
    }
    // A public paper missing from the list becomes the user paper. Its number is rewritten in the
    // image as well, so that ReadUserPaperSize finds 256 there and takes the width and length from
    // the public part. The user paper itself is exempt from the check.
    if ((companions_.summary->PrinterCapsCommon() & kCapsPaperListCheck) != 0 && shown != kUserPaper &&
        PaperListLacks(shown)) {
        WriteRecordU16(image, PublicField::PaperSize, static_cast<WORD>(kUserPaper));
        return SApply::WithDependencies(kUserPaper);
    }
    return SApply::WithDependencies(shown);
}

// Serves functions 10 to 13 and no others, as the id minus 10 is the index into kStoredPlaces. The
// order of that list is the order of the ids: 10 is the width, 11 the length, 12 and 13 the same
// in inches.
CConvDevCommon::SApply CConvDevCommon::ReadUserPaperSize(BYTE* image, DWORD functionId)
{
    constexpr DWORD kSizeBits = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    constexpr WORD kStoredPlaces[] = {UserWidth, UserLength, UserWidthInch, UserLengthInch};
    constexpr DWORD kFirstUserSize = 10;
    const std::size_t index = functionId - kFirstUserSize;
    const LONG stored = ReadRecordU16(image, kStoredPlaces[index]);
    const bool anyBit = (PublicFields(image) & kSizeBits) != 0;
    LONG paper = Public(image, PublicField::PaperSize);
    // The replacement of ReadPaperSize is repeated here, so the four sizes do not depend on
    // function 9 having been read first.
    if ((companions_.summary->PrinterCapsCommon() & kCapsPaperListCheck) != 0 && anyBit && paper != 0 &&
        paper != kUserPaper && PaperListLacks(paper)) {
        WriteRecordU16(image, PublicField::PaperSize, static_cast<WORD>(kUserPaper));
        paper = kUserPaper;
    }
    if (!anyBit || paper != kUserPaper) {
        return SApply::Plain(stored);
    }
    const LONG width = Public(image, PublicField::PaperWidth);
    const LONG length = Public(image, PublicField::PaperLength);
    // Both measures are compared, whichever one was asked for. A change in one of them thus moves
    // all four functions to the public size, and millimetres and inches stay in step.
    if ((width == ReadRecordU16(image, UserWidth) && length == ReadRecordU16(image, UserLength)) || Locked()) {
        return SApply::Plain(stored);
    }
    const bool isWidth = functionId == 10 || functionId == 12;
    const bool inInches = functionId == 12 || functionId == 13;
    const LONG size = isWidth ? width : length;
    // The public measures are in tenths of a millimetre, so the inch functions convert: a public
    // width of 2100 gives 2100 for function 10 and 827 for function 12.
    return SApply::WithDependencies(inInches ? TenthsMmToHundredthsInch(size) : size);
}

CConvDevCommon::SApply CConvDevCommon::ReadCollate(const BYTE* image)
{
    const bool collated = TestBits(image, Flags1508, Bit(0));
    const LONG stored = collated ? 1 : 0;
    if (!HasPublic(image, DM_COLLATE) || TestBits(image, Flags2308, Bit(17))) {
        return SApply::Plain(stored);
    }
    const LONG shown = Public(image, PublicField::Collate);
    // Public values other than 0 and 1 are not taken as a change, so the stored state stays.
    const bool differs = (shown == 0 && collated) || (shown == 1 && !collated);
    return differs && !Locked() ? SApply::WithDependencies(shown) : SApply::Plain(stored);
}

CConvDevCommon::SApply CConvDevCommon::ReadOrientation(const BYTE* image)
{
    const bool landscape = TestBits(image, Flags1508, Bit(5));
    // The private bit is put into the public numbering, 1 for portrait and 2 for landscape. A
    // public value outside these two is not taken as a change.
    const LONG stored = landscape ? 2 : 1;
    const LONG shown = Public(image, PublicField::Orientation);
    const bool differs = (shown == 1 && landscape) || (shown == 2 && !landscape);
    return HasPublic(image, DM_ORIENTATION) && differs && !Locked() ? SApply::WithDependencies(shown)
                                                                    : SApply::Plain(stored);
}

CConvDevCommon::SApply CConvDevCommon::ReadDuplex(const BYTE* image)
{
    // The row is used without a check because ApplyRuleItem came here through that same row.
    const LONG stored = DecodeRow(*FindDevmodeItemRow(26), image);
    const bool twoSided = TestBits(image, Flags1508, Bit(12));
    const LONG shown = Public(image, PublicField::Duplex);
    const bool wantsTwoSided = (shown == 2 || shown == 3) && !twoSided;
    const bool wantsOneSided = shown == 1 && twoSided;
    if (!HasPublic(image, DM_DUPLEX) || !(wantsTwoSided || wantsOneSided) || Locked()) {
        return SApply::Plain(stored);
    }
    if (wantsOneSided) {
        return SApply::WithDependencies(0);
    }
    // Public 2 and 3 differ in the binding edge, which is the business of function 27. Here both
    // just mean two-sided, and the engine decides between elements 1 and 2.
    return SApply::WithDependencies(Engine()->IsDuplexSelectable() != 0 ? 1 : 2);
}

// The binding edge lies on the sheet the page is printed on: the output paper
// while the page is fitted to one, the custom size's own width and length.
// The engine's current paper is the record's, as the models read the binding
// edge after the paper functions; the record's paper size alone would name
// the document's paper even when it is fitted onto another.
CConvDevCommon::SApply CConvDevCommon::ReadFunction27(BYTE* image)
{
    constexpr DWORD kPaperThePageIsPrintedOn = 0;
    // Bit 16 of Flags1508 has the element worked out as for duplex 2, whatever the public field
    // holds.
    const LONG duplex = TestBits(image, Flags1508, Bit(16)) ? 2 : Public(image, PublicField::Duplex);
    // A stored word that belongs to the other duplex state must not be used. It is cleared in the
    // image, so the read below and later ones find 0.
    if (DuplexDisagrees(image)) {
        WriteRecordU16(image, Function27, 0);
    }
    const LONG stored = ReadRecordU16(image, Function27);
    if ((companions_.summary->PrinterCapsCommon() & kCapsLayoutKept) != 0) {
        return SApply::Plain(stored);
    }
    // In spite of its name the call yields the element to apply, worked out from the duplex, the
    // stored word, the pages-per-sheet code and the orientation.
    const DWORD element = Engine()->IsSpecialMediaMode(
        static_cast<DWORD>(duplex), static_cast<DWORD>(stored), static_cast<DWORD>(PagesPerSheetCode(image)),
        static_cast<DWORD>(Public(image, PublicField::Orientation)), kPaperThePageIsPrintedOn);
    return SApply::Plain(static_cast<LONG>(element));
}

CConvDevCommon::SApply CConvDevCommon::ReadAfterDuplexCheck(const BYTE* image, const SItemRow& row, LONG onDisagreement)
{
    return SApply::Plain(DuplexDisagrees(image) ? onDisagreement : DecodeRow(row, image));
}

// The public part has no field for a second paper, so there is nothing to compare and the private
// word is applied plainly.
CConvDevCommon::SApply CConvDevCommon::ReadSecondPaperSize(const BYTE* image)
{
    constexpr DWORD kSecondPaper = 35;
    CarrySkipProhibitCase(image, kSecondPaper);
    return SApply::Plain(ReadRecordU16(image, Paper2));
}

CConvDevCommon::SApply CConvDevCommon::ReadFunction843(const BYTE* image)
{
    constexpr DWORD kCompanion = 846;
    // The presence of function 846 decides which bit is read and in which sense: with it, a set
    // bit 21 gives 0; without it, a set bit 11 gives 1.
    if (Engine()->HasFunction(kCompanion) != 0) {
        return SApply::Plain(TestBits(image, Flags3432, Bit(21)) ? 0 : 1);
    }
    return SApply::Plain(TestBits(image, Flags3432, Bit(11)) ? 1 : 0);
}

// --- print quality and resolution ---------------------------------------------------------

namespace {

constexpr DWORD kQualityFunction = 3;
constexpr DWORD kResolutionFunction = 5;

// The quality element of a preset public quality (DMRES_*); 0 for another value.
LONG QualityOfPreset(LONG shown, bool nine)
{
    // The presets are the negative numbers -1 to -4, while a positive print quality is a
    // resolution in dots per inch. The 0 for the latter sends ReadPrintQuality and ReadResolution
    // to their search by resolution.
    switch (shown) {
    case DMRES_HIGH: return 4;
    case DMRES_LOW: return 2;
    case DMRES_DRAFT: return 1;
    case DMRES_MEDIUM: return nine ? 9 : 3;
    default: return 0;
    }
}

} // namespace

// An element that lacks one of the two attributes does not match, so it cannot be chosen by
// resolution.
bool CConvDevCommon::ElementMatchesResolution(DWORD functionId, DWORD eid, LONG horizontal, LONG vertical)
{
    CModelAttributes model(*Engine());
    LONG h = 0;
    LONG v = 0;
    return model.Element(functionId, static_cast<LONG>(eid), ModelAttr::ResH, &h) &&
           model.Element(functionId, static_cast<LONG>(eid), ModelAttr::ResV, &v) && h == horizontal && v == vertical;
}

// The quality element that is selectable and recommends a resolution element
// of the wanted pair: the default first, then the list in order.
bool CConvDevCommon::FindQualityForResolution(LONG horizontal, LONG vertical, DWORD* eid)
{
    UICore::AccessorList elements;
    if (Engine()->GetElementList(kQualityFunction, &elements, 0) != S_OK) {
        return false;
    }
    // A quality is tested by way of the resolution element it recommends for function 5, and that
    // element's pair is what gets compared. The quality itself has to be selectable.
    const auto qualifies = [&](DWORD quality) {
        const CNodeDataAccessor element = CNodeDataAccessor::Element(kQualityFunction, quality);
        DWORD recommended = 0;
        return Engine()->GetElementState(element, 0, nullptr) == UICore::NodeState::Selectable &&
               Engine()->GetRecommendedElementId(element, kResolutionFunction, &recommended) == S_OK &&
               ElementMatchesResolution(kResolutionFunction, recommended, horizontal, vertical);
    };
    LONG preferred = 0;
    // The default is looked up in the list, so a default that is not listed is passed over. If it
    // fails the test, the second walk simply meets it again in its place.
    if (GetSettingValue(kQualityFunction, List, &preferred, nullptr, 1, 1) != 0) {
        for (const CNodeDataAccessor& element : elements) {
            if (static_cast<LONG>(element.id2) == preferred && qualifies(element.id2)) {
                *eid = element.id2;
                return true;
            }
        }
    }
    for (const CNodeDataAccessor& element : elements) {
        if (qualifies(element.id2)) {
            *eid = element.id2;
            return true;
        }
    }
    return false;
}

CConvDevCommon::SApply CConvDevCommon::ReadPrintQuality(const BYTE* image)
{
    const LONG stored = ReadRecordU16(image, Quality);
    const LONG shown = Public(image, PublicField::PrintQuality);
    if (!HasPublic(image, DM_PRINTQUALITY) || shown == 0) {
        return SApply::Plain(stored);
    }
    // Bit 1 of StateWord decides whether the medium preset means element 9 or element 3.
    LONG wanted = QualityOfPreset(shown, TestBits(image, StateWord, Bit(1)));
    if (wanted == 0) {
        const LONG vertical = Public(image, PublicField::YResolution);
        wanted = stored;
        if (HasPublic(image, DM_YRESOLUTION) && vertical != 0) {
            DWORD found = 0;
            // Where quality 0 is selectable it is taken for a free resolution without a search.
            // From here on a wanted 0 is that element and no longer the sign for no preset.
            if (Engine()->GetElementState(CNodeDataAccessor::Element(kQualityFunction, 0), 0, nullptr) ==
                UICore::NodeState::Selectable) {
                wanted = 0;
            } else if (FindQualityForResolution(shown, vertical, &found)) {
                wanted = static_cast<LONG>(found);
            }
        }
    }
    return wanted == stored || Locked() ? SApply::Plain(stored) : SApply::WithDependencies(wanted);
}

CConvDevCommon::SApply CConvDevCommon::ReadResolution(const BYTE* image)
{
    constexpr LONG kReverseSearchDpi = 360;
    const LONG stored = ReadRecordU16(image, Resolution);
    const LONG shown = Public(image, PublicField::PrintQuality);
    if (!HasPublic(image, DM_PRINTQUALITY) || shown == 0) {
        return SApply::Plain(stored);
    }
    // The preset names a quality and no resolution, so it is compared with the stored quality.
    // Medium is asked for as 3 and therefore has to match a stored 3 or 9.
    const LONG preset = QualityOfPreset(shown, false);
    if (preset != 0) {
        const LONG quality = ReadRecordU16(image, Quality);
        const bool matches = preset == 3 ? (quality == 3 || quality == 9) : quality == preset;
        // The stored resolution goes with the stored quality. If the preset names another quality,
        // ReadPrintQuality asks for that one, and setting the old resolution here could overwrite
        // what came with it; so nothing is changed.
        return matches ? SApply::Plain(stored) : SApply::NoChange();
    }
    const LONG vertical = Public(image, PublicField::YResolution);
    if (!HasPublic(image, DM_YRESOLUTION) || vertical == 0) {
        return SApply::Plain(stored);
    }
    if ((ReadRecordU16(image, ResolutionH) == shown && ReadRecordU16(image, ResolutionV) == vertical) || Locked()) {
        return SApply::Plain(stored);
    }
    LONG preferred = 0;
    // The default element is tried before the list and needs just the right pair; its state is not
    // asked.
    if (GetSettingValue(kResolutionFunction, List, &preferred, nullptr, 1, 1) != 0 &&
        ElementMatchesResolution(kResolutionFunction, static_cast<DWORD>(preferred), shown, vertical)) {
        return SApply::WithDependencies(preferred);
    }
    constexpr DWORD kPresetResolution = 132;
    // The record's function 132 is put into the engine before the element states are asked, so
    // that they are answered for the record's value and not for an earlier one.
    SetSettingValue(kPresetResolution, List, ReadRecordU16(image, Function132), 0.0, 0, 0);
    UICore::AccessorList elements;
    if (Engine()->GetElementList(kResolutionFunction, &elements, 0) != S_OK) {
        return SApply::Plain(stored);
    }
    // Several elements can have the same pair, and the direction of the walk decides between them:
    // for 300 the last one listed is met first, for 600 the first one.
    if (shown <= kReverseSearchDpi) {
        std::reverse(elements.begin(), elements.end());
    }
    for (const CNodeDataAccessor& element : elements) {
        const LONG state = Engine()->GetElementState(element, 0, nullptr);
        // Hidden elements are accepted here, unlike in FindQualityForResolution.
        if ((state == UICore::NodeState::Selectable || state == UICore::NodeState::Hidden) &&
            ElementMatchesResolution(kResolutionFunction, element.id2, shown, vertical)) {
            return SApply::WithDependencies(static_cast<LONG>(element.id2));
        }
    }
    return SApply::Plain(stored);
}

// --- colour 812 and the restricted-function texts ---------------------------------------

int CConvDevCommon::ApplyColour812(const BYTE* image)
{
    constexpr DWORD kColour812 = 812;
    UICore::AccessorList elements;
    if (Engine()->GetElementList(kColour812, &elements, 0) != S_OK) {
        return 0;
    }
    // With no elements to compare colours with, the function is set to 0.
    if (elements.empty()) {
        return SetSettingValue(kColour812, List, 0, 0.0, 0, 0);
    }
    // The record keeps the three bytes as blue, green, red; they are turned round here to match
    // the order of kChannels.
    const LONG wanted[] = {image[Colour812 + 2], image[Colour812 + 1], image[Colour812]};
    constexpr SHORT kChannels[] = {ModelAttr::Red, ModelAttr::Green, ModelAttr::Blue};
    CModelAttributes model(*Engine());
    for (const CNodeDataAccessor& element : elements) {
        bool equal = true;
        for (std::size_t i = 0; i < std::size(kChannels); ++i) {
            LONG channel = 0;
            // An element without one of its channels ends the search with a failure, even if a
            // later element would match.
            if (!model.Element(kColour812, static_cast<LONG>(element.id2), kChannels[i], &channel)) {
                return 0;
            }
            equal = equal && (channel & 0xFF) == wanted[i];
        }
        if (equal) {
            return SetSettingValue(kColour812, List, static_cast<LONG>(element.id2), 0.0, 0, 0);
        }
    }
    // No nearest colour is sought: without an exact match the setting stays as it was and the call
    // fails.
    return 0;
}

namespace {

constexpr DWORD kRestrictedUserFunction = 451;
constexpr WCHAR kRestrictedUserValue[] = u"ZQRFUM";
constexpr WCHAR kRestrictedPasswordValue[] = u"ZQRFPW";
constexpr DWORD kRestrictedUserBytes = 32;
// A protected blob holds a short text; anything far larger is not ours.
constexpr DWORD kProtectedBlobLimit = 4096;

// The per-user text of a restricted-function value, or nothing.
bool ReadRestrictedUser(CZQRegCtrl& key, std::u16string* text)
{
    // The buffer has 17 characters while the query is told of 32 bytes, or 16 characters. The
    // zeroed last one ends the text even when the value fills its whole size.
    WCHAR buffer[kRestrictedUserBytes / sizeof(WCHAR) + 1] = {};
    DWORD size = kRestrictedUserBytes;
    if (!key.QueryValue(kRestrictedUserValue, reinterpret_cast<BYTE*>(buffer), &size)) {
        return false;
    }
    *text = std::u16string(buffer);
    return true;
}

bool ReadRestrictedPassword(CZQRegCtrl& key, std::u16string* text)
{
    DWORD size = 0;
    // The first query has no buffer and asks for the size, which is checked before memory is
    // allocated for it.
    if (!key.QueryBinary(kRestrictedPasswordValue, nullptr, &size) || size == 0 || size > kProtectedBlobLimit) {
        return false;
    }
    std::vector<BYTE> blob(size, 0);
    if (!key.QueryBinary(kRestrictedPasswordValue, blob.data(), &size)) {
        return false;
    }
    DATA_BLOB in{size, blob.data()};
    DATA_BLOB out{0, nullptr};
    // The flag makes the call fail instead of showing a prompt. On success the system allocates
    // the output, which has to be released with LocalFree.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return false;
    }
    std::u16string clear;
    // Characters are put together from two bytes, low byte first, up to the first null. An odd
    // last byte is ignored, so 5 bytes give at most 2 characters.
    for (DWORD i = 0; i + 1 < out.cbData; i += 2) {
        const auto c = static_cast<WCHAR>(out.pbData[i] | (out.pbData[i + 1] << 8));
        if (c == 0) {
            break;
        }
        clear.push_back(c);
    }
    LocalFree(out.pbData);
    *text = std::move(clear);
    return true;
}

} // namespace

// Marks a load pass for as long as the object lives, so that PerUserTexts reads the registry once
// for the pass. One such object at a time: the end of an inner one would end the outer pass too.
CConvDevCommon::CPerUserTextsOfPass::CPerUserTextsOfPass(CConvDevCommon& converter) : converter_(converter)
{
    converter_.inLoadPass_ = true;
}

CConvDevCommon::CPerUserTextsOfPass::~CPerUserTextsOfPass()
{
    converter_.inLoadPass_ = false;
    converter_.perUserTexts_.reset();
}

const CConvDevCommon::SPerUserTexts& CConvDevCommon::PerUserTexts()
{
    // Outside a pass the texts are read anew at each call, which also replaces the object that an
    // earlier returned reference points to.
    if (perUserTexts_ && inLoadPass_) {
        return *perUserTexts_;
    }
    perUserTexts_ = std::make_unique<SPerUserTexts>();
    const std::u16string keyPath = std::u16string(kPrinterUserKeyRoot) + companions_.printerInfo->pDriverName;
    CZQRegCtrl key;
    if (key.Open(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, false)) {
        perUserTexts_->hasUser = ReadRestrictedUser(key, &perUserTexts_->user);
        perUserTexts_->hasPassword = ReadRestrictedPassword(key, &perUserTexts_->password);
    }
    return *perUserTexts_;
}

int CConvDevCommon::ApplyRestrictedFunctionText(const BYTE* image, const SItemRow& row, DWORD type)
{
    const bool isUser = row.id == kRestrictedUserFunction;
    std::u16string text = ReadWideField(image, row.offset, row.limit);
    // The default DEVMODE being built is every user's (it becomes the
    // printer's machine-wide default): it takes no user's own account.
    if (!loadingUnfinishedImage_) {
        const SPerUserTexts& perUser = PerUserTexts();
        // The user's own text replaces the one of the record when there is one; otherwise the
        // record's text is applied.
        if (isUser ? perUser.hasUser : perUser.hasPassword) {
            text = isUser ? perUser.user : perUser.password;
        }
    }
    // The field keeps its terminator, so that the record can be written again.
    std::vector<WCHAR> buffer(row.limit, 0);
    // At most row.limit - 1 characters are copied into the zeroed buffer, so a longer text is cut
    // and still ends with a null.
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), row.limit - 1), buffer.begin());
    return SetSettingString(row.id, type, buffer.data(), row.limit, 0);
}

} // namespace ConvDev
