/*
 * Builds and checks the headers of two binary records, the device mode with its private part and
 * the property record, as byte images with fixed offsets. A device mode is built in two steps: the
 * common header first, then the frame of the product line, which overwrites fields the first step
 * left at zero. The checks go from size to version to signature and sections, and so grade a
 * record as invalid, foreign, damaged or valid. The builders get no image size, so the caller must
 * provide room for the whole record.
 */
#include "datamgr/PrivateRecords.h"

#include <charconv>
#include <cstring>

namespace ConvDev {

namespace {

// What sets one product line's record apart. BuildLineFrame writes from the same row that
// CheckDEVMODEForLine compares with, so a change to a row affects both and makes records stored
// with the old values fail the check.
struct SLineFrame {
    ProductLine line;
    DWORD productCode;
    std::size_t markerOffset;
    DWORD marker;
    DWORD legacyCode; // the bare line number some records carry instead of the code
};

// The page and third lines share the marker at the last word; the third line
// knows no bare line number, so its legacy code repeats its product code.
constexpr SLineFrame kLineFrames[] = {
    {ProductLine::Ink, kProductCodeInk, DevOffset::kInkMarker, kInkLineMarker, 1},
    {ProductLine::Page, kProductCodePage, DevOffset::kPageMarker, kPageLineMarker, 2},
    {ProductLine::UnivLIJ, kProductCodeUnivLIJ, DevOffset::kPageMarker, kPageLineMarker, kProductCodeUnivLIJ},
};

// The result points into the constant table, or is null for a line without a row, which callers
// must test.
const SLineFrame* FrameOf(ProductLine line)
{
    for (const auto& frame : kLineFrames) {
        if (frame.line == line) {
            return &frame;
        }
    }
    return nullptr;
}

// A section entry is two adjacent 32-bit words, the offset and then the size, and both must match.
bool SectionIs(const BYTE* image, std::size_t offset, const ZQSECTIONENTRY& expected)
{
    return ReadRecordU32(image, offset) == expected.offset && ReadRecordU32(image, offset + 4) == expected.size;
}

void WriteSection(BYTE* image, std::size_t offset, DWORD sectionOffset, DWORD sectionSize)
{
    WriteRecordU32(image, offset, sectionOffset);
    WriteRecordU32(image, offset + 4, sectionSize);
}

// The caller has checked that the name fits with its terminator.
void CopyDriverName(BYTE* image, const std::u16string& name)
{
    BYTE* field = image + DevOffset::kDriverName;
    // Cleared in full first, so the units behind a short name are zero and serve as its
    // terminator.
    std::memset(field, 0, DevOffset::kDriverNameUnits * sizeof(WCHAR));
    for (std::size_t i = 0; i < name.size(); ++i) {
        WriteRecordU16(field, i * sizeof(WCHAR), static_cast<WORD>(name[i]));
    }
}

WORD LanguageFrom(const SHeaderBuildInput& input)
{
    // A text that is absent, too long or unreadable gives language 0 and does not stop the build.
    if (!input.langIdText || input.langIdText->size() > kLangIdMaxChars) {
        return 0;
    }
    return ParseLangId(*input.langIdText).value_or(0);
}

void WriteFreshCommonFrame(BYTE* image, const SHeaderBuildInput& input)
{
    WriteRecordU16(image, DevOffset::kSpecVersion, kDevModeSpecVersion);
    WriteRecordU16(image, DevOffset::kDriverVersion, kDevModeDriverVersion);
    WriteRecordU16(image, DevOffset::kSize, kPublicDevModeSize);
    WriteRecordU16(image, DevOffset::kScale, 100);
    WriteRecordU32(image, DevOffset::kFields, input.uiInfoFields);
    WriteRecordU32(image, DevOffset::kIcmMethod, 1);

    // The private size, the product code and the size of section 3 stay zero here until
    // BuildLineFrame fills them in for the line.
    WriteRecordU32(image, DevOffset::kPrivateSize, 0);
    WriteRecordU32(image, DevOffset::kSignature, kRecordSignature);
    WriteRecordU32(image, DevOffset::kPrivateVersion, kPrivateVersion);
    WriteRecordU32(image, DevOffset::kProductCode, 0);
    WriteRecordU32(image, DevOffset::kReserved, 0);
    WriteSection(image, DevOffset::kSection1, kDevModeSection1.offset, kDevModeSection1.size);
    WriteSection(image, DevOffset::kSection2, kDevModeSection2.offset, kDevModeSection2.size);
    WriteSection(image, DevOffset::kSection3, kDevModeSection3.offset, 0);

    // Both areas are cleared before single words are set, since a clear that came later would wipe
    // any word lying inside them.
    std::memset(image + DevOffset::kCommon, 0, DevOffset::kCommonSize);
    std::memset(image + DevOffset::kExtra, 0, DevOffset::kExtraSize);

    WriteRecordU16(image, DevOffset::kLanguage, LanguageFrom(input));
}

// Writes the two markers that CheckCommonFrame looks for; a record without them is graded damaged.
void WriteFreshCommonMarkers(BYTE* image, const SHeaderBuildInput& input)
{
    WriteRecordU16(image, DevOffset::kBuildWord, 0);
    WriteRecordU16(image, DevOffset::kFunction160, 0);
    WriteRecordU16(image, DevOffset::kFunction161, 0);
    WriteRecordU32(image, DevOffset::kMarkerA, kCommonMarkerA);
    if (input.hasFunction450) {
        // Read back and combined, so the other setting flags in the word are kept.
        const DWORD flags = ReadRecordU32(image, DevOffset::kSettingFlags);
        WriteRecordU32(image, DevOffset::kSettingFlags, flags | kSettingFlagFunction450);
    }
    WriteRecordU32(image, DevOffset::kMarkerB, kCommonMarkerB);
}

// Runs for fresh and existing records alike. It changes single bits in the field and state words,
// so those must already hold meaningful values when an existing record is refreshed.
void RefreshSummaryWords(BYTE* image, const SHeaderBuildInput& input)
{
    // A zero resolution would be graded damaged by CheckCommonFrame, so the default takes its
    // place.
    const WORD resolution = input.logItem63 == 0 ? kDefaultBaseResolution : static_cast<WORD>(input.logItem63);
    WriteRecordU16(image, DevOffset::kBaseResolution, resolution);
    WriteRecordU16(image, DevOffset::kBaseResolutionCopy, resolution);
    WriteRecordU32(image, DevOffset::kLogItem64, input.logItem64);
    WriteRecordU32(image, DevOffset::kLogItem80, input.logItem80);

    DWORD fields = ReadRecordU32(image, DevOffset::kFields);
    // Duplex needs function 26, and function 164, where present, must not be at element 0. With
    // both present and 164 at element 1 the bit is set; without function 26 it is cleared whatever
    // 164 says.
    const bool duplexOff = !input.hasFunction26 || (input.hasFunction164 && input.function164Element == 0);
    fields = duplexOff ? (fields & ~static_cast<DWORD>(DM_DUPLEX)) : (fields | DM_DUPLEX);
    WriteRecordU32(image, DevOffset::kFields, fields);

    const DWORD state = ReadRecordU32(image, DevOffset::kStateWord);
    WriteRecordU32(image, DevOffset::kStateWord, state | kStateHeaderBuilt);
}

// Grades everything that does not depend on the product line. Section 3 is left to
// CheckDEVMODEForLine because its size is written per line.
int CheckCommonFrame(const BYTE* record, std::size_t size)
{
    if (record == nullptr || size < kPublicDevModeSize) {
        return kCheckInvalid;
    }
    if (ReadRecordU16(record, DevOffset::kSpecVersion) != kDevModeSpecVersion ||
        ReadRecordU16(record, DevOffset::kSize) != kPublicDevModeSize) {
        return kCheckInvalid;
    }
    // The public part is sound but there is no room for the private one, so the record counts as
    // another driver's. Returning here also keeps the reads below inside the record.
    if (size < kDevModeSize) {
        return kCheckForeign;
    }
    // The two sizes are lower bounds, so a longer private part is accepted, while the versions
    // must match exactly.
    if (ReadRecordU16(record, DevOffset::kDriverVersion) != kDevModeDriverVersion ||
        ReadRecordU16(record, DevOffset::kDriverExtra) < kPrivateDevModeMinSize ||
        ReadRecordU32(record, DevOffset::kPrivateSize) < kPrivateDevModeMinSize ||
        ReadRecordU32(record, DevOffset::kPrivateVersion) != kPrivateVersion) {
        return kCheckForeign;
    }
    // The versions have matched by now, so a wrong signature, marker or section means damage and
    // not a foreign record.
    if (ReadRecordU32(record, DevOffset::kSignature) != kRecordSignature ||
        ReadRecordU32(record, DevOffset::kMarkerA) != kCommonMarkerA ||
        ReadRecordU32(record, DevOffset::kMarkerB) != kCommonMarkerB ||
        !SectionIs(record, DevOffset::kSection1, kDevModeSection1) ||
        !SectionIs(record, DevOffset::kSection2, kDevModeSection2)) {
        return kCheckDamaged;
    }
    if (ReadRecordU16(record, DevOffset::kBaseResolution) == 0) {
        return kCheckDamaged;
    }
    return kCheckValid;
}

} // namespace

DWORD ProductCodeOf(ProductLine line)
{
    const SLineFrame* frame = FrameOf(line);
    return frame == nullptr ? 0 : frame->productCode;
}

WORD ReadRecordU16(const BYTE* image, std::size_t offset)
{
    // Assembled byte by byte, low byte first, so neither alignment nor the host's byte order
    // matters: 0x34, 0x12 reads as 0x1234.
    return static_cast<WORD>(image[offset] | (image[offset + 1] << 8));
}

DWORD ReadRecordU32(const BYTE* image, std::size_t offset)
{
    // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<DWORD>(image[offset]) | (static_cast<DWORD>(image[offset + 1]) << 8) |
           (static_cast<DWORD>(image[offset + 2]) << 16) | (static_cast<DWORD>(image[offset + 3]) << 24);
}

void WriteRecordU16(BYTE* image, std::size_t offset, WORD value)
{
    image[offset] = static_cast<BYTE>(value);
    image[offset + 1] = static_cast<BYTE>(value >> 8);
}

void WriteRecordU32(BYTE* image, std::size_t offset, DWORD value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast keeps the low eight bits after each shift, so 0x12345678 is stored as 0x78,
        // 0x56, 0x34, 0x12.
        image[offset + i] = static_cast<BYTE>(value >> (8 * i));
    }
}

