// The converter of the ink-jet line: the common framework with the ink line
// section (functions 201 to 259), the ink half of the header builders, the
// ink final pass, the administrator overrides of the settings store, the
// status-monitor flag, the special media value and the destination-profile
// words.
//
// Sources: the routing, the line functions, the header and the overrides in
// ConvDevInk.cpp, the final pass in ConvDevInkFinish.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "datamgr/ConvDevCommon.h"
#include "datamgr/LineConversions.h"

namespace ConvDev {

class CLineFinishRules;

// Makes the stamp converter of a line converter (the data manager of the
// line hands it in; none makes Initialize fail).
using ConvStampMaker = std::function<std::unique_ptr<IConvStamp>()>;

// Bit 0 of GetMonitorFlags: no usable status monitor is installed.
inline constexpr DWORD kMonitorFlagNone = 0x1;

class CConvDevInk : public CConvDevCommon {
public:
    explicit CConvDevInk(ConvStampMaker makeConvStamp = {});
    ~CConvDevInk() override;

    // --- overrides of the common slots ---
    int CheckDEVMODE(const DEVMODEW* record, DWORD size) override;
    BOOL GetDEVMODEItem(const DEVMODEW* record, DWORD size, DWORD functionId, DWORD* value) override;
    int SetDEVMODEItem(DEVMODEW* record, DWORD size, DWORD functionId, DWORD value) override;
    int GetInkSpecialValue(const DEVMODEW* record, DWORD size, DWORD* value) override;
    int CheckPROPERTY(const BYTE* record, DWORD size) override;
    std::unique_ptr<IConvStamp> CreateConvStamp() override;

    // --- the ink line's own ---
    // The destination colour profile of a record: flags (bit 0 a profile is
    // given) and index.
    virtual int GetDestinationProfile(const DEVMODEW* record, DWORD size, WORD* flags, WORD* index);
    virtual int SetDestinationProfile(DEVMODEW* record, DWORD size, WORD flags, WORD index);
    virtual DWORD GetMonitorFlags();

protected:
    int ConvertUICoreToZQDEVMODE(DWORD functionId, int defaults) override;
    int ConvertZQDEVMODEToUICore(DWORD functionId, int defaults) override;
    int ConvertUICoreToZQPROPERTY(BYTE* record, DWORD size, DWORD functionId, int defaults) override;
    int ConvertUICoreToZQPROPERTY(DWORD functionId, int defaults) override;
    int ConvertZQPROPERTYToUICore(const BYTE* record, DWORD size, DWORD functionId, int defaults) override;
    int ConvertZQPROPERTYToUICore(DWORD functionId, int defaults) override;
    int BuildDEVMODEHeader(int mode) override;
    int BuildPropertyHeader(int mode) override;
    int FinishDEVMODE(int privateInput, const BYTE* input, DWORD inputSize) override;
    int ApplyStoredDeviceProperty(int mode, const BYTE* record, DWORD size) override;
    int ApplyRegistryOverrides() override;
    const char* TraceClassName() const override;

private:
    // The administrator overrides of the settings store, read by every load.
    struct SOverrides {
        int loaded = 0;
        DWORD silentMode = 0;
        DWORD fastFeedMode = 0;
        DWORD checkPaperThick = 0;
        DWORD checkPaperWidth = 0;
        DWORD selectiveCompBk = 0;
    };

    CLineValues Values();
    int WriteLineFunction(DWORD functionId, int defaults);
    int ReadLineFunction(DWORD functionId);
    int WriteRule(const SItemRow& row, LONG value);
    int ReadRule(const SItemRow& row);
    int WriteSilentMode(const SItemRow& row, LONG value);
    int WritePaperSource(const SItemRow& row, LONG value);
    int WriteBarcode(const SItemRow& row, LONG value);
    int WriteClip(const SItemRow& row, LONG value);
    int ReadPaperSource(const SItemRow& row);
    bool ReadOverride(const SItemRow& row, LONG* value) const;
    void WriteFreshLineHeader(BYTE* image, DWORD caps);
    void RefreshLineHeader(BYTE* image);
    int SpecialFromChangeEid2(const BYTE* image, DWORD* value);

    // --- final pass (ConvDevInkFinish.cpp) ---
    void FinishElementWords(CLineFinishRules& rules);
    void FinishMediaWord(CLineFinishRules& rules);
    void FinishMargins(CLineFinishRules& rules);
    void FinishDecisionBits();
    void FinishInkGroup(CLineFinishRules& rules);
    void FinishCircle(CLineFinishRules& rules);
    void FinishDestinationProfile(int privateInput, const BYTE* input, DWORD inputSize);
    void FinishStampPrintBits(CLineFinishRules& rules);
    void FinishTail(CLineFinishRules& rules);

    // The flags of the status monitor installed for the printer, read once
    // per converter: every conversion pass asks, and the converter's cached
    // default DEVMODE already holds the answer of its first pass.
    DWORD InstalledMonitorFlags();

    ConvStampMaker makeConvStamp_;
    SOverrides overrides_;
    struct SMonitorFlags {
        HANDLE printer;
        DWORD flags;
    };
    std::optional<SMonitorFlags> installedMonitorFlags_;
};

} // namespace ConvDev
