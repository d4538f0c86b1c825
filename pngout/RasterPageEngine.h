// The page engine over the driver's rasterising engine: binds the engine named
// by the driver data file, creates one instance per document, walks the bands
// of each page and hands the rendered rows to the PNG page writer, whose output
// goes to the processor's page file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pngout/BandLayout.h"
#include "pngout/BlitRecords.h"
#include "pngout/DrawingPatterns.h"
#include "pngout/PageEngine.h"
#include "pngout/PageImageBuffer.h"
#include "pngout/PngPageWriter.h"
#include "pngout/RasterEngineBinding.h"
#include "pngout/SourceBitmap.h"

namespace zq::pngout {

class RasterPageEngine : public PageEngine {
public:
    RasterPageEngine();
    ~RasterPageEngine() override;

    INT StartDoc(void* ctx) override;
    INT EndDoc(void* ctx) override;
    INT AbortDoc(void* ctx) override;
    INT StartPage(void* ctx, HANDLE* pageFile, INT* bandHeight, INT* bandsPerStrip) override;
    INT EndPage(void* ctx, INT value) override;
    INT NextBand(void* ctx, void* bandRect, INT bands) override;
    INT BeginPath(void* ctx, const void* flags) override;
    INT EndPath(void* ctx, const void* flags) override;
    INT TextOut16(void* ctx, const void* text, INT a, const void* rect, INT b) override;
    INT TextOut32(void* ctx, const void* text, INT a, const void* rect, INT b) override;
    INT DrawGlyphBmp16(void* ctx, const void* position, const void* glyph) override;
    INT DrawGlyphBmp32(void* ctx, const void* position, const void* glyph) override;
    INT Output(void* ctx, const void* command, const void* points) override;
    INT BitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) override;
    INT BitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) override;
    INT SetOrigin(void* ctx, const void* record) override;
    INT SetClip(void* ctx, const void* record) override;
    INT SetPen(void* ctx, const void* record) override;
    INT SetBrush(void* ctx, const void* record) override;
    INT SetTextColor(void* ctx, const void* record) override;
    INT SetRop2Mix(void* ctx, const void* record) override;
    INT ResetDevice(void* newCtx, void* oldCtx) override;
    BOOL GetPngDataSize(DWORD* size) const override;
    BOOL IsPageBlank() const override;

    // Engine configuration flags for a document context.
    static DWORD ConfigurationFlags(const void* ctx);
    // The engine's ternary raster operation for one byte of the mix word.
    static BYTE EngineRop(BYTE mixByte);
    // Colour-processing parameters of a document outside category mode.
    static std::array<WORD, 4> ColourParameters(const void* ctx);
    // Hairline width of a document: the printer's value, else by device line
    // (the driver's hairline table in category mode).
    static WORD HairlineWidth(const void* ctx);
    // Page mode given to the engine at each page start.
    static UINT PageMode(const void* ctx);

