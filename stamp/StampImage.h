// Turns one stamp record into a bitmap, in stages cached between calls: the
// source (the text or picture as drawn), the colour pass (a picture lightened
// by its density) and the final bitmap (the stamp placed on the output).
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "stamp/StampCalc.h"
#include "stamp/StampWrapper.h"

class CGdiObjectSelector;

namespace Stamp {

inline constexpr LONG kDisplayMode = 0;
inline constexpr LONG kPrintMode = 1;

// The measurement and placement cache of an image.
struct StampLayout {
    StampQuad contentQuad;
    StampQuad frameQuad;
    RECT contentRect{0, 0, 0, 0};
    LONG measured = 0;
    StampPlacement placement;
};

// The palette of a BMP picture, for monochrome print output.
struct StampImageInfo {
    RGBQUAD colors[256];
    WORD bitCount;
    LONG colorCount; // -1 unknown, 0 no table
};

// Field indexes of the security strings.
enum StampField : int {
    FieldUser = 0,
    FieldComputer = 1,
    FieldIpAddress = 2,
    FieldDate = 3,
    FieldTime = 4,
    FieldDocument = 5,
    FieldCount = 6,
    FieldCarriageReturn = 9,
    FieldLineFeed = 10,
};
using StampFieldMap = std::map<int, std::u16string>;

// Start points of the lines of a tile (full tile, print units): the one-line
// point, the two-line points and the three-line points, with the lengths
// available to each form.
struct StampTilePoints {
    double L1 = 0;
    LONG L1i = 0, L2 = 0, L3 = 0;
    POINT p1{0, 0};
    std::array<POINT, 2> two{};
    std::array<POINT, 2> three{};
};

// Lays a text of the given size diagonally into a tile of side T; the angle
// in radians, as stored (it is folded here).
void GetTileLinePoints(double angle, LONG tile, LONG gap, SIZE text, StampTilePoints& out);

// A colour as the dialogs show it: zero components become 200.
COLORREF DisplayColor(COLORREF colour);

// Colour-table length of a bit count: 2, 16, 256, 0 for direct colour, -1 for others.
int GetColorTableLength(int bitCount);
// Allocates a BITMAPINFO (and zeroed pixel memory when bits is given) for a
// bitmap; answers the colour-table length, or -1 on failure.
int BuildBitmapInfo(BITMAPINFO** info, void** bits, const BITMAP* bitmap, LONG width, LONG height, int bitCount,
                    int colorsUsed);
void FreeBitmapInfo(BITMAPINFO** info, void** bits);
// Reads the colour table of a BMP file; 0 (bit count 0, count -1) on failure.
int ReadBmpColorTable(RGBQUAD (&table)[256], WORD& bitCount, LONG& colorCount, const std::u16string& path);

class CStampImage : public CStampWrapper {
public:
    CStampImage(const SStampSet* record, std::size_t size, LONG mode, SHORT requestedBitCount);
    ~CStampImage() override;
    CStampImage(const CStampImage&) = delete;
    CStampImage& operator=(const CStampImage&) = delete;

    int SetItem(const CStampDataValue& value, int item) override;
    virtual int GetSecurityString(std::u16string& out, int field, const SYSTEMTIME* time);
    virtual bool ProbeImage(SIZE& size, const std::u16string& path);
    virtual int DrawImage(HDC dc, const std::u16string& path, const RECT* dest, void* bits);

    // Whether the file at the path can be read as a picture by the reader
    // that draws picture stamps.
    static bool IsReadablePicture(const std::u16string& path);
    // The file a record's picture path names: a Windows path maps into the
    // system root.
    static std::filesystem::path PictureFile(const std::u16string& path);

