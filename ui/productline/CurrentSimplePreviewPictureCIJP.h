// The ink line's simple-preview list: the current settings as lines of a
// label and a value under blue headings, with a small picture of the printed
// sheet among them (and the output tray beside it when the product shows
// one). Drawn in the dialog's paint through one memory bitmap.
#pragma once

#include <vector>

#include "ui/pages/CurrentSettingsList.h"
#include "ui/pages/PreviewPictures.h"

namespace UIProc {

class CCurrentSimplePreviewPictureCIJP : public CCurrentSimplePreviewPicture {
public:
    CCurrentSimplePreviewPictureCIJP(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                     CUIDataPackageCommon* package);

    void DrawPicture(HDC dc, const RECT& client) override;

    // The lines the list shows now; empty without its collaborators or
    // without colour modes.
    std::vector<SCurrentSettingsLine> CurrentPreviewLines();
    // Where the sheet stood at the last paint, in the paint's coordinates;
    // empty before the first or when no sheet was drawn.
    const RECT& LastSheetRect() const { return sheetRect_; }

private:
    // The sheet from the top of the picture's line, in the band of its
    // lines, and the tray beside it.
    void DrawSheetAndTray(HDC dc, const RECT& client, int pictureLine);

    RECT sheetRect_{0, 0, 0, 0};
};

} // namespace UIProc