private:
    struct Pen {
        WORD style = 0;
        WORD miterLimit = 10;
        WORD width = 1;
        DWORD colour = 0;
        DWORD gapColour = 0xFFFFFF;
        std::vector<UINT> userDashes; // in dots
    };
    struct Attributes {
        Pen pen;
        BYTE brushKind = 0;
        BYTE hatch = 0;
        DWORD brushColour = 0;
        DWORD brushBackground = 0xFFFFFF;
        std::vector<BYTE> brushPattern; // copy of a pattern brush's bitmap record
        DWORD textColour = 0;
        WORD mix = 0x0D0D;
        BYTE foregroundOp = 0xF0;
        BYTE backgroundOp = 0xF0;
    };
    // What the engine already has; -1 when unknown.
    struct EngineCache {
        long long colour0 = -1;
        long long colour1 = -1;
        int rop = -1;
        int brushKind = -1;
        int brushOpaque = -1;
        int hatch = -1;
        long long lineWidth = -1;
        bool dashesKnown = false;
        std::vector<UINT> dashes;
        int cap = -1;
        int join = -1;
        long long miterLimit = -1;
        int clipKind = 0; // 1 rectangle, 2 path, 3 released
        std::array<int32_t, 4> clip{};
        bool havePoint = false;
        int32_t pointX = 0;
        int32_t pointY = 0;
        int lastFigure = -1;
    };
    enum class BrushSetup { Ready, NothingToFill, Failed };
    enum class PenSetup { Ready, NothingToStroke, Failed };
    class Points;

    BrushSetup SetUpBrush(bool opaque);
    bool SendBrushPattern(bool opaque, bool* ownColours);
    PenSetup SetUpPen(bool gapPass);
    std::vector<UINT> DashPattern(bool gapPass) const;
    bool SendDashes(bool gapPass);
    bool SendLineAttributes();
    bool SendColour(UINT index, DWORD colour, long long& cached);
    bool SendRop(BYTE rop);
    bool FillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, BYTE rop);
    INT PaintPath(BYTE flags, UINT fillMode);
    bool StrokePath(BYTE flags);
    INT FinishFigure(BYTE flags, WORD kind, UINT fillMode);
    bool MoveTo(const Points& points, size_t index);
    bool LinesTo(const Points& points, size_t first, size_t count);
    bool CurvesTo(const Points& points, size_t first, size_t count);
    bool IsCurrentPoint(int32_t x, int32_t y) const;
    bool IsFigureOpen(BYTE flags) const;
    bool ContinuesAtCurrentPoint(const Points& points) const;
    INT OutputCurves(BYTE flags, WORD kind, const Points& points, size_t count);
    INT OutputPolyline(BYTE flags, WORD kind, const Points& points, size_t count);
    INT OutputPolygon(BYTE flags, WORD kind, const Points& points, size_t count);
    INT OutputPolygons(BYTE flags, WORD kind, const void* data);
    INT OutputRectangles(BYTE flags, UINT count, const Points& points);
    INT OutputRoundRectangle(BYTE flags, const Points& points);
    INT OutputBoxFigure(BYTE flags, WORD kind, const Points& points);
    INT OutputPixel(BYTE flags, const void* points);
    static DWORD FixedPointCount(WORD kind);
    INT OutputPointList(BYTE flags, WORD kind, UINT count, const void* data);
    bool PopClipLevels();
    bool PushClipLevel();
    bool ClipToCurrentPath(UINT fillMode, int kind);
    INT DrawGlyphMask(bool empty, int32_t x, int32_t y, DWORD byteSize, DWORD width, DWORD height, const BYTE* bits);
    bool ResetNonSolidBrush();
    INT FillTextBackground(int32_t left, int32_t top, int32_t right, int32_t bottom, DWORD colour);
    INT FillBlock(const BlitRecord32& record);
    INT DrawSource(const BlitRecord32& record, const SourceBitmap& bitmap, const SourceRect32& rect);
    void ResetAttributes(bool keepMix);
    bool EngineBrushIsSolid() const { return cache_.brushKind == 0; }

    bool PreparePageImage();
    void CopyBarcodeControl(const void* ctx);
    bool WriteHeldPage();

    static WORD OnBand(void* engineValue, UINT bandIndex, BYTE* rows, UINT rowLengthCode, void* renderContext,
                       UINT nonzero);

    void TakeGeometry(const void* ctx);
    bool RowsFit() const;
    static void WritePrintMode(void* ctx);
    bool CreateInstance(const void* ctx);
    bool ReleaseInstance();
    // Calls one engine ordinal with the instance handle last; false for a
    // missing entry or a nonzero status.
    template <typename... Args>
    bool Call(WORD ordinal, Args... args);
    void ReleaseDocument();

    std::unique_ptr<RasterEngineBinding> binding_;
    std::unique_ptr<PngPageWriter> writer_;
    void* instance_ = nullptr;
    bool pageOpen_ = false;
    UINT width_ = 0;
    UINT height_ = 0;
    WORD resolutionX_ = 0;
    UINT margin_ = 0;
    UINT stripCount_ = 1;
    PageTransform transform_{};
    BandWalker walker_;
    Attributes attributes_;
    EngineCache cache_;
    WORD resolutionY_ = 0;
    WORD dashUnit_ = 0; // context value at 1572
    bool unscaledHatch_ = false;
    WORD hairline_ = 0;
    std::array<WORD, 4> colourParameters_{};
    std::unique_ptr<PageImageBuffer> pageImage_;
    bool collectPage_ = false;
    std::u16string printerName_;
    BYTE normalAttribute_ = 0;
    BYTE barcodeAttribute_ = 0;
    int pathDepth_ = 0;
    UINT figurePoints_ = 0;
    int clipLevels_ = 0;
    // Open point-list group: 0 none, else its command flags with a marker.
    int pointListGroup_ = -1;
    bool pointListFilled_ = false;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

} // namespace zq::pngout
