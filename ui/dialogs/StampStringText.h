// The stamp text (a single-line and a multi-line instance) and the bitmap
// path. The text shown follows the stamp's text style: one line for the
// plain style, up to three lines for the tile styles with the three-line
// layout; a built-in stamp shows its resource text, which typing never
// changes. The instance the stamp type does not use is disabled (hidden in
// the user stamp dialog). The caret position is kept for inserting security
// strings.
#pragma once

#include <string>

#include "ui/dialogs/StampControls.h"

namespace UIProc {

class CStampStringText : public CStampText {
public:
    using CStampText::CStampText;
    int OnInit() override;
    int OnNotify(UINT code) override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int AdjustState(int state) override;

    int GetCaret() const { return caret_; }
    void SetCaret(int caret) { caret_ = caret; }
    bool IsPathInstance();
    bool IsMultiLineInstance();

private:
    // The resource id of the text function's current element; 0 without.
    DWORD TextResourceId();
    bool TextStyle2Or3();
    // Replaces the edit's text without storing it.
    void ShowText(const std::u16string& text);

    int caret_ = 0;
};

// The text before the first `lines` line breaks (CR LF) of the text.
std::u16string FirstLines(const std::u16string& text, int lines);

// The label of the stamp text or of the bitmap path: hidden while the stamp
// type does not use what it labels.
class CStampStringTextTitle : public CStampStatic {
public:
    using CStampStatic::CStampStatic;
    int AdjustState(int state) override;
};

} // namespace UIProc