int CheckDEVMODE(const BYTE* record, std::size_t size) { return CheckCommonFrame(record, size); }

int CheckDEVMODEForLine(const BYTE* record, std::size_t size, ProductLine line)
{
    const SLineFrame* frame = FrameOf(line);
    if (frame == nullptr) {
        return kCheckInvalid;
    }
    // Goes first because it proves the record long enough for the line's words, and its grade is
    // passed on unchanged.
    const int common = CheckCommonFrame(record, size);
    if (common != kCheckValid) {
        return common;
    }
    const DWORD code = ReadRecordU32(record, DevOffset::kProductCode);
    // An ink record may carry either its product code or the bare number 1, a page record its code
    // or 2.
    const bool codeFits = code == frame->productCode || code == frame->legacyCode;
    if (ReadRecordU32(record, frame->markerOffset) != frame->marker ||
        !SectionIs(record, DevOffset::kSection3, kDevModeSection3) || !codeFits) {
        return kCheckDamaged;
    }
    return kCheckValid;
}

int CheckPROPERTY(const BYTE* record, std::size_t size)
{
    if (record == nullptr || size < kPropertyMinSize) {
        return kCheckInvalid;
    }
    // The size given must cover the full record, while the size word stored inside needs only the
    // minimum. The length is tested first, so a short record is never read.
    if (size < kPropertySize || ReadRecordU32(record, PropOffset::kSize) < kPropertyMinSize ||
        ReadRecordU32(record, PropOffset::kVersion) != kPropertyVersion) {
        return kCheckForeign;
    }
    if (ReadRecordU32(record, PropOffset::kSignature) == kRecordSignature &&
        SectionIs(record, PropOffset::kSection1, kPropertySection1) &&
        SectionIs(record, PropOffset::kSection2, kPropertySection2)) {
        return kCheckValid;
    }
    return kCheckDamaged;
}

