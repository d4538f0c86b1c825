// The converter of the third line: the page converter with the third line's
// own places for some line functions (in the common section), the product
// code 13, the summary words of the third line and a few more final-pass
// words.
#pragma once

#include "datamgr/ConvDevPage.h"

namespace ConvDev {

class CConvDevLIJ : public CConvDevPage {
public:
    explicit CConvDevLIJ(ConvStampMaker makeConvStamp = {});
    ~CConvDevLIJ() override;

    int CheckDEVMODE(const DEVMODEW* record, DWORD size) override;

protected:
    int ConvertUICoreToZQDEVMODE(DWORD functionId, int defaults) override;
    int ConvertZQDEVMODEToUICore(DWORD functionId, int defaults) override;
    int BuildDEVMODEHeader(int mode) override;
    int FinishDEVMODE(int privateInput, const BYTE* input, DWORD inputSize) override;
    void SummaryLineWords(DWORD (&words)[6]) const override;
};

} // namespace ConvDev
