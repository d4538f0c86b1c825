// The stamp's font face: the faces of the display, with the stored face
// shown as the face the display really draws with.
#pragma once

#include "ui/dialogs/StampControls.h"

namespace UIProc {

class CStampFontCombo : public CStampCombo {
public:
    using CStampCombo::CStampCombo;
    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

private:
    std::u16string StoredFace();
    std::u16string SelectedFace();
};

} // namespace UIProc
