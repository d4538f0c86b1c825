// The page line's paper source combo: a new source is checked against the
// current media type and output paper size. When the message-case word of
// that media or size marks the source's position as conflicting, the
// source's message is shown and the old source stays.
#pragma once

#include "ui/pages/PaperSourceCombo.h"

namespace UIProc {

class CPaperSourceComboSizeAndMediaPriority : public CPaperSourceCombo {
public:
    using CPaperSourceCombo::CPaperSourceCombo;
    int OnSelChange() override;

private:
    // 1 when the word marks the selected source as conflicting (the message
    // was shown), for the media type (1) or the output paper size (35).
    int RunCaseTest(DWORD caseWord, DWORD paperFid);
    bool SourcePositionMarked(DWORD caseWord);
    void ApplySubMessageCase(DWORD& caseWord);
    void ShowConflictMessage(DWORD paperFid);
};

} // namespace UIProc
