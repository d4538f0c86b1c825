// The page line's forms of the user paper size dialog and two of its
// controls. The OK button keeps the dialog open, with the limit message, for
// a custom size whose length fits function 404's limits but whose width does
// not; the range text shows an integer function's range in inches with the
// minimum rounded up and the maximum rounded down.
#pragma once

#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/OKButtonUserPaperSize.h"
#include "ui/pages/UserPaperSizeRange.h"

namespace UIProc {

class CDialogUserPaperSizePage : public CDialogUserPaperSize {
public:
    using CDialogUserPaperSize::CDialogUserPaperSize;
};

class COKButtonUserPaperSizePage : public COKButtonUserPaperSize {
public:
    using COKButtonUserPaperSize::COKButtonUserPaperSize;
    int OnClick() override;

private:
    // The limit message of function 404's current element when the custom
    // size breaks its width limits only; 0 otherwise.
    DWORD WidthLimitMessage();
};

class CUserPaperSizeRangePage : public CUserPaperSizeRange {
public:
    using CUserPaperSizeRange::CUserPaperSizeRange;
    void LoadValue() override;
};

} // namespace UIProc