    bool IsValid() const { return valid_ != 0; }
    bool IsPrintImage() const { return mode_ == kPrintMode && IsImageStamp(); }
    int SetOutputSize(LONG width, LONG height);
    int SetPageSize(LONG width, LONG height);
    int SetRecord(const SStampSet* record);
    int SetPreviewText(const WCHAR* text);
    int SetSecurityStrings(const StampFieldMap& missing, const StampFieldMap& values);
    int ExpandText(std::u16string& out, std::vector<int>* fields);
    int GetFieldUsage(int& identity, int& count);
    int RenderToBitmap(HBITMAP& out, HDC dc, BOOL monochrome);
    int RenderOnDisplay();
    int GetPlacement(StampQuad& frame, RECT& box, HDC dc);
    int GetAnchorOffset(LONGLONG& offset, LONG position);

    COLORREF GetDrawColor() const;
    int GetWorkingBitCount() const;
    int GetRenderDpi() const;
    LONG GetTileSize() const;
    LONG GetTileLineGap() const;
    int RenderStage() const { return stage_; }
    const std::u16string& LastDrawnText() const { return lastDrawnText_; }
    const StampLayout& Layout() const { return *layout_; }
    const SStampSet& Record() const { return record_; }

private:
    struct Sizes {
        SIZE content{0, 0};
        SIZE frame{0, 0};
    };

    void Invalidate(int level);
    void DeleteBitmaps();
    void InvalidateForItem(int item);
    std::u16string SourceText() const;
    void BuildSearchMap(StampFieldMap& search) const;
    std::u16string ReplaceFields(const std::u16string& text, const StampFieldMap& search, std::vector<int>* list);
    LCID DateLocale() const;

    int MeasureAndDraw(Sizes& sizes, HBITMAP& source, HDC dc, bool draw);
    int DrawTextSource(Sizes& sizes, HBITMAP& source, HDC dc, bool draw, const std::u16string& text);
    int DrawImageSource(Sizes& sizes, HBITMAP& source, HDC dc, bool draw);
    void StoreMeasurement(const Sizes& sizes);
    int CreateStageBitmap(HDC dc, LONG width, LONG height, void** bits, HBITMAP& out);
    int PrepareDC(HDC dc, const SIZE* fill);
    int ApplyDensityPass();
    int LightenImage(void* bits, HDC dc, LONG percent);
    int ComposeFinal(HDC dc, BOOL monochrome);
    int ApplyFinalPalette(HDC dc);
    int LoadImagePalette(const std::u16string& path);
    HBITMAP LoadPicture(const std::u16string& path, SIZE& pixels, SIZE& himetric);

    // Repeated-pattern and tile styles.
    int DrawPatternSource(HDC dc);
    int ComposePatternFinal(HDC dc);
    void BuildPatternLogFont(LOGFONTW& logFont) const;
    int OpenPatternSurface(HDC reference, LONG width, LONG height, int scale, HDC& surfaceDc, HBITMAP& surface);
    int DrawPattern(HDC dc);
    int LayoutPattern(HDC dc);
    int DrawTiles(HDC dc);
    int LayoutTile(HDC dc, CGdiObjectSelector& font, LOGFONTW& logFont, StampTilePoints& points,
                   std::vector<std::u16string>& lines, int& mode);
    int PrepareTileText(std::u16string& text);

    LONG valid_ = 0;
    SStampSet record_;
    LONG hasRecord_ = 0;
    LONG mode_;
    SHORT requestedBitCount_;
    HBITMAP final_ = nullptr;
    HBITMAP colorPass_ = nullptr;
    HBITMAP source_ = nullptr;
    LONG outputWidth_ = -1, outputHeight_ = -1, outputSet_ = 0;
    LONG pageWidth_ = -1, pageHeight_ = -1, pageSet_ = 0;
    StampFieldMap missing_;
    StampFieldMap values_;
    std::unique_ptr<StampLayout> layout_;
    std::u16string lastDrawnText_;
    std::u16string previewText_;
    std::unique_ptr<StampImageInfo> imageInfo_;
    LONG lastMonochrome_ = 0;
    LONG stage_ = 0;
};

} // namespace Stamp
