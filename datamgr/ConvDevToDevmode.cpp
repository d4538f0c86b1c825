// Settings into the private DEVMODE: one function of the settings engine into
// the converter's image, by its row of the item map or by a rule of its own,
// and the common half of the final pass (the fields no single function owns).
#include "datamgr/ConvDevCommon.h"

#include <cstring>
#include <iterator>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/LogPrinterCommon.h"
#include "datamgr/ModelAttributes.h"
#include "datamgr/PropertyItemMap.h"
#include "datamgr/StampDevmodeFlags.h"
#include "platform/DevMode.h"
#include "services/AUDFCtrl.h"
#include "services/Scramble.h"
#include "settings/UICore.h"
#include "settings/UICoreDataValidater.h"

namespace ConvDev {

namespace {

using namespace ItemPlace;
using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

// Elements 3 and 9 share the public word -3, so this bit in the state word is what tells them
// apart when only the public quality is looked at.
constexpr DWORD kStateQualityNine = Bit(1);
constexpr DWORD kStateSecondLogin = Bit(29);
constexpr LONG kUserPaper = 256;
// The public width and length are signed 16-bit fields in 0.1 mm, so the longest side they can
// carry is 3276.7 mm.
constexpr LONG kLargestPublicSize = 32767;
constexpr DWORD kPaperSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

// Functions whose values are read through the validating engine.
bool ReadsValidated(DWORD id) { return (id >= 10 && id <= 13) || id == 132; }

// These are the elements for which WritePrintQuality writes a public quality word. Keep the two in
// step, because WriteResolution uses this test to decide whether it may put dots per inch into the
// same fields.
bool IsPresetQuality(LONG element) { return (element >= 1 && element <= 4) || element == 9; }

// The public DEVMODE quality word of a quality element: DMRES_DRAFT (-1) to
// DMRES_HIGH (-4); element 9 is medium quality with its own state bit.
constexpr LONG kQualityNine = 9;
constexpr SHORT kQualityNinePublic = DMRES_MEDIUM;

// The cast keeps the low 16 bits, so a negative quality survives: -3 is stored as 0xFFFD and reads
// back as -3 through a SHORT.
void WritePublicShort(BYTE* image, WORD field, LONG value) { WriteRecordU16(image, field, static_cast<WORD>(value)); }

// floor(level / 10^position) - 10 * floor(level / 10^(position + 1)).
LONG DecimalDigit(LONG level, DWORD position)
{
    // C++ division truncates toward zero, so negatives need their own branch to round down: -15
    // gives -((15 + 9) / 10) = -2, not -1.
    const auto floorDiv10 = [](LONGLONG value) { return value >= 0 ? value / 10 : -((-value + 9) / 10); };
    LONGLONG shifted = level;
    // The position comes from a 16-bit field of the image and may be far larger than the number of
    // digits; a non-negative level stops the loop as soon as it reaches 0.
    for (DWORD i = 0; i < position && shifted != 0; ++i) {
        shifted = floorDiv10(shifted);
    }
    // Subtracting ten times the floored tenth leaves a digit from 0 to 9, even for a negative
    // level. Level 1234 at position 1 is shifted to 123, and 123 - 120 gives 3.
    return static_cast<LONG>(shifted - 10 * floorDiv10(shifted));
}

} // namespace

// --- one function into the image ----------------------------------------------

int CConvDevCommon::ConvertUICoreItemToZQDEVMODE(BYTE* image, DWORD functionId, int defaults, LONG* value)
{
    // Here 0 means failure, while 1 also covers functions that have nothing to write into the
    // image.
    if (image == nullptr || Engine() == nullptr || companions_.summary == nullptr) {
        return 0;
    }
    // Property functions count as done without touching the image or *value.
    if (IsPropertyFunction(functionId)) {
        return 1;
    }
    // Stamp functions leave here, before the type and row lookups, so a row in the item map has no
    // effect on them and *value stays as the caller set it.
    if (StampSlotOf(functionId) >= 0) {
        return ConvertStampItemToDevmode(image, functionId, defaults);
    }
    const DWORD type = Engine()->GetFunctionType(functionId);
    const SItemRow* row = FindDevmodeItemRow(functionId);
    // Strings have no numeric value, so they bypass GetSettingValue and leave *value unset. A
    // string function without a text row is accepted and skipped.
    if (type == String) {
        return row != nullptr && row->IsText() ? WriteTextItem(image, *row, type, defaults) : 1;
    }
    LONG read = 0;
    double ignored = 0.0;
    if (GetSettingValue(functionId, type, &read, &ignored, defaults, ReadsValidated(functionId) ? 1 : 0) == 0) {
        return 0;
    }
    // The value is handed back before the row is examined, so a caller receives it even for a
    // function that owns no field in the image.
    if (value != nullptr) {
        *value = read;
    }
    if (row == nullptr || !row->HasField()) {
        return 1;
    }
    // A text row can also belong to a function that is not of type String; its text is then
    // fetched in addition to the numeric read above.
    if (row->IsText()) {
        return WriteTextItem(image, *row, type, defaults);
    }
    // For these rows the rule does all the writing, public fields included; WriteItemRow is not
    // run as well.
    if ((row->rules & RowRule::WriteRule) != 0) {
        return WriteRuleItem(image, functionId, read);
    }
    return WriteItemRow(image, *row, read);
}

int CConvDevCommon::WriteItemRow(BYTE* image, const SItemRow& row, LONG value)
{
    EncodeRow(row, image, value);
    // An offset of 0 means the row has no public twin. A write bit of 0 makes the public copy
    // unconditional; otherwise it is made only if that bit is already set in the public Fields
    // word, so the word must be settled before such a row is converted.
    if (row.publicOffset != 0 &&
        (row.publicWriteBit == 0 || (ReadRecordU32(image, PublicField::Fields) & row.publicWriteBit) != 0)) {
        WriteField(image, row.publicOffset, row.publicWidth, value);
    }
    return 1;
}

int CConvDevCommon::WriteTextItem(BYTE* image, const SItemRow& row, DWORD type, int defaults)
{
    // Byte texts are fetched straight into the image, with row.limit as the buffer size; the last
    // argument selects UTF-8 over ANSI.
    if (row.coding == Coding::Utf8Text || row.coding == Coding::AnsiText) {
        return GetSettingStringBytes(row.id, type, image + row.offset, row.limit, defaults,
                                     row.coding == Coding::Utf8Text ? 1 : 0);
    }
    // Wide text goes through a zero-filled buffer, so a failed read leaves the image untouched.
    // Here row.limit counts 16-bit units, which means the field occupies 2 * limit bytes.
    std::vector<WCHAR> text(row.limit, 0);
    if (GetSettingString(row.id, type, text.data(), row.limit, defaults) == 0) {
        return 0;
    }
    // The whole buffer is copied, not just the text up to its terminator, so a shorter text does
    // not leave the tail of a longer one behind.
    for (std::size_t i = 0; i < text.size(); ++i) {
        WriteRecordU16(image, row.offset + 2 * i, static_cast<WORD>(text[i]));
    }
    return 1;
}

int CConvDevCommon::ConvertStampItemToDevmode(BYTE* image, DWORD functionId, int defaults)
{
    // A missing stamp converter is a failure even when the engine lacks the function, because this
    // test comes first.
    if (!convStamp_) {
        return 0;
    }
    if (Engine()->HasFunction(functionId) == 0) {
        return 1;
    }
    // The caller has already excluded negative slots, so whatever is not slot 0 uses the second
    // record.
    const WORD record = StampSlotOf(functionId) == 0 ? StampSlot0 : StampSlot1;
    // The converter receives a pointer to the stamp record inside the image, whereas the flag step
    // below needs the whole image. That step also takes the converter's result and supplies the
    // return value.
    const int written = convStamp_->ConvertUICoreToStamp(image + record, Engine(), functionId, defaults);
    return WriteStampDevmodeFlags(*this, *Engine(), image, functionId, defaults, written);
}

int CConvDevCommon::WriteRuleItem(BYTE* image, DWORD functionId, LONG value)
{
    using Rule = int (CConvDevCommon::*)(BYTE*, LONG);
    // Each id here needs the WriteRule bit in its item map row, or ConvertUICoreItemToZQDEVMODE
    // will not come this way.
    static constexpr struct {
        DWORD id;
        Rule rule;
    } kRules[] = {
        {3, &CConvDevCommon::WritePrintQuality},  {5, &CConvDevCommon::WriteResolution},
        {6, &CConvDevCommon::WriteColour},        {7, &CConvDevCommon::WritePaperSource},
        {9, &CConvDevCommon::WritePaperSize},     {24, &CConvDevCommon::WriteFunction24},
        {25, &CConvDevCommon::WriteFunction25},   {35, &CConvDevCommon::WriteSecondPaperSize},
        {36, &CConvDevCommon::WriteFunction36},   {78, &CConvDevCommon::WriteFunction78},
        {145, &CConvDevCommon::WriteFunction145}, {443, &CConvDevCommon::WriteFunction443},
        {804, &CConvDevCommon::WriteFunction804}, {812, &CConvDevCommon::WriteColour812},
        {843, &CConvDevCommon::WriteFunction843}, {850, &CConvDevCommon::WriteFunction850},
    };
    for (const auto& entry : kRules) {
        if (entry.id == functionId) {
            return (this->*entry.rule)(image, value);
        }
    }
    // A row marked WriteRule whose id is absent from the table is reported as success and writes
    // nothing.
    return 1;
}

// --- rules ------------------------------------------------------------------------

int CConvDevCommon::WritePrintQuality(BYTE* image, LONG value)
{
    // The bit is cleared first so that a change from element 9 to another one does not leave it
    // set.
    SetBits(image, StateWord, kStateQualityNine, false);
    // The public words are the negated element: 1 becomes -1 (draft) and 4 becomes -4 (high). An
    // element outside 1 to 4 and 9 leaves both public words alone and is recorded only in the
    // private Quality field.
    if (value >= 1 && value <= 4) {
        WritePublicShort(image, PublicField::PrintQuality, -value);
        WritePublicShort(image, PublicField::YResolution, -value);
    } else if (value == kQualityNine) {
        WritePublicShort(image, PublicField::PrintQuality, kQualityNinePublic);
        WritePublicShort(image, PublicField::YResolution, kQualityNinePublic);
        SetBits(image, StateWord, kStateQualityNine, true);
    }
    WriteRecordU16(image, Quality, static_cast<WORD>(value));
    return 1;
}

int CConvDevCommon::WriteResolution(BYTE* image, LONG value)
{
    constexpr DWORD kResolution = 5;
    constexpr DWORD kQuality = 3;
    WriteRecordU16(image, Resolution, static_cast<WORD>(value));
    CModelAttributes model(*Engine());
    const LONG horizontal = model.ElementOr(kResolution, value, ModelAttr::ResH, 0);
    const LONG vertical = model.ElementOr(kResolution, value, ModelAttr::ResV, 0);
    const LONG level = model.ElementOr(kResolution, value, ModelAttr::Level, 0);
    // Both directions must be known. If either is 0, the private and public resolution fields keep
    // their earlier contents, although Resolution and Level are still written.
    if (horizontal != 0 && vertical != 0) {
        WriteRecordU16(image, ResolutionH, static_cast<WORD>(horizontal));
        WriteRecordU16(image, ResolutionV, static_cast<WORD>(vertical));
        LONG quality = 0;
        // The quality is asked of the engine, not read from the image, so the result does not
        // depend on whether function 3 has been converted yet. A failed read counts as no preset.
        const bool preset = GetSettingValue(kQuality, List, &quality, nullptr, 0, 0) != 0 && IsPresetQuality(quality);
        if (!preset) {
            // In a public DEVMODE a negative PrintQuality is a quality level and a positive one is
            // dots per inch. With quality element 3 the words are left for WritePrintQuality's -3;
            // without a preset, a 600 by 1200 element writes 600 and 1200.
            WritePublicShort(image, PublicField::PrintQuality, horizontal);
            WritePublicShort(image, PublicField::YResolution, vertical);
        }
    }
    // WriteFunction145 reads this field as a digit position, so function 5 has to be converted
    // before function 145.
    WriteRecordU16(image, Level, static_cast<WORD>(level));
    return 1;
}

int CConvDevCommon::WriteColour(BYTE* image, LONG value)
{
    constexpr LONG kAutoColour = 3;
    constexpr LONG kPublicColour = 2;
    // The public field knows only monochrome (1) and colour (2), so automatic colour, element 3,
    // is shown to applications as 2 while Colour6 keeps the 3.
    WritePublicShort(image, PublicField::Color, value == kAutoColour ? kPublicColour : value);
    WriteRecordU16(image, Colour6, static_cast<WORD>(value));
    return 1;
}

int CConvDevCommon::WritePaperSource(BYTE* image, LONG value)
{
    LONG camouflage = 0;
    // The public source may be a substitute id supplied for this element; the private Source field
    // always keeps the real one.
    const LONG source = GetPaperSourceCamouflageId(static_cast<DWORD>(value), &camouflage) != 0 ? camouflage : value;
    WritePublicShort(image, PublicField::DefaultSource, source);
    WriteRecordU16(image, Source, static_cast<WORD>(value));
    return 1;
}

// Width and length of a paper element in 0.1 mm: element 256 takes the user
// size of functions 10 and 11; 0 when unknown.
bool CConvDevCommon::PaperDimensions(DWORD functionId, LONG paper, LONG* width, LONG* length)
{
    constexpr DWORD kUserWidth = 10;
    constexpr DWORD kUserLength = 11;
    *width = 0;
    *length = 0;
    // The user size is read through the validating engine, and a failed read turns into 0 so that
    // the final test reports the size as unknown.
    if (paper == kUserPaper) {
        if (GetSettingValue(kUserWidth, Integer, width, nullptr, 0, 1) == 0) {
            *width = 0;
        }
        if (GetSettingValue(kUserLength, Integer, length, nullptr, 0, 1) == 0) {
            *length = 0;
        }
    } else {
        CModelAttributes model(*Engine());
        *width = model.ElementOr(functionId, paper, ModelAttr::PaperWidth, 0);
        *length = model.ElementOr(functionId, paper, ModelAttr::PaperLength, 0);
    }
    // One missing side makes the whole size unknown, though the other output may still hold a
    // value.
    return *width != 0 && *length != 0;
}

int CConvDevCommon::WritePaperSize(BYTE* image, LONG value)
{
    constexpr DWORD kPaper = 9;
    WritePublicShort(image, PublicField::PaperSize, value);
    WriteRecordU16(image, Paper, static_cast<WORD>(value));
    LONG width = 0;
    LONG length = 0;
    // The paper id is already stored at this point. When the size is unknown, the old width,
    // length and Fields bits remain beside the new id.
    if (!PaperDimensions(kPaper, value, &width, &length)) {
        return 1;
    }
    // The public size is all or nothing. For 2970 by 40000 the length does not fit, so both public
    // sides become 0 and both Fields bits are cleared, while the private fields hold 2970 and
    // 40000.
    const bool fits = width <= kLargestPublicSize && length <= kLargestPublicSize;
    SetBits(image, PublicField::Fields, kPaperSizeBits, fits);
    WritePublicShort(image, PublicField::PaperWidth, fits ? width : 0);
    WritePublicShort(image, PublicField::PaperLength, fits ? length : 0);
    WriteRecordU16(image, PaperWidth, static_cast<WORD>(width));
    WriteRecordU16(image, PaperLength, static_cast<WORD>(length));
    return 1;
}

int CConvDevCommon::WriteSecondPaperSize(BYTE* image, LONG value)
{
    constexpr DWORD kZoom = 34;
    constexpr DWORD kPaper = 9;
    constexpr DWORD kSecondPaper = 35;
    LONG zoom = 0;
    LONG paper = value;
    // While function 34 is 0 or unreadable, the second paper follows the paper of function 9 and
    // the value passed in is ignored; if that cannot be read either, the id becomes 0.
    if (GetSettingValue(kZoom, List, &zoom, nullptr, 0, 0) == 0 || zoom == 0) {
        if (GetSettingValue(kPaper, List, &paper, nullptr, 0, 0) == 0) {
            paper = 0;
        }
    }
    WriteRecordU16(image, Paper2, static_cast<WORD>(paper));
    LONG width = 0;
    LONG length = 0;
    // The size is looked up under function 35 even when the id came from function 9. An unknown
    // size leaves the old second width and length in place.
    if (PaperDimensions(kSecondPaper, paper, &width, &length)) {
        WriteRecordU16(image, Paper2Width, static_cast<WORD>(width));
        WriteRecordU16(image, Paper2Length, static_cast<WORD>(length));
    }
    return 1;
}

namespace {

constexpr DWORD kPosterFunction = 23;

} // namespace

int CConvDevCommon::WriteFunction24(BYTE* image, LONG value)
{
    constexpr DWORD kNoPoster = 0xFFFF;
    // 0xFFFF is the resting value, stored first so that it stands whenever function 23 is 0 or
    // cannot be read.
    WriteRecordU32(image, Function24, kNoPoster);
    LONG poster = 0;
    if (GetSettingValue(kPosterFunction, List, &poster, nullptr, 0, 0) != 0 && poster != 0) {
        // The complement is cut back to 16 bits because ~ works on a promoted int and would
        // otherwise fill the upper half of the field. Value 5 is stored as 0x0000FFFA, and value 0
        // gives the same 0xFFFF as no poster.
        WriteRecordU32(image, Function24, static_cast<WORD>(~static_cast<WORD>(value)));
    }
    return 1;
}

int CConvDevCommon::WriteFunction25(BYTE* image, LONG value)
{
    constexpr DWORD kLowBits = 0x7;
    // All three bits are cleared before function 23 is consulted, so switching the poster off also
    // removes an earlier choice. Afterwards value 1 yields 0x6, value 2 yields 0x1 and other
    // values leave 0.
    SetBits(image, Flags1548, kLowBits, false);
    LONG poster = 0;
    if (GetSettingValue(kPosterFunction, List, &poster, nullptr, 0, 0) == 0 || poster == 0) {
        return 1;
    }
    if (value == 1) {
        SetBits(image, Flags1548, Bit(1) | Bit(2), true);
    } else if (value == 2) {
        SetBits(image, Flags1548, Bit(0), true);
    }
    return 1;
}

int CConvDevCommon::WriteFunction36(BYTE* image, LONG value)
{
    constexpr DWORD kFunction36 = 36;
    constexpr WORD kSecondCopy = 1518;
    constexpr DWORD kRoundBit = Bit(26);
    WriteRecordU16(image, 1516, static_cast<WORD>(value));
    WriteRecordU16(image, kSecondCopy, static_cast<WORD>(value));
    LONG round = 0;
    // The rounding bit depends on an attribute of element 0, not on the value being written; if
    // the model lacks that attribute, the bit stays as it was.
    if (CModelAttributes(*Engine()).Element(kFunction36, 0, ModelAttr::Round, &round)) {
        SetBits(image, Flags1508, kRoundBit, round != 0);
    }
    return 1;
}

int CConvDevCommon::WriteFunction78(BYTE* image, LONG value)
{
    constexpr DWORD kColour = 6;
    constexpr DWORD kColourElement2 = 2;
    constexpr DWORD kMonoWhenColourHidden = 1;
    constexpr DWORD kSheetColour = 155;
    constexpr DWORD kColourSwitch = 179;
    // This rule touches only the public Color field, which WriteColour writes unconditionally.
    // Function 78 therefore has to be converted after function 6 for its value to last.
    if (mode_ == kConvModeDocumentEvent) {
        return 1;
    }
    const LONG state = Engine()->GetElementState(UICore::CNodeDataAccessor::Element(kColour, kColourElement2), 0,
                                                 nullptr);
    LONG colour = 0;
    // First case: the colour element 2 is hidden or absent and function 6 stands at 1, so the
    // public colour is taken from this function and the sheet and switch tests are not needed.
    if ((state == UICore::NodeState::Hidden || state == UICore::NodeState::NotFound) &&
        GetSettingValue(kColour, List, &colour, nullptr, 0, 0) != 0 && colour == kMonoWhenColourHidden) {
        WritePublicShort(image, PublicField::Color, value);
        return 1;
    }
    LONG sheet = 0;
    if (GetSettingValue(kSheetColour, List, &sheet, nullptr, 0, 1) != 0 &&
        (sheet == 2 || sheet == 4 || sheet == 6 || sheet == 8)) {
        WritePublicShort(image, PublicField::Color, value);
    }
    LONG colourSwitch = 0;
    if (GetSettingValue(kColourSwitch, List, &colourSwitch, nullptr, 0, 1) != 0 && colourSwitch == 1) {
        WritePublicShort(image, PublicField::Color, value);
    }
    return 1;
}

int CConvDevCommon::WriteFunction145(BYTE* image, LONG value)
{
    constexpr DWORD kFunction145 = 145;
    constexpr DWORD kLevelDigit = Bit(26);
    // This printer flag selects between two layouts, so PrinterFlags must be in the image
    // beforehand. Without it the function is reduced to one on/off bit, and the element and digit
    // fields are not written.
    if ((ReadRecordU32(image, PrinterFlags) & kLevelDigit) == 0) {
        SetBits(image, Flags2308, Bit(12), value != 0);
        return 1;
    }
    WriteRecordU16(image, Function145, static_cast<WORD>(value));
    const LONG level = CModelAttributes(*Engine()).ElementOr(kFunction145, value, ModelAttr::Level, 0);
    const DWORD position = ReadRecordU16(image, Level);
    // The stored digit is taken from the element's level at the position held in Level: level 4321
    // at position 2 is shifted to 43, which gives 3.
    WriteRecordU16(image, Function145Digit, static_cast<WORD>(DecimalDigit(level, position)));
    return 1;
}

namespace {

constexpr DWORD kJobKindFunction = 442;
constexpr DWORD kJobKindOn = Bit(8);
constexpr DWORD kJobKind443 = 3;
constexpr DWORD kJobKind850 = 4;

} // namespace

// Functions 442, 443 and 850 share the JobKind field. Value 1 here claims it with kind 3; any
// other value hands it back to function 442. Convert 443 before 850, because a value of 0 here
// would replace the kind and clear the bit that 850 has set.
int CConvDevCommon::WriteFunction443(BYTE* image, LONG value)
{
    SetBits(image, Flags2448, kJobKindOn, value != 0);
    if (value == 1) {
        WriteRecordU32(image, JobKind, kJobKind443);
        return 1;
    }
    WriteRecordU32(image, JobKind, SelectedJobKind());
    return 1;
}

// The element of function 442 (validating read), 0 when it cannot be read.
DWORD CConvDevCommon::SelectedJobKind()
{
    LONG kind = 0;
    return GetSettingValue(kJobKindFunction, List, &kind, nullptr, 0, 1) != 0 ? static_cast<DWORD>(kind) : 0;
}

int CConvDevCommon::WriteFunction850(BYTE* image, LONG value)
{
    const DWORD kind = ReadRecordU32(image, JobKind);
    // Kind 3 has priority: once function 443 has claimed the field, function 850 changes neither
    // the kind nor its bit.
    if (kind == kJobKind443) {
        return 1;
    }
    if (value == 1) {
        SetBits(image, Flags2448, kJobKindOn, true);
        WriteRecordU32(image, JobKind, kJobKind850);
    } else if (kind == kJobKind850) {
        SetBits(image, Flags2448, kJobKindOn, false);
        WriteRecordU32(image, JobKind, SelectedJobKind());
    }
    return 1;
}

int CConvDevCommon::WriteFunction804(BYTE* image, LONG value)
{
    constexpr DWORD kLoginKind = 193;
    constexpr LONG kFirstLogin = 3;
    constexpr LONG kSecondLogin = 9;
    constexpr DWORD kFirstBit = Bit(2);
    constexpr DWORD kSecondBit = Bit(28);
    SetBits(image, Flags3532, Bit(0), value != 0);
    // For values other than 1 only bit 0 changes; the login bits and the state word keep what the
    // image held.
    if (value != 1) {
        return 1;
    }
    LONG kind = 0;
    const bool read = GetSettingValue(kLoginKind, List, &kind, nullptr, 0, 1) != 0;
    const bool first = read && kind == kFirstLogin;
    const bool second = read && kind == kSecondLogin;
    // The kinds exclude each other: 3 sets bit 2, while 9 sets bit 28 and its mirror in the state
    // word. Another kind or a failed read clears all three.
    SetBits(image, Flags3532, kFirstBit, first);
    SetBits(image, Flags3532, kSecondBit, second);
    SetBits(image, StateWord, kStateSecondLogin, second);
    return 1;
}

int CConvDevCommon::WriteColour812(BYTE* image, LONG value)
{
    constexpr DWORD kColour812 = 812;
    LONG red = 0;
    LONG green = 0;
    LONG blue = 0;
    CModelAttributes model(*Engine());
    // All three components are fetched before a byte is written, so an element lacking one of them
    // fails with the old colour intact.
    if (!model.Element(kColour812, value, ModelAttr::Red, &red) ||
        !model.Element(kColour812, value, ModelAttr::Green, &green) ||
        !model.Element(kColour812, value, ModelAttr::Blue, &blue)) {
        return 0;
    }
    // The bytes lie in blue, green, red order, so red 255 lands at Colour812 + 2.
    image[Colour812 + 2] = static_cast<BYTE>(red);
    image[Colour812 + 1] = static_cast<BYTE>(green);
    image[Colour812] = static_cast<BYTE>(blue);
    return 1;
}

int CConvDevCommon::WriteFunction843(BYTE* image, LONG value)
{
    constexpr DWORD kCompanion = 846;
    constexpr DWORD kBit11 = Bit(11);
    constexpr DWORD kBit21 = Bit(21);
    // If the engine has function 846, bits 11 and 21 are kept as opposites: value 1 sets bit 11
    // and any other value sets bit 21. Without it, any nonzero value sets bit 11 and bit 21 is not
    // touched.
    if (Engine()->HasFunction(kCompanion) != 0) {
        const bool off = value != 1;
        SetBits(image, Flags3432, kBit21, off);
        SetBits(image, Flags3432, kBit11, !off);
    } else {
        SetBits(image, Flags3432, kBit11, value != 0);
    }
    return 1;
}

// --- the common half of the final pass --------------------------------------------

namespace {

constexpr DWORD kPaperFunction = 9;
constexpr DWORD kSecondPaperFunction = 35;
constexpr DWORD kPclMargins = 0x20;
constexpr DWORD kSecondExpansion = Bit(7);
constexpr LONG kSecondExpansionElement = 0x80000;

// The members are model attribute ids to look up, not margin values.
struct SMarginSet {
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
};

constexpr SMarginSet kNormalMargins = {ModelAttr::MarginLeft, ModelAttr::MarginTop, ModelAttr::MarginRight,
                                       ModelAttr::MarginBottom};
constexpr SMarginSet kExpandedMargins = {ModelAttr::MarginLeftEx, ModelAttr::MarginTopEx, ModelAttr::MarginRightEx,
                                         ModelAttr::MarginBottomEx};
constexpr SMarginSet kSecondExpansionMargins = {ModelAttr::MarginEx2Left, ModelAttr::MarginEx2Top,
                                                ModelAttr::MarginEx2Right, ModelAttr::MarginEx2Bottom};

} // namespace

// Margins and margin indexes of the paper of function 9 or 35.
void CConvDevCommon::FinishMargins(BYTE* image, DWORD functionId, WORD elementPlace, WORD marginPlace, WORD indexPlace)
{
    UICore::CUICore& engine = *Engine();
    CModelAttributes model(engine);
    const LONG normal = model.FunctionOr(functionId, ModelAttr::DefMarginNormal, 0);
    const LONG exp1 = model.FunctionOr(functionId, ModelAttr::DefMarginExp1, 0);
    const LONG exp2 = model.FunctionOr(functionId, ModelAttr::DefMarginExp2, 0);
    // The paper is taken from the image, so functions 9 and 35 must have been converted by now,
    // and this must run before FinishModeOne replaces the ids with base elements.
    LONG element = ReadRecordU16(image, elementPlace);
    // A user-defined paper is looked up as element 256, the common user paper entry of the model.
    if (engine.IsUserDefinedElement(UICore::CNodeDataAccessor::Element(functionId, element)) != 0) {
        element = kUserPaper;
    }
    const LONG flag = model.ElementOr(functionId, element, ModelAttr::Flag, 0);
    // The second expansion needs both sides to agree: the printer flag in the image and the
    // 0x80000 flag of this paper element.
    const bool secondExpansion = TestBits(image, PrinterFlags, kSecondExpansion) &&
                                 (flag & kSecondExpansionElement) != 0;

    LONG fallback = normal;
    const SMarginSet* set = &kNormalMargins;
    if (secondExpansion) {
        // A function default of 0 counts as not given here, so the normal margin takes over.
        fallback = exp2 != 0 ? exp2 : normal;
        set = &kSecondExpansionMargins;
    } else if (TestBits(image, Flags1512, Bit(4))) {
        // Bit 3 changes only the fallback. The element attributes are the same expanded set either
        // way, so it matters just for papers that lack one of them.
        fallback = TestBits(image, Flags1512, Bit(3)) ? exp2 : exp1;
        set = &kExpandedMargins;
    }
    const SHORT sides[] = {set->left, set->top, set->right, set->bottom};
    LONG pcl = 0;
    // The PCL margin is used only if the function defines it; it then replaces all four sides,
    // whatever set was chosen above.
    const bool pclMargins = (ReadRecordU16(image, Function132) & kPclMargins) != 0 &&
                            model.Function(functionId, ModelAttr::DefMarginPcl, &pcl);
    for (std::size_t i = 0; i < std::size(sides); ++i) {
        const LONG margin = pclMargins ? pcl : model.ElementOr(functionId, element, sides[i], fallback);
        WriteRecordU16(image, marginPlace + 2 * i, static_cast<WORD>(margin));
    }

    const SHORT indexes[] = {ModelAttr::MarginIndexNormal, ModelAttr::MarginIndexExp1, ModelAttr::MarginIndexExp2};
    LONG values[std::size(indexes)] = {};
    for (std::size_t i = 0; i < std::size(indexes); ++i) {
        values[i] = model.ElementOr(functionId, element, indexes[i], 0);
    }
    // With the second expansion active, all three slots carry the last index, so {1, 2, 5} is
    // stored as {5, 5, 5}.
    if (secondExpansion) {
        values[0] = values[2];
        values[1] = values[2];
    }
    for (std::size_t i = 0; i < std::size(values); ++i) {
        WriteRecordU16(image, indexPlace + 2 * i, static_cast<WORD>(values[i]));
    }
}

int CConvDevCommon::FinishCommonFields(BYTE* image, const BYTE* property, int privateInput, const BYTE* input,
                                       DWORD inputSize)
{
    // The private input is required only when privateInput is 1. The checks come before any write,
    // so a refusal leaves the image unchanged.
    if (image == nullptr || property == nullptr || (privateInput == 1 && (input == nullptr || inputSize == 0)) ||
        Engine() == nullptr) {
        return 0;
    }
    constexpr DWORD kFunction160 = 160;
    constexpr DWORD kFunction161 = 161;
    UICore::CUICore& engine = *Engine();
    CModelAttributes model(engine);
    const bool pcl = (ReadRecordU16(image, Function132) & kPclMargins) != 0;

    LONG value = 0;
    // The property's value goes in first as a default and is replaced only if the engine can
    // supply function 160.
    WriteRecordU16(image, Function160, ReadRecordU16(property, PropertyPlace::Item160));
    if (GetSettingValue(kFunction160, Integer, &value, nullptr, 0, 1) != 0) {
        WriteRecordU16(image, Function160, static_cast<WORD>(value));
    }
    WriteRecordU16(image, Function161, 0);
    if (pcl && GetSettingValue(kFunction161, List, &value, nullptr, 0, 1) != 0) {
        WriteRecordU16(image, Function161, static_cast<WORD>(value));
    }
    WriteRecordU32(image, Colour, ReadRecordU32(property, PropertyPlace::Flags56));
    WriteRecordU16(image, Function167, ReadRecordU16(property, PropertyPlace::Item167));

    FinishMargins(image, kPaperFunction, Paper, Margins, MarginIndex);
    FinishMargins(image, kSecondPaperFunction, Paper2, Margins2, MarginIndex2);
    // The six bytes are the three 16-bit indexes that FinishMargins has just written for the first
    // paper, so this has to follow that call; the second paper keeps its indexes.
    if (pcl) {
        std::memset(image + MarginIndex, 0, 6);
    }
    const DWORD skipFunction = TestBits(image, Flags1508, Bit(6)) ? kSecondPaperFunction : kPaperFunction;
    WriteRecordU32(image, SkipProhibit,
                   static_cast<DWORD>(model.ElementOr(skipFunction, kUserPaper, ModelAttr::SkipProhibitCase, 0)));

    const bool anyFinishing =
        ((ReadRecordU16(image, Words2412) | ReadRecordU16(image, Words2416) | ReadRecordU16(image, Words2418)) & 1) !=
        0;
    SetBits(image, Flags2308, Bit(4), anyFinishing);
    // Bits 13 and 14 are only ever set here, unlike bit 4 above, which is also cleared when no
    // finishing word has its lowest bit.
    if (TestBits(image, PrinterFlags, Bit(24))) {
        SetBits(image, Flags2308, Bit(13), true);
    }
    if (TestBits(image, PrinterFlags, Bit(25))) {
        SetBits(image, Flags2308, Bit(14), true);
    }
    constexpr DWORD kSubLevel = Bit(8);
    LONG subLevel = 0;
    // The sublevel of the current resolution replaces the level written by WriteResolution. A
    // digit already stored for function 145 is not recalculated.
    if ((ReadRecordU16(image, Words2412) & kSubLevel) != 0 &&
        model.Element(5, ReadRecordU16(image, Resolution), ModelAttr::SubLevel, &subLevel)) {
        WriteRecordU16(image, Level, static_cast<WORD>(subLevel));
    }
    FinishPreviewSwitches(image);
    FinishDeviceSwitches(image);
    // This step comes last because it swaps paper ids for their base elements, while the margin
    // and resolution lookups above need the ids as selected.
    if (mode_ == kConvModeDocumentEvent) {
        FinishModeOne(image);
    }
    return 1;
}

void CConvDevCommon::FinishPreviewSwitches(BYTE* image)
{
    constexpr DWORD kPreviewBits = Bit(0) | Bit(1) | Bit(3);
    const PRINTER_INFO_2W* info = companions_.printerInfo;
    if (!TestBits(image, Flags2308, kPreviewBits) || companions_.store == nullptr || info == nullptr) {
        return;
    }
    DWORD off = 0;
    // The switch is looked up under the driver's name. Only a stored 1 removes the preview bits; a
    // missing entry or another number leaves them as they are.
    if (companions_.store->QueryDWORDValue(kAUDFPrinterRoot, info->pDriverName, nullptr, u"PRINTPREVIEWOFF", &off) &&
        off == 1) {
        SetBits(image, Flags2308, kPreviewBits, false);
    }
}

void CConvDevCommon::FinishDeviceSwitches(BYTE* image)
{
    constexpr DWORD kFunction199 = 199;
    constexpr DWORD kFunction167 = 167;
    constexpr DWORD kFunction200 = 200;
    constexpr LONG kFunction167Six = 6;
    LONG value = 0;
    SetBits(image, Flags2448, Bit(24), GetSettingValue(kFunction199, List, &value, nullptr, 0, 0) != 0 && value != 0);
    // Element 6 of function 167 forces bit 25 on, and function 200 is then not consulted.
    // Otherwise function 200 decides, and a failed read clears the bit.
    if (GetSettingValue(kFunction167, List, &value, nullptr, 0, 0) != 0 && value == kFunction167Six) {
        SetBits(image, Flags2448, Bit(25), true);
        return;
    }
    SetBits(image, Flags2448, Bit(25), GetSettingValue(kFunction200, List, &value, nullptr, 0, 0) != 0 && value != 0);
}

void CConvDevCommon::FinishModeOne(BYTE* image)
{
    constexpr DWORD kStampOn = Bit(20);
    constexpr DWORD kStampSpecial = Bit(25);
    constexpr DWORD kStampText = 41;
    constexpr std::size_t kStampTextChars = 64;
    constexpr std::u16string_view kColourSuffix = u"'col'";
    UICore::CUICore& engine = *Engine();
    const bool scrambled = TestBits(image, StateWord, kStateStringsScrambled);
    if (dynamic_cast<UICore::CUICoreDataValidater*>(&engine) != nullptr && TestBits(image, Flags1508, kStampOn) &&
        TestBits(image, Flags1508, kStampSpecial) && engine.IsAnySpecialModeOn() != 0) {
        std::u16string text = ReadWideField(image, StampText0, kStampTextChars);
        // The suffix must be appended to plain text, so a scrambled field is decoded first and
        // encoded again with the same mode before it is written back.
        if (scrambled) {
            UnscrambleStringW(text.data(), zq::services::kScrambleReverseInvert);
        }
        text += kColourSuffix;
        // The length passed includes the terminating zero. The text is then read back so that the
        // image receives what the engine actually holds, and if that read fails the field keeps
        // its old text.
        SetSettingString(kStampText, String, text.c_str(), static_cast<DWORD>(text.size() + 1), 0);
        std::vector<WCHAR> back(kStampTextChars, 0);
        if (GetSettingString(kStampText, String, back.data(), kStampTextChars, 0) != 0) {
            std::u16string stored(back.data());
            if (scrambled) {
                ScrambleStringW(stored.data(), zq::services::kScrambleReverseInvert);
            }
            WriteWideField(image, StampText0, kStampTextChars, stored);
        }
        // Clearing the bit even after a failed read back keeps a second pass over the same image
        // from entering this block and appending the suffix again.
        SetBits(image, Flags1508, kStampSpecial, false);
    }
    struct SBaseElement {
        DWORD functionId;
        WORD place;
        WORD publicField;
    };
    // A public field of 0 marks an entry without a public twin, as for the second paper.
    static constexpr SBaseElement kBaseElements[] = {
        {1, MediaType, PublicField::MediaType},
        {7, Source, PublicField::DefaultSource},
        {kPaperFunction, Paper, PublicField::PaperSize},
        {kSecondPaperFunction, Paper2, 0},
    };
    CModelAttributes model(engine);
    for (const SBaseElement& entry : kBaseElements) {
        LONG base = 0;
        // Elements without a base id stay as they are. For instance, paper 300 with base 9 becomes
        // 9 in both Paper and the public PaperSize.
        if (!model.Element(entry.functionId, ReadRecordU16(image, entry.place), ModelAttr::BaseEid, &base)) {
            continue;
        }
        WriteRecordU16(image, entry.place, static_cast<WORD>(base));
        // The public media type is a 32-bit field, whereas the paper source and paper size are
        // 16-bit, so a single write width would not fit them all.
        if (entry.publicField == PublicField::MediaType) {
            WriteRecordU32(image, entry.publicField, static_cast<DWORD>(base));
        } else if (entry.publicField != 0) {
            WriteRecordU16(image, entry.publicField, static_cast<WORD>(base));
        }
    }
}

} // namespace ConvDev
