// A page-order radio of the multi-page layout: its picture follows the
// page's orientation and layout, and only the orders that fit the layout
// are enabled. A radio that names an order of the 2-up sheet (4 to 6) beside
// its own stands for it while two pages are printed per sheet.
#pragma once

#include "ui/framework/controls/PushLikeRadio.h"

namespace UIProc {

class CNupOrderPushLikeRadio : public CPushLikeRadio {
public:
    using CPushLikeRadio::CPushLikeRadio;
    ~CNupOrderPushLikeRadio() override;
    int OnInit() override;
    int AdjustState(int state) override;
    DWORD GetElementID() override;
    // The node's image attribute the radio shows.
    SHORT ImageAttribute();

private:
    // The radio's element among the 2-up orders; 0 when it names none.
    DWORD TwoUpElement();

    HICON picture_ = nullptr;
};

} // namespace UIProc
