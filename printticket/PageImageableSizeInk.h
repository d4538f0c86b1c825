// PageImageableSize of the ink line and the third line: borderless printing
// has no margins, and with the paper's expansion switched on the area grows
// by the model's expansion amount for the paper and the expansion level.
#pragma once

#include "printticket/PageImageableSizeCommon.h"

namespace PTProvider {

class CPageImageableSizeInk : public CPageImageableSizeCommon {
public:
    using CPageImageableSizeCommon::CPageImageableSizeCommon;

    HRESULT BuildOptions() override;
    HRESULT GetPageMargins(DWORD functionId, DWORD eid, RECT* margins) override;
};

} // namespace PTProvider