std::optional<WORD> ParseLangId(const std::string& text)
{
    int base = 10;
    std::string_view digits(text);
    // Needs at least one character after the prefix. A bare "0x" is therefore taken as decimal,
    // stops at the x and is refused below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole text must be used up and fit a WORD. "0x0409" and "1033" both give 1033, while
    // "1033a" and "0x10000" give nothing.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<WORD>(value);
}

int BuildCommonHeader(BYTE* image, int mode, const SHeaderBuildInput& input)
{
    if (image == nullptr) {
        return 0;
    }
    if (mode == kBuildFresh) {
        // Check the name before touching the image so that a failed build
        // leaves the caller's record as it was.
        if (input.driverName.size() >= DevOffset::kDriverNameUnits) {
            return 0;
        }
        // The frame comes first because it clears whole areas, and the name and markers are then
        // laid over it.
        WriteFreshCommonFrame(image, input);
        CopyDriverName(image, input.driverName);
        WriteFreshCommonMarkers(image, input);
    }
    // In any mode but fresh this is the only step, so the frame, name and markers of the record
    // stay as they are.
    RefreshSummaryWords(image, input);
    return 1;
}

int BuildLineFrame(BYTE* image, int mode, ProductLine line, const SHeaderBuildInput& input)
{
    const SLineFrame* frame = FrameOf(line);
    if (image == nullptr || frame == nullptr) {
        return 0;
    }
    // An existing record keeps its line frame, yet an unknown line has already failed above in
    // either mode.
    if (mode != kBuildFresh) {
        return 1;
    }
    WriteRecordU16(image, DevOffset::kDriverExtra, kPrivateDevModeSize);
    // Picks up the word the common header has written, duplex bit included, and falls back to the
    // default set only when no bit is set at all.
    DWORD fields = ReadRecordU32(image, DevOffset::kFields);
    if (fields == 0) {
        fields = kDefaultFields;
    }
    if ((input.logItem64 & kLogItem64WideFields) != 0) {
        fields |= kFieldsWideLogItem;
    }
    WriteRecordU32(image, DevOffset::kFields, fields);
    WriteRecordU32(image, DevOffset::kPrivateSize, kPrivateDevModeSize);
    // New records get the full product code; the bare line number is accepted on reading but not
    // written.
    WriteRecordU32(image, DevOffset::kProductCode, frame->productCode);
    WriteSection(image, DevOffset::kSection3, kDevModeSection3.offset, kDevModeSection3.size);
    WriteRecordU32(image, frame->markerOffset, frame->marker);
    return 1;
}

