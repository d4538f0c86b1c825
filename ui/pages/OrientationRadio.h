// An orientation radio that leaves the binding edge where it was on
// printers that keep it across layout changes.
#pragma once

#include "ui/framework/controls/Radio.h"

namespace UIProc {

class COrientationRadio : public CRadio {
public:
    using CRadio::CRadio;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

} // namespace UIProc
