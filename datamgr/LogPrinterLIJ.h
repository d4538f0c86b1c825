// The logical-printer summary of the third line: the ink summary with three
// of the page capability words.
#pragma once

#include "datamgr/LogPrinterInk.h"

namespace DataMgr {

class CLogPrinterLIJ : public CLogPrinterInk {
public:
    CLogPrinterLIJ() = default;
    ~CLogPrinterLIJ() override = default;

    int Load() override;
    DWORD GetLineCaps1() const override { return capsPage1_; }
    DWORD GetLineCaps2() const override { return capsPage2_; }
    DWORD GetLineCaps5() const override { return capsPage5_; }

private:
    DWORD capsPage1_ = 0;
    DWORD capsPage2_ = 0;
    DWORD capsPage5_ = 0;
};

} // namespace DataMgr