int BuildDEVMODEHeader(BYTE* image, int mode, ProductLine line, const SHeaderBuildInput& input)
{
    // The common header must come first: it zeroes the product code and the size of section 3, and
    // would undo the line frame if it ran second.
    if (BuildCommonHeader(image, mode, input) == 0) {
        return 0;
    }
    return BuildLineFrame(image, mode, line, input);
}

int BuildPropertyHeader(BYTE* image, int mode)
{
    if (image == nullptr) {
        return 0;
    }
    // There are no summary words to refresh in this record, so an existing one is left untouched.
    if (mode != kBuildFresh) {
        return 1;
    }
    WriteRecordU32(image, PropOffset::kSize, kPropertySize);
    WriteRecordU32(image, PropOffset::kSignature, kRecordSignature);
    WriteRecordU32(image, PropOffset::kVersion, kPropertyVersion);
    WriteRecordU32(image, PropOffset::kProductCode, kPropertyProductCode);
    WriteSection(image, PropOffset::kSection1, kPropertySection1.offset, kPropertySection1.size);
    WriteSection(image, PropOffset::kSection2, kPropertySection2.offset, kPropertySection2.size);
    WriteSection(image, PropOffset::kSection3, kPropertySection3.offset, kPropertySection3.size);
    // Cleared ahead of the markers, so that one placed inside this section is not wiped.
    std::memset(image + PropOffset::kSection3Start, 0, PropOffset::kSection3Size);
    WriteRecordU32(image, PropOffset::kMarker1, kPropertyMarkerOuter);
    WriteRecordU32(image, PropOffset::kMarker2, kPropertyMarkerInner);
    WriteRecordU32(image, PropOffset::kMarker3, kPropertyMarkerOuter);
    return 1;
}

} // namespace ConvDev
