// A page-order radio of the multi-page layout: its picture follows the
// page's orientation and layout, and only the orders that fit the layout
// are enabled. A radio that names several orders (one of the 2-up sheet
// beside one of the other layouts) stands for the one the model's rules
// allow on the current layout.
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
    // The first of the radio's orders that the model allows on the current
    // layout; false when it allows none of them.
    bool AllowedElement(DWORD* eid);

    HICON picture_ = nullptr;
};

} // namespace UIProc
