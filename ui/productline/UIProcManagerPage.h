// The page-printer line's sub-manager of the UI manager: the page line's
// tables, its monitor usability (function 222) and its quality text. It
// leaves the quality, direction and simple-preview tables, the quality icon
// questions and the paper checks at apply to the ink sub-manager, which
// answers them for every line.
#pragma once

#include "ui/productline/UIProcManagerLine.h"

namespace UIProc {

class CUIProcManagerPage : public CUIProcManagerLine {
public:
    CUIProcManagerPage() : CUIProcManagerLine(PageLineFactories()) {}

    // True before binding, without a settings engine, or when function 158
    // is 2.
    bool IsPageLine();
    bool IsOwnLine() override { return IsPageLine(); }

    int Initialize(IUIDataManager* dataManager) override;
    int GetSupportUrl(DWORD, DWORD, LPWSTR, DWORD) override { return 0; }
    void GetPreviewImageIds(IdRecord) override {}
    void GetQualityIconIds(IdRecord) override {}
    int IsFixedQualityIcon() override { return 0; }
    int IsCurrentMediaMarked() override { return 0; }
    void GetDirectionIconIds(IdRecord) override {}
    void GetColorPreviewImageIds(IdRecord record) override;
    void GetColorCircleImageIds(IdRecord record) override;
    void GetPaperSizeIds(IdRecord record) override;
    void GetSortIconIds(IdRecord) override {}
    void GetFinishingPreviewIds(IdRecord) override {}
    void GetLineIdsC(IdRecord record) override;
    void GetPaperSourceIds(IdRecord record) override;
    void GetQualityNameTable(IdRecord record) override;
    void GetQualityText(std::u16string& text, DWORD rtlReading) override;
    int NeedsPaperSourceCheck(CPropertySheetCommon*, DWORD, DWORD) override { return 0; }
    UINT GetPaperSourceInfoDialogID() override { return 0; }
    UINT GetPaperAlertDialogID() override { return 0; }
    // The page line keeps nothing of its own to reset.
    void OnSettingsReset() override {}

protected:
    // Never below sixteen pixels.
    int IconSize(double scale) const override;
};

} // namespace UIProc
