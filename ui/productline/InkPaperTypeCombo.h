// The ink media combo whose media may recommend a paper source (element flag
// 0x800, `recommend_inputbin`) or a paper size (flag 0x8000,
// `recommend_papersize`, the output size while scaling to it). The change's
// messages name the recommended element; a message that offers the
// recommendation applies it when the user agrees, and the conditional ones
// are shown only when the recommendation differs from what is set.
#pragma once

#include <string>

#include "ui/pages/PaperTypeCombo.h"

namespace UIProc {

class CPaperTypeComboRecommendInputBinAndPaperSize : public CPaperTypeComboV2 {
public:
    using CPaperTypeComboV2::CPaperTypeComboV2;

    int OnSelChange() override;

    // Whether the selected and the previous media belong to one media group
    // by their flag words.
    bool IsSameFlagGroup() const { return sameFlagGroup_ != 0; }

private:
    struct Recommendation {
        DWORD functionId = 0;
        DWORD eid = 0;
        bool differs = false;
        std::u16string name;
    };
    Recommendation Recommend(DWORD selected);
    // Whether the recommendation differs from what is set in a way the
    // media's `msgctrl_case` counts (any way when it has none).
    bool Differs(const Recommendation& recommendation, DWORD selected);
    // Shows the change's messages; false when one rolled the change back.
    bool ShowMessages(const std::vector<DWORD>& messages, const Recommendation& recommendation, int level);

    DWORD sameFlagGroup_ = 0;
};

} // namespace UIProc
