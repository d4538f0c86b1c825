// The parsed form of one ink printer's status reply: the fields the ink-line
// dialogs and API families read, and the getters computed from them. The ink
// status reader owns one and fills it from the cache, the communication
// library or the bidirectional library.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CommuUtil {

// The model's ink record as the creator hands it over: [1] inks, [2] level sets.
struct ModelInkRecord {
    uint32_t reserved0;
    uint32_t inkCount;
    uint32_t levelSets;
    uint32_t reserved3;
};
static_assert(sizeof(ModelInkRecord) == 16);

inline constexpr int kInkSummaryWords = 28;
inline constexpr int kInkSummaryMaxInks = 10;
// Largest field copy GetStatusField15 writes: type, length and 255 data bytes.
inline constexpr DWORD kStatusFieldMaxBytes = 257;
inline constexpr DWORD kInkListDestinationBytes = 8;
inline constexpr uint32_t kInkErrorNoStatus = 0x80000000u;

// A supply-warning code (field 4) that names an ink slot in its low nibble.
inline bool IsInkWarning(BYTE code) { return (code & 0xF0) == 0x10; }

struct InkEntry {
    uint32_t code;
    uint8_t level;
    uint32_t state;
};

struct InkLevels { // field 11
    BYTE first = 0;
    std::vector<BYTE> levels;
    bool hasTrailing = false;
    BYTE trailing = 0xFF;
};

struct PaperTimer { // field 10
    BYTE first = 0;
    uint16_t value12 = 0;
    BYTE b3 = 0, b4 = 0;
    uint16_t value56 = 0;
    BYTE b7 = 0, b8 = 0, b9 = 0;
};

class CInkStatusReply {
public:
    // 0 parsed, -1 rejected. `model` may be null (field 11 then counts as absent).
    int Parse(const BYTE* reply, DWORD length, const ModelInkRecord* model);

    uint32_t GetInkErrorBits() const;
    uint32_t GetSupplyWarningFlags() const;
    // Clears 8 bytes of `destination`; with field 27 writes its count and at
    // most 7 of its bytes.
    BOOL GetInkList(BYTE* destination) const;
    void GetInkLevelSummary(uint32_t (&record)[kInkSummaryWords], const ModelInkRecord* model) const;
    // Copies the first field of type 15 (up to kStatusFieldMaxBytes bytes).
    BOOL GetStatusField15(BYTE* destination, DWORD* size) const;

    std::optional<BYTE> Byte(BYTE type) const;
    const std::optional<std::vector<BYTE>>& List(BYTE type) const;
    const std::vector<InkEntry>& Inks() const { return inks_; }
    bool HasInkList() const { return hasInkList_; }
    const std::optional<InkLevels>& Levels() const { return levels_; }
    const PaperTimer& Timer() const { return timer_; }
    bool HasTimer() const { return hasTimer_; }
    BYTE Field6First() const { return field6_[0]; }
    BYTE Field6Second() const { return field6_[1]; }
    const std::optional<std::vector<uint32_t>>& Values24() const { return values24_; }
    const std::optional<std::vector<uint32_t>>& Values54() const { return values54_; }
    const std::optional<std::string>& SheetText() const { return sheetText_; } // field 18
    const std::optional<std::string>& SerialNumber() const { return serial_; } // field 31
    const std::optional<std::vector<BYTE>>& Field32() const { return field32_; }
    std::optional<uint32_t> Field40() const { return field40_; }
    std::optional<bool> SupportAd() const { return supportAd_; } // field 72
    // True for an ink slot of the reply whose code has a zero low byte.
    bool InGroupA(size_t slot) const;

private:
    void Clear();
    bool Handle(BYTE type, const BYTE* data, size_t length, const ModelInkRecord* model);
    void ReadInkList(const BYTE* data, size_t length);

    std::vector<BYTE> binary_; // from the u16 total on
    std::optional<BYTE> bytes_[256];
    std::optional<std::vector<BYTE>> lists_[256];
    bool hasInkList_ = false;
    std::vector<InkEntry> inks_;
    std::optional<InkLevels> levels_;
    bool hasTimer_ = false;
    PaperTimer timer_;
    BYTE field6_[2] = {0xFF, 0xFF};
    std::optional<std::vector<uint32_t>> values24_;
    std::optional<std::vector<uint32_t>> values54_;
    std::optional<std::string> sheetText_;
    std::optional<std::string> serial_;
    std::optional<std::vector<BYTE>> field32_;
    std::optional<uint32_t> field40_;
    std::optional<bool> supportAd_;
};

} // namespace CommuUtil
