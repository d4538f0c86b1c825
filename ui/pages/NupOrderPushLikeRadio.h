// A page-order radio of the multi-page layout: its picture follows the
// page's orientation and layout, and only the orders that fit the layout
// are enabled.
#pragma once

#include "ui/framework/controls/PushLikeRadio.h"

namespace UIProc {

class CNupOrderPushLikeRadio : public CPushLikeRadio {
public:
    using CPushLikeRadio::CPushLikeRadio;
    ~CNupOrderPushLikeRadio() override;
    int OnInit() override;
    int AdjustState(int state) override;
    // The node's image attribute the radio shows.
    SHORT ImageAttribute();

private:
    HICON picture_ = nullptr;
};

} // namespace UIProc
