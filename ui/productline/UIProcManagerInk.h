// The ink line's sub-manager of the UI manager: it answers for ink-jet
// printers and the third line, and for any printer while it is not bound or
// the printer has no settings model. It decides at binding whether the
// printer's status monitor can be used (function 222), finds the support
// address through the monitor's communication library, builds the quality
// text and answers the paper checks at apply for every line.
#pragma once

#include "ui/productline/UIProcManagerLine.h"

namespace UIProc {

class CUIProcManagerInk : public CUIProcManagerLine {
public:
    CUIProcManagerInk() : CUIProcManagerLine(InkLineFactories()) {}

    // True before binding, without a settings engine, or when function 158
    // is 1 or 3; false when it cannot be read.
    bool IsInkLine();
    bool IsOwnLine() override { return IsInkLine(); }

    int Initialize(IUIDataManager* dataManager) override;
    int GetSupportUrl(DWORD kind, DWORD value, LPWSTR buffer, DWORD capacity) override;
    void GetPreviewImageIds(IdRecord record) override;
    void GetQualityIconIds(IdRecord record) override;
    int IsFixedQualityIcon() override;
    int IsCurrentMediaMarked() override;
    void GetDirectionIconIds(IdRecord record) override;
    void GetColorPreviewImageIds(IdRecord record) override;
    void GetColorCircleImageIds(IdRecord record) override;
    void GetPaperSizeIds(IdRecord record) override;
    void GetSortIconIds(IdRecord record) override;
    void GetFinishingPreviewIds(IdRecord record) override;
    void GetLineIdsC(IdRecord record) override;
    void GetPaperSourceIds(IdRecord record) override;
    void GetQualityNameTable(IdRecord record) override;
    void GetQualityText(std::u16string& text, DWORD rtlReading) override;
    int NeedsPaperSourceCheck(CPropertySheetCommon* page, DWORD first, DWORD second) override;
    UINT GetPaperSourceInfoDialogID() override;
    UINT GetPaperAlertDialogID() override;
    void OnSettingsReset() override;

protected:
    int IconSize(double scale) const override { return ScaledIconSize(scale); }

private:
    // Whether the status monitor answers for the printer.
    bool IsMonitorUsable(HANDLE printer, DWORD fallback);
    // The number of paper sources that report their paper.
    DWORD CountReportingSources();
    // The quality text built from the level name or the resolution name.
    void QualityTextOfMode(std::u16string& text, DWORD quality);
};

} // namespace UIProc
