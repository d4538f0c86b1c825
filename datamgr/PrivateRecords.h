// The frame of the driver's two private records: the private DEVMODE
// (ZQDEVMODE, the public DEVMODEW followed by the driver's own part) and the
// device-property record (ZQPROPERTY, stored as printer data). Both travel as
// bytes between processes and bitnesses, so they are packed little-endian
// images whose every fixed place is pinned below; the converters read and
// write the settings through these offsets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "stamp/StampSet.h"

namespace ConvDev {

#pragma pack(push, 1)
struct ZQSECTIONENTRY {
    DWORD offset; // from the start of the private header
    DWORD size;
};

// The header that opens the private part of ZQDEVMODE and the whole ZQPROPERTY.
struct ZQPRIVATEHEADER {
    DWORD size;
    DWORD signature;
    DWORD version;
    DWORD productCode;
    DWORD reserved1;
    DWORD reserved2;
    ZQSECTIONENTRY sections[3];
    BYTE reserved3[8];
};

struct ZQDEVMODE {
    DEVMODEW dmPublic;
    ZQPRIVATEHEADER header;
    BYTE common[3456];
    BYTE extra[64];
    BYTE line[284];
};

struct ZQPROPERTY {
    ZQPRIVATEHEADER header;
    BYTE section1[1364];
    BYTE section2[64];
    BYTE section3[132];
};
#pragma pack(pop)

static_assert(sizeof(ZQSECTIONENTRY) == 8);
static_assert(sizeof(ZQPRIVATEHEADER) == 56);
static_assert(offsetof(ZQPRIVATEHEADER, signature) == 4);
static_assert(offsetof(ZQPRIVATEHEADER, version) == 8);
static_assert(offsetof(ZQPRIVATEHEADER, productCode) == 12);
static_assert(offsetof(ZQPRIVATEHEADER, reserved1) == 16);
static_assert(offsetof(ZQPRIVATEHEADER, sections) == 24);
static_assert(offsetof(ZQPRIVATEHEADER, reserved3) == 48);
static_assert(sizeof(ZQDEVMODE) == 4080);
static_assert(offsetof(ZQDEVMODE, header) == 220);
static_assert(offsetof(ZQDEVMODE, common) == 276);
static_assert(offsetof(ZQDEVMODE, extra) == 3732);
static_assert(offsetof(ZQDEVMODE, line) == 3796);
static_assert(sizeof(ZQPROPERTY) == 1616);
static_assert(offsetof(ZQPROPERTY, section1) == 56);
static_assert(offsetof(ZQPROPERTY, section2) == 1420);
static_assert(offsetof(ZQPROPERTY, section3) == 1484);

// Sizes, signatures and markers.
inline constexpr DWORD kDevModeSize = 4080;
inline constexpr DWORD kPublicDevModeSize = 220;
inline constexpr DWORD kPrivateDevModeSize = 3860;
inline constexpr DWORD kPrivateDevModeMinSize = 3704;
inline constexpr WORD kDevModeSpecVersion = 0x401;
inline constexpr WORD kDevModeDriverVersion = 0x200;
inline constexpr DWORD kPrivateVersion = 0x200;
inline constexpr DWORD kPropertySize = 1616;
inline constexpr DWORD kPropertyMinSize = 1548;
inline constexpr DWORD kPropertyVersion = 336;
inline constexpr DWORD kRecordSignature = 0x01010101;
inline constexpr DWORD kCommonMarkerA = 0xFFFFFFFF;
inline constexpr DWORD kCommonMarkerB = 0x88888888;
inline constexpr DWORD kInkLineMarker = 0x01010101;
inline constexpr DWORD kPageLineMarker = 0x10101010;
inline constexpr DWORD kPropertyMarkerOuter = 0x77777777;
inline constexpr DWORD kPropertyMarkerInner = 0x88888888;

inline constexpr ZQSECTIONENTRY kDevModeSection1 = {56, 3456};
inline constexpr ZQSECTIONENTRY kDevModeSection2 = {3512, 64};
inline constexpr ZQSECTIONENTRY kDevModeSection3 = {3576, 284};
inline constexpr ZQSECTIONENTRY kPropertySection1 = {56, 1364};
inline constexpr ZQSECTIONENTRY kPropertySection2 = {1420, 64};
inline constexpr ZQSECTIONENTRY kPropertySection3 = {1484, 132};

// Fixed places of ZQDEVMODE (bytes from the start of the record).
namespace DevOffset {
inline constexpr std::size_t kSpecVersion = 64;
inline constexpr std::size_t kDriverVersion = 66;
inline constexpr std::size_t kSize = 68;
inline constexpr std::size_t kDriverExtra = 70;
inline constexpr std::size_t kFields = 72;
inline constexpr std::size_t kScale = 84;
inline constexpr std::size_t kIcmMethod = 188;
inline constexpr std::size_t kPrivateSize = 220;
inline constexpr std::size_t kSignature = 224;
inline constexpr std::size_t kPrivateVersion = 228;
inline constexpr std::size_t kProductCode = 232;
inline constexpr std::size_t kReserved = 236;
// A word of the private header no check reads: the version of the model whose
// settings the record holds (0 in records written before they carried it).
inline constexpr std::size_t kModelVersion = 240;
inline constexpr std::size_t kSection1 = 244;
inline constexpr std::size_t kSection2 = 252;
inline constexpr std::size_t kSection3 = 260;
inline constexpr std::size_t kCommon = 276;
inline constexpr std::size_t kCommonSize = 3456;
inline constexpr std::size_t kFunction132 = 276;
inline constexpr std::size_t kLanguage = 278;
inline constexpr std::size_t kDriverName = 280;
inline constexpr std::size_t kDriverNameUnits = 32;
inline constexpr std::size_t kBaseResolution = 352;
inline constexpr std::size_t kBuildWord = 354;
inline constexpr std::size_t kFunction160 = 356;
inline constexpr std::size_t kFunction161 = 358;
inline constexpr std::size_t kStampSlot0 = 1560;
inline constexpr std::size_t kLogItem64 = 2312;
inline constexpr std::size_t kStateWord = 2316;
inline constexpr std::size_t kBaseResolutionCopy = 2442;
inline constexpr std::size_t kMarkerA = 2444;
inline constexpr std::size_t kSettingFlags = 2448;
inline constexpr std::size_t kStampSlot1 = 2452;
inline constexpr std::size_t kLogItem80 = 3528;
inline constexpr std::size_t kMarkerB = 3728;
inline constexpr std::size_t kExtra = 3732;
inline constexpr std::size_t kExtraSize = 64;
inline constexpr std::size_t kLine = 3796;
inline constexpr std::size_t kInkMarker = 3920;
inline constexpr std::size_t kPageMarker = 4076;
} // namespace DevOffset

static_assert(DevOffset::kStampSlot0 + sizeof(Stamp::SStampSet) <= DevOffset::kLogItem64);
static_assert(DevOffset::kStampSlot1 + sizeof(Stamp::SStampSet) <= DevOffset::kLogItem80);
static_assert(DevOffset::kMarkerB + 4 == DevOffset::kExtra);
static_assert(DevOffset::kPageMarker + 4 == kDevModeSize);

// Fixed places of ZQPROPERTY.
namespace PropOffset {
inline constexpr std::size_t kSize = 0;
inline constexpr std::size_t kSignature = 4;
inline constexpr std::size_t kVersion = 8;
inline constexpr std::size_t kProductCode = 12;
inline constexpr std::size_t kSection1 = 24;
inline constexpr std::size_t kSection2 = 32;
inline constexpr std::size_t kSection3 = 40;
inline constexpr std::size_t kProductLine = 70;
inline constexpr std::size_t kFlagWord = 112;
inline constexpr std::size_t kSection3Start = 1484;
inline constexpr std::size_t kSection3Size = 132;
inline constexpr std::size_t kMarker1 = 1544;
inline constexpr std::size_t kMarker2 = 1608;
inline constexpr std::size_t kMarker3 = 1612;
} // namespace PropOffset

// State word bits.
inline constexpr DWORD kStateClientSide = 0x4;
inline constexpr DWORD kStateHeaderBuilt = 0x10000;
inline constexpr DWORD kStateStringsScrambled = 0x20000;
// Setting flag word bit set when the model has function 450.
inline constexpr DWORD kSettingFlagFunction450 = 0x2000;

inline constexpr DWORD kDefaultFields = 0x0380BF0F;
inline constexpr DWORD kFieldsWideLogItem = 0x2400;
inline constexpr DWORD kLogItem64WideFields = 0x100;
inline constexpr WORD kDefaultBaseResolution = 3600;
inline constexpr std::size_t kLangIdMaxChars = 16;

// Check results.
enum CheckResult : int {
    kCheckInvalid = 0,
    kCheckForeign = 1,
    kCheckDamaged = 2,
    kCheckValid = 3,
};

enum class ProductLine : int {
    Ink = 1,
    Page = 2,
    UnivLIJ = 3,
};

inline constexpr DWORD kProductCodeInk = 11;
inline constexpr DWORD kProductCodePage = 12;
inline constexpr DWORD kProductCodeUnivLIJ = 13;
inline constexpr DWORD kPropertyProductCode = 11;

DWORD ProductCodeOf(ProductLine line);

// Little-endian field access on a record image; the caller has checked that
// the field lies inside the image.
WORD ReadRecordU16(const BYTE* image, std::size_t offset);
DWORD ReadRecordU32(const BYTE* image, std::size_t offset);
void WriteRecordU16(BYTE* image, std::size_t offset, WORD value);
void WriteRecordU32(BYTE* image, std::size_t offset, DWORD value);

// The common part of the DEVMODE check; size is the number of bytes held.
int CheckDEVMODE(const BYTE* record, std::size_t size);
// The common part followed by the tests of the given line.
int CheckDEVMODEForLine(const BYTE* record, std::size_t size, ProductLine line);
int CheckPROPERTY(const BYTE* record, std::size_t size);

// What the header build reads from the logical-printer summary, the UI
// information, the model, the printer information and the path manager.
struct SHeaderBuildInput {
    DWORD uiInfoFields = 0; // UIInfoData item 70
    DWORD logItem63 = 0;    // base resolution
    DWORD logItem64 = 0;
    DWORD logItem80 = 0;
    std::u16string driverName;
    std::optional<std::string> langIdText; // driver INI key LangID, when present
    bool hasFunction26 = false;
    bool hasFunction164 = false;
    int function164Element = 0;
    bool hasFunction450 = false;
};

enum BuildMode : int {
    kBuildRefresh = 0,
    kBuildFresh = 1,
};

// The LangID text as a number: decimal, or hexadecimal after "0x"; nothing for
// anything else (also when it does not fit the 16-bit field).
std::optional<WORD> ParseLangId(const std::string& text);

// The line-independent half of the DEVMODE header build. image holds
// kDevModeSize bytes. Answers 1, or 0 when the driver name does not fit.
int BuildCommonHeader(BYTE* image, int mode, const SHeaderBuildInput& input);
// The frame words of the line half (size, product code, section 3 entry,
// default fields, line marker); the line section's settings are the line
// converter's.
int BuildLineFrame(BYTE* image, int mode, ProductLine line, const SHeaderBuildInput& input);
// Both halves. Answers 1 or 0.
int BuildDEVMODEHeader(BYTE* image, int mode, ProductLine line, const SHeaderBuildInput& input);
// Mode 1 writes the header and section 3; any other mode changes nothing.
// Answers 0 only for a null image.
int BuildPropertyHeader(BYTE* image, int mode);

} // namespace ConvDev
