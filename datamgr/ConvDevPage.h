// The converter of the page-printer line: the common framework with the page
// line section (functions 201 to 399), the page line's bits of the
// device-property record (functions 400 to 402), the page half of the header
// builders, the page final pass and the user-name fill of a merge for
// printing. The third line's converter builds on it.
//
// Sources: the routing, the line functions, the header and the merge fill in
// ConvDevPage.cpp, the final pass in ConvDevPageFinish.cpp.
#pragma once

#include "datamgr/ConvDevInk.h"

namespace ConvDev {

class CConvDevPage : public CConvDevCommon {
public:
    explicit CConvDevPage(ConvStampMaker makeConvStamp = {});
    ~CConvDevPage() override;

    // --- overrides of the common slots ---
    int CheckDEVMODE(const DEVMODEW* record, DWORD size) override;
    BOOL GetDEVMODEItem(const DEVMODEW* record, DWORD size, DWORD functionId, DWORD* value) override;
    int SetDEVMODEItem(DEVMODEW* record, DWORD size, DWORD functionId, DWORD value) override;
    int GetInkSpecialValue(const DEVMODEW* record, DWORD size, DWORD* value) override;
    int CheckPROPERTY(const BYTE* record, DWORD size) override;
    int GetPROPERTYItem(const BYTE* record, DWORD size, DWORD itemId, LONG* value) override;
    int SetPROPERTYItem(BYTE* record, DWORD size, DWORD itemId, LONG value) override;
    std::unique_ptr<IConvStamp> CreateConvStamp() override;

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
    void WriteMergeCredentials() override;
    const char* TraceClassName() const override;

    // The six words of the logical-printer summary at 3796 to 3816.
    virtual void SummaryLineWords(DWORD (&words)[6]) const;
    // The header builder of the page lines: the frame of the given line.
    int BuildPageHeader(int mode, ProductLine line);
    int WritePageLineFunction(DWORD functionId, int defaults, const SItemRow* row);
    int ReadPageLineFunction(DWORD functionId, const SItemRow* row);
    CLineValues Values();

    static constexpr int kLineWordCount = 6;

private:
    int WriteBarcode(const SItemRow& row, LONG value);
    void WriteFreshPageHeader(BYTE* image);
    void FillJobUserNames(BYTE* image, bool scrambled);

    // --- final pass (ConvDevPageFinish.cpp) ---
    void FinishElementWords(CLineFinishRules& rules);
    void FinishExpansionBits(CLineFinishRules& rules);
    void FinishColourMatching(CLineFinishRules& rules);
    void FinishStampPrintBits(CLineFinishRules& rules);
    void FinishSheetBits(CLineFinishRules& rules);
    void FinishPresetBits();

    ConvStampMaker makeConvStamp_;
    // The page line keeps only whether the store's key of the driver opened.
    int overridesLoaded_ = 0;
};

} // namespace ConvDev
