// The poster dialog: the page cut into its poster tiles, where a click on a
// tile leaves it out of the print or takes it back (function 24). It runs
// inside an edit level that is rolled back unless it ends with OK.
#pragma once

#include "ui/framework/DialogCommon.h"

namespace UIProc {

class CPosterMaskPicture;

class CDialogPoster : public CDialogCommon {
public:
    using CDialogCommon::CDialogCommon;

    // The button-down and double-click messages run the tile click; 0 for
    // every message.
    LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The tile under the cursor flips its bit of function 24, unless every
    // tile would be left out; the picture is repainted. Only the first tile
    // hit counts; a point outside every tile does nothing.
    void ClickTile();

private:
    CPosterMaskPicture* Picture();
};

} // namespace UIProc
