// The stamp (watermark) record: one fixed 736-byte block that travels inside
// the private DEVMODE, across the stamp-bitmap export and between the stamp
// objects. Multi-byte fields are little-endian; text is UTF-16.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

namespace Stamp {

inline constexpr DWORD kStampSetVersion = 0x30000;
inline constexpr DWORD kStampSetSize = 736;
inline constexpr std::size_t kTextAreaUnits = 288;
inline constexpr std::size_t kFaceNameUnits = 32;
inline constexpr std::size_t kTextCapacity = 64; // Text keeps at most 63 characters

#pragma pack(push, 1)
struct SStampSet {
    DWORD version;
    DWORD size;
    WCHAR textArea[kTextAreaUnits]; // TextResourceId, Text or ImagePath
    SHORT id;
    SHORT type;
    SHORT style;
    SHORT position;
    LONG offsetX;
    LONG offsetY;
    SHORT fitMode;
    SHORT scale;
    SHORT density;
    SHORT angle;
    WCHAR faceName[kFaceNameUnits];
    DWORD color; // bytes blue, green, red, 0
    DWORD styleBits;
    SHORT numbers[8]; // Number25 .. Number32
    BYTE block[16];   // words 3 and 4 are items of their own
    SHORT sizeLevel;
    SHORT category;
    DWORD flags1;
    DWORD flags2;
    WORD languageId;
    SHORT renderDpi;
    BYTE reserved[8];
};
#pragma pack(pop)

static_assert(sizeof(SStampSet) == kStampSetSize);
static_assert(offsetof(SStampSet, textArea) == 8);
static_assert(offsetof(SStampSet, id) == 584);
static_assert(offsetof(SStampSet, offsetX) == 592);
static_assert(offsetof(SStampSet, fitMode) == 600);
static_assert(offsetof(SStampSet, angle) == 606);
static_assert(offsetof(SStampSet, faceName) == 608);
static_assert(offsetof(SStampSet, color) == 672);
static_assert(offsetof(SStampSet, styleBits) == 676);
static_assert(offsetof(SStampSet, numbers) == 680);
static_assert(offsetof(SStampSet, block) == 696);
static_assert(offsetof(SStampSet, sizeLevel) == 712);
static_assert(offsetof(SStampSet, category) == 714);
static_assert(offsetof(SStampSet, flags1) == 716);
static_assert(offsetof(SStampSet, flags2) == 720);
static_assert(offsetof(SStampSet, languageId) == 724);
static_assert(offsetof(SStampSet, renderDpi) == 726);
static_assert(offsetof(SStampSet, reserved) == 728);

// Flags2 bits that no item reaches.
inline constexpr DWORD kFlags2LanguageValid = 1u << 2;
inline constexpr DWORD kFlags2TextScrambled = 1u << 4;

// Item numbers of the record.
enum StampItem : int {
    Id = 0,
    Version = 1,
    Size = 2,
    TextResourceId = 3,
    Text = 4,
    ImagePath = 5,
    Kind = 6,
    Type = 7,
    Style = 8,
    Position = 9,
    Offset = 10,
    OffsetX = 11,
    OffsetY = 12,
    FitMode = 13,
    Scale = 14,
    Density = 15,
    DensityAlias = 16,
    Angle = 17,
    FaceName = 18,
    Color = 19,
    Bold = 20,
    Italic = 21,
    Underline = 22,
    CircleFrame = 23,
    BoxFrame = 24,
    Number25 = 25,
    Number26 = 26,
    Number27 = 27,
    Number28 = 28,
    Number29 = 29,
    Number30 = 30,
    Number31 = 31,
    Number32 = 32,
    Block = 33,
    BlockWord3 = 34,
    BlockWord4 = 35,
    Category = 36,
    Flag37 = 37,
    Level38 = 38,
    Flag39 = 39,
    Flag40 = 40,
    Flag41 = 41,
    SizeLevel = 42,
    UsesIdentityFields = 43,
    UsesCountField = 44,
    OwnText = 45,
    LanguageId = 46,
    Render300Dpi = 47,
    RenderDpi = 48,
    ScaleByPaperClass = 49,
};
inline constexpr int kStampItemCount = 50;

inline constexpr SHORT kTypeBuiltInText = 1;
inline constexpr SHORT kTypeUserText = 2;
inline constexpr SHORT kTypeImage = 3;

// Style of a stamp placed at one of the named anchors (Position); other
// styles are placed by their stored Offset, as the free position is.
inline constexpr LONG kStyleAnchored = 4;
inline constexpr LONG kPositionFree = 1;

// Copies min(sourceSize, 736) bytes of a record into a 736-byte destination
// and stamps it with the current version and size; returns 1.
int StoreStampSet(SStampSet* destination, const void* source, std::size_t sourceSize);

} // namespace Stamp
