// A binding edge as a radio: its text follows the page layout, and the
// binding switch leaves only the edges that fit the layout enabled. The edge
// chosen is stored as any radio stores; the edge the sheet is turned over on
// follows it by the settings engine's rules.
#pragma once

#include <cstddef>

#include "ui/framework/controls/Radio.h"

namespace UIProc {

class CDuplexBindingPosRadio : public CRadio {
public:
    using CRadio::CRadio;
    int OnInit() override;
    void LoadValue() override;
    int AdjustState(int state) override;

private:
    void ShowLayoutText();

    // The entry of the text record the radio shows; none until it shows one.
    std::size_t shownEntry_ = static_cast<std::size_t>(-1);
};

} // namespace UIProc
