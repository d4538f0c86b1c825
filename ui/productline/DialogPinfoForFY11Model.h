// The printer information dialog of the models whose page counter comes from
// the status monitor's printer usage record instead of the printer status.
#pragma once

#include "ui/productline/DialogPinfo.h"

namespace UIProc {

class CDialogPinfoForFY11Model : public CDialogPinfo {
public:
    using CDialogPinfo::CDialogPinfo;
    int ReadPageCounters() override;
};

} // namespace UIProc
