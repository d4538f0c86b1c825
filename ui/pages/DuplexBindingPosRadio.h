// A binding edge as a radio: its text follows the page layout, and the
// binding switch leaves only the edges that fit the layout enabled; an edge
// chosen turns the sheet over on its kind of edge (long or short).
#pragma once

#include <cstddef>
#include <vector>

#include "ui/framework/controls/Radio.h"

namespace UIProc {

class CDuplexBindingPosRadio : public CRadio {
public:
    using CRadio::CRadio;
    int OnInit() override;
    void LoadValue() override;
    int AdjustState(int state) override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

private:
    void ShowLayoutText();

    // The entry of the text record the radio shows; none until it shows one.
    std::size_t shownEntry_ = static_cast<std::size_t>(-1);
};

} // namespace UIProc
