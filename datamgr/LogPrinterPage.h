// The logical-printer summary of the page line: five page capability words,
// the panel word and the UI flag word.
#pragma once

#include "datamgr/LogPrinterCommon.h"

namespace DataMgr {

class CLogPrinterPage : public CLogPrinterCommon {
public:
    CLogPrinterPage() = default;
    ~CLogPrinterPage() override = default;

    int BindAndLoad(UICore::CUICore* engine) override;
    int Load() override;
    DWORD GetLineCaps1() const override { return capsPage1_; }
    DWORD GetLineCaps2() const override { return capsPage2_; }
    DWORD GetLineCaps5() const override { return capsPage5_; }
    // Log item 100, which the page line reads for its UI flag word only.
    DWORD GetUIFlags() const override { return uiFlags_; }

    DWORD PrinterCapsPage3() const { return capsPage3_; }
    DWORD PrinterCapsPage4() const { return capsPage4_; }
    DWORD PrinterPanel() const { return panel_; }

private:
    DWORD capsPage1_ = 0;
    DWORD capsPage2_ = 0;
    DWORD capsPage3_ = 0;
    DWORD capsPage4_ = 0;
    DWORD capsPage5_ = 0;
    DWORD panel_ = 0;
    DWORD uiFlags_ = 0;
};

} // namespace DataMgr
