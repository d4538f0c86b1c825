// The logical-printer summary of the ink-jet line: the ink capability words,
// the cartridge and head-calibration counts, the borderless expansion table
// and the cartridge list (ids, names and colours).
#pragma once

#include <string>
#include <vector>

#include "datamgr/LogPrinterCommon.h"
#include "services/InkStatusReply.h"

namespace DataMgr {

// Bit of PrinterCapsInk1 that marks the ink load in PrinterCapsCommon.
inline constexpr DWORD kCapsInk1MarksCommon = 0x10000000;

// One BorderlessExpansionDetail entry.
struct SBorderlessEntry {
    DWORD itemId = 0;
    DWORD eid = 0;
    DWORD level = 0;
    WORD marginLeft = 0;
    WORD marginTop = 0;
    WORD marginRight = 0;
    WORD marginBottom = 0;
    DWORD reserved = 0;
    DWORD dataIndex = 0;
};

class CLogPrinterInk : public CLogPrinterCommon {
public:
    CLogPrinterInk() = default;
    ~CLogPrinterInk() override = default;

    int BindAndLoad(UICore::CUICore* engine) override;
    int Load() override;
    DWORD GetLineCaps1() const override { return capsInk1_; }
    DWORD GetUIFlags() const override { return capsInk1_; }
    DWORD GetLineCaps2() const override { return capsInk2_; }

    // The cartridge at index: its item id, its colour 0x00RRGGBB and its name.
    BOOL GetInkEntry(DWORD index, DWORD* id, DWORD* colour, LPWSTR name, DWORD nameChars) override;
    // The borderless entry at index; margins are written as four words (left,
    // top, right, bottom) into an 8-byte block.
    BOOL GetInkGroupEntry(DWORD index, DWORD* eid, DWORD* level, BYTE* margins, DWORD* dataIndex) const;

    // The ink capability word itself (the third line answers its page word
    // as GetLineCaps1).
    DWORD PrinterCapsInk1() const { return capsInk1_; }
    DWORD CartridgeType() const { return cartridgeType_; }
    DWORD CartridgeCount() const { return cartridgeCount_; }
    DWORD HeadCalibrationType() const { return headCalibrationType_; }
    DWORD HeadCalibrationCount() const { return headCalibrationCount_; }
    // The model's ink record the ink status reader takes: cartridge type,
    // cartridge count and head-calibration type.
    CommuUtil::ModelInkRecord InkRecord() const { return {cartridgeType_, cartridgeCount_, headCalibrationType_, 0}; }
    DWORD BorderlessType() const { return borderlessType_; }
    DWORD BorderlessCount() const { return borderlessCount_; }
    DWORD BorderlessUnit() const { return borderlessUnit_; }
    WORD StructVersionIndex() const { return structVersionIndex_; }
    WORD BandHeight() const { return bandHeight_; }
    const std::vector<DWORD>& CartridgeIds() const { return cartridgeIds_; }
    const std::vector<std::u16string>& CartridgeNames() const { return cartridgeNames_; }
    const std::vector<DWORD>& CartridgeColours() const { return cartridgeColours_; }
    const std::vector<SBorderlessEntry>& BorderlessEntries() const { return borderlessEntries_; }

private:
    void ClearInk();
    void ReadCartridges();
    void ReadBorderlessEntries();

    static constexpr WORD kDefaultStructVersionIndex = 1;

    DWORD capsInk1_ = 0;
    DWORD capsInk2_ = 0;
    DWORD cartridgeType_ = 0;
    DWORD cartridgeCount_ = 0;
    DWORD headCalibrationType_ = 0;
    DWORD headCalibrationCount_ = 0;
    DWORD borderlessType_ = 0;
    DWORD borderlessCount_ = 0;
    DWORD borderlessUnit_ = 0;
    WORD structVersionIndex_ = kDefaultStructVersionIndex;
    WORD bandHeight_ = 0;
    std::vector<DWORD> cartridgeIds_;
    std::vector<std::u16string> cartridgeNames_;
    std::vector<DWORD> cartridgeColours_;
    std::vector<SBorderlessEntry> borderlessEntries_;
};

// The ink record of the summary's model; all zeros when the summary is not
// the ink line's (or there is none).
CommuUtil::ModelInkRecord ModelInkRecordOf(const ILogPrinterSummary* summary);

} // namespace DataMgr
