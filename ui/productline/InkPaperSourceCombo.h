// The ink line's paper source combos. While function 232 is 2 the combo
// shows one fixed text and follows no setting. A source meant for special
// media (element flag 0x80) is refused while the current media is such a
// media too: the user is told why and the old source stays.
#pragma once

#include "ui/pages/PaperSourceCombo.h"

namespace UIProc {

class CPaperSourceComboInk : public CPaperSourceCombo {
public:
    using CPaperSourceCombo::CPaperSourceCombo;

    int OnInit() override;
    void LoadValue() override;
    int OnSelChange() override;

protected:
    // The selected source and the current media both carry the special
    // media bit; the selected source's flag word is given back.
    bool BothSpecial(DWORD* sourceFlag);
    // Tells the user why the source is refused and shows the old one; 0.
    int Refuse(DWORD messageId);
    bool IsFixedText();
};

// The second form names the refusal message on the source (`mid`) and holds
// back the conditional messages of the change while a special source is
// chosen for ordinary media.
class CPaperSourceComboInkV2 : public CPaperSourceComboInk {
public:
    using CPaperSourceComboInk::CPaperSourceComboInk;

    int OnSelChange() override;
};

} // namespace UIProc
