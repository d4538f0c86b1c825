// The poster dialog's tile picture: the enlarged page cut into the tiles of
// function 23 (2, 4, 9 or 16), each tile grey when its bit of function 24
// leaves it out of the print, white otherwise, with its piece of the page
// picture and its number. The geometry is fixed when the dialog opens.
#pragma once

#include <vector>

#include "ui/framework/controls/Static.h"
#include "ui/pages/PreviewDrawing.h"

namespace UIProc {

// What the tile geometry is laid out from: the client rectangle, the poster
// value (1 to 4), the paper's proportion P to Q and whether the sheet lies wide.
struct SPosterInput {
    RECT client{0, 0, 0, 0};
    DWORD poster = 0;
    LONG p = 0;
    LONG q = 0;
    bool wide = false;
};

struct SPosterGeometry {
    RECT area{0, 0, 0, 0};  // the square 5 pixels inside the client rectangle
    RECT sheet{0, 0, 0, 0}; // X0, Y0, X1, Y1
    std::vector<RECT> tiles;
    LONG p = 0; // the proportion as drawn (at most 3 to 1)
    LONG q = 0;
};

// The tiles of a poster value: 2, 4, 9 and 16 for 1 to 4, none for others.
std::size_t PosterTileCount(DWORD poster);
// Tiles per row (2 for two tiles side by side).
std::size_t PosterColumns(DWORD poster);
// No tiles for an unknown poster value or a paper without a size.
SPosterGeometry LayOutPoster(const SPosterInput& input);
// The mask after a click on the tile: its bit flipped, unless that would
// leave every tile out.
DWORD TogglePosterTile(DWORD mask, std::size_t tile, DWORD poster);

class CPosterMaskPicture : public CStatic {
public:
    CPosterMaskPicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    // Asks the dialog for a repaint.
    void LoadValue() override;
    void OnPaint() override;

    // Paints the picture into a context of the control's client size.
    bool Paint(HDC dc);
    // The tile under the point of the control's client area; -1 for none.
    int TileAt(POINT client) const;

    DWORD Poster() const { return poster_; }
    const SPosterGeometry& Geometry() const { return geometry_; }
    // The integer value of function 24 (0 when it cannot be read).
    DWORD Mask();

private:
    DWORD Orientation();
    void ReadPaper();
    void DrawTile(HDC dc, std::size_t index, DWORD mask);
    void DrawPage(HDC dc);
    void DrawNumbers(HDC dc, DWORD mask);

    DWORD poster_ = 0;
    LONG width_ = 0;
    LONG length_ = 0;
    SPosterGeometry geometry_;
    CPicturePaintHook hook_;
};

} // namespace UIProc
