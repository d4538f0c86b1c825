// The job record stream written by the PNG job output module into the spool
// job and read back by the server port monitor. Every record is a 16-byte
// header followed by exactly `size` payload bytes; all integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zq::jobrecords {

// Lays out a stream of typed records that a reader walks header by header, each header giving the
// type and length of the payload behind it. The constants give the record types and payload sizes
// as plain numbers, and the packed structs give the same payloads field by field. The job's
// settings block opens both the start and the reset payload, so one layout serves both. The static
// assertions pin sizes and offsets at compile time, because a shifted field would still compile
// and be misread on the other side.
inline constexpr std::uint32_t kRecordVersion = 1;

// These values are stored in the stream, so renumbering one changes how existing records are read.
// They run from 0 without gaps, which lets a single upper bound tell known types from unknown
// ones.
enum RecordType : std::uint32_t {
    kStartJob = 0,
    kStartPage = 1,
    kPngData = 2,
    kEndPage = 3,
    kResetJob = 4,
    kEndJob = 5,
};
// Has to move along when a type is added after kEndJob.
inline constexpr std::int32_t kLastRecordType = kEndJob;

// The fixed sizes are written out separately from the structs, so a layout change has to be made
// in both places. PNG data has no constant here: its length is known only from the record's
// header.
inline constexpr std::uint32_t kHeaderSize = 16;
inline constexpr std::uint32_t kStartJobSize = 2048;
inline constexpr std::uint32_t kStartPageSize = 8;
inline constexpr std::uint32_t kEndPageSize = 4;
inline constexpr std::uint32_t kResetJobSize = 256;
inline constexpr std::uint32_t kEndJobSize = 4;
inline constexpr std::uint32_t kPrintSettingsBlockSize = 256;
inline constexpr std::uint32_t kJobUserBlockSize = 1792;
inline constexpr std::uint32_t kUserIdChars = 257; // 256 characters and the terminator

} // namespace zq::jobrecords

#pragma pack(push, 1)

struct _SDataHeader {
    std::uint32_t version;  // kRecordVersion
    std::uint32_t dataType; // RecordType
    // Leaves the header out: a start page record has 8 here and takes 24 bytes of the stream, so
    // the next header begins 24 bytes after this one.
    std::uint32_t size;     // payload bytes after the header
    std::uint32_t reserved;
};
static_assert(sizeof(_SDataHeader) == 16);
static_assert(offsetof(_SDataHeader, dataType) == 4);
static_assert(offsetof(_SDataHeader, size) == 8);

struct _SPrintSettingsParameter {
    std::int32_t MediaSizeId;
    std::int32_t MediaTypeId;
    std::int32_t Borderless;
    std::int32_t PrintQuality;
    std::int32_t PaperSource;
    std::int32_t ColorMode;
    std::int32_t PrintJobColorMode;
    std::int32_t TwoSidePrinting;
    std::int32_t BindingPosition;
    std::int32_t FrontMargin;
    std::int32_t BackMargin;
    std::int32_t BindingStartPage;
    std::int32_t FaceDown;
    std::int32_t ReverseOrder;
    std::int32_t Copies;
    std::int32_t Collate;
    std::int32_t OutputMediaSizeId;
    std::int32_t PrintDataWidth;
    std::int32_t PrintDataHeight;
    std::int32_t PrintMargin;
    std::int32_t Resolution;
    std::int32_t MultiPage;
    std::int32_t UserDefineSizeWidth;
    std::int32_t UserDefineSizeHeight;
    std::int32_t PaperDirection;
    std::int32_t PrintDataDirection;
    std::int32_t PrintDataNeedReverse;
    std::int32_t PrintDataNeedRotate180;
    std::int32_t Scale;
    std::int32_t ScaleSize;
    std::int32_t Rotate180;
    std::int32_t BidirectionPrint;
    std::int32_t PrintOffsetTop;
    std::int32_t PrintOffsetLeft;
    std::int32_t PaperSaving;
    std::int32_t AutoPrintOrder;
    std::int32_t OutputUnit;
    std::int32_t PaperSort;
    std::int32_t ShiftSort;
    std::int32_t Staple;
    std::int32_t PrintOffsetTopUI;
    std::int32_t PrintOffsetLeftUI;
    // The 42 four-byte fields above end at 42 * 4 = 168, and single bytes start here.
    std::uint8_t BarcodeMode;
    std::uint8_t Punch;
    std::uint8_t Fold;
    std::uint8_t FoldNumber;
    std::uint8_t Booklet;
    std::uint8_t ColorIntent;
    std::uint8_t Gamma;
    // Signed, unlike the bytes before it, as this and the next five values may be negative.
    std::int8_t Brightness;
    std::int8_t Contrast;
    std::int8_t Saturation;
    std::int8_t RedStrength;
    std::int8_t GreenStrength;
    std::int8_t BlueStrength;
    std::uint8_t EnablePrintOffsetBack;
    // The back offsets have 16 bits where the front ones have 32, so a front value of 40000 would
    // not fit here.
    std::int16_t PrintOffsetBackTop;
    std::int16_t PrintOffsetBackLeft;
    std::int16_t PrintOffsetBackTopUI;
    std::int16_t PrintOffsetBackLeftUI;
    std::uint8_t Calmox;
    std::uint8_t TonerInkSave;
    std::uint8_t ExpandArea;
    // Fills the record from 193 to 196 bytes; a new byte-sized field can take its place without
    // moving anything.
    std::uint8_t unused[3];
};
static_assert(sizeof(_SPrintSettingsParameter) == 196);
static_assert(offsetof(_SPrintSettingsParameter, AutoPrintOrder) == 140);
static_assert(offsetof(_SPrintSettingsParameter, Staple) == 156);
static_assert(offsetof(_SPrintSettingsParameter, BarcodeMode) == 168);
static_assert(offsetof(_SPrintSettingsParameter, EnablePrintOffsetBack) == 181);
static_assert(offsetof(_SPrintSettingsParameter, PrintOffsetBackTop) == 182);
static_assert(offsetof(_SPrintSettingsParameter, PrintOffsetBackLeftUI) == 188);
static_assert(offsetof(_SPrintSettingsParameter, Calmox) == 190);
static_assert(offsetof(_SPrintSettingsParameter, ExpandArea) == 192);

struct _SPrintSettingsBlock {
    std::uint32_t layout; // 2; readers do not use it
    _SPrintSettingsParameter parameter;
    // Pads the block to its fixed size: 4 + 196 + 56 = 256. If the parameters grow, this has to
    // shrink by as much.
    std::uint8_t zero[56];
};
static_assert(sizeof(_SPrintSettingsBlock) == 256);
static_assert(offsetof(_SPrintSettingsBlock, parameter) == 4);

struct _SJobUserBlock {
    // 257 units of two bytes take 514 bytes, which is where the next field starts.
    char16_t userId[zq::jobrecords::kUserIdChars];
    std::uint8_t DriverCategoryType;
    std::uint8_t XAttribute;
    std::uint8_t zero[1276];
};
static_assert(sizeof(_SJobUserBlock) == 1792);
static_assert(offsetof(_SJobUserBlock, DriverCategoryType) == 514);
static_assert(offsetof(_SJobUserBlock, XAttribute) == 515);

struct _SStartJob {
    _SPrintSettingsBlock settings;
    _SJobUserBlock user;
};
static_assert(sizeof(_SStartJob) == 2048);
static_assert(offsetof(_SStartJob, user) == 256);

struct _SStartPage {
    std::uint32_t one;       // 1
    std::uint32_t pageBlank; // 1: the page is blank and no PNG data record follows
};
static_assert(sizeof(_SStartPage) == 8);

struct _SResetJob {
    // Carries settings only, without the user block of a job's start.
    _SPrintSettingsBlock settings;
};
static_assert(sizeof(_SResetJob) == 256);

// Payload of EndJob and EndPage.
struct _SEndJob {
    std::uint32_t one; // 1
};
static_assert(sizeof(_SEndJob) == 4);

#pragma pack(pop)
