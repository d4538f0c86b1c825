// The drawing layer of the platform: device contexts over pixel buffers,
// bitmaps and DIB sections, pens, brushes, fonts (FreeType through
// fontconfig) and the text, shape and blit calls, with the contracts of the
// Win32 drawing interface. A "DISPLAY" context stands for the screen of a
// headless machine: it measures text and answers device capabilities, and
// whatever is drawn on it is not kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

#pragma pack(push, 1)
// Blue comes first here, while a COLORREF keeps red in its low byte, so copying one onto the other
// without swapping exchanges red and blue.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};
// Byte packing is what puts bfSize at offset 2, right after the two bytes of bfType. With natural
// alignment it would move to offset 4 and the struct would grow from 14 to 16 bytes, no longer
// matching the header of a BMP file.
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

#pragma pack(push, 4)
struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
// A negative biHeight means the rows run top-down, a positive one bottom-up, so take the absolute
// value before sizing a buffer. A biClrUsed of 0 stands for the full colour table of the bit
// depth, not for an empty one.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// bmiColors is declared with one entry but stands for a table of variable length. A DIB of 256
// colours needs 40 + 256 * 4 = 1064 bytes, so sizeof(BITMAPINFO) is too small for it.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(pop)

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(RGBTRIPLE) == 3);
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPINFO) == 44);
// The four LONGs and two WORDs end at byte 20. An 8-byte pointer is aligned up to 24, a 4-byte one
// stays at 20.
static_assert(offsetof(BITMAP, bmBits) == (sizeof(void*) == 8 ? 24 : 20));

using LPBITMAPINFO = BITMAPINFO*;
using PBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

// Both sizes count the terminating null, so a face name has at most 31 characters.
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

// The sign of lfHeight matters: a negative value asks for a character (em) height, a positive one
// for a cell height that includes internal leading, and 0 for a default size.
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
// Five LONGs, eight BYTEs and 32 two-byte characters make 20 + 8 + 64 = 92. A WCHAR of four bytes
// would give 156, so this also guards the character width.
static_assert(sizeof(LOGFONTW) == 92);
using PLOGFONTW = LOGFONTW*;
using LPLOGFONTW = LOGFONTW*;

// tmHeight is tmAscent plus tmDescent and already contains tmInternalLeading. tmExternalLeading is
// outside it and has to be added for the distance between lines.
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
// The fields end at byte 57 (44 + 8 + 5), and the alignment of LONG pads the struct to 60.
static_assert(sizeof(TEXTMETRICW) == 60);
using LPTEXTMETRICW = TEXTMETRICW*;

// The TEXTMETRICW must stay first: a pointer to this struct, or to NEWTEXTMETRICEXW, then also
// points to a TEXTMETRICW, the type FONTENUMPROCW takes. ENUMLOGFONTEXW begins with its LOGFONTW
// in the same way.
struct NEWTEXTMETRICW {
    TEXTMETRICW tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};

// Only the x of lopnWidth carries the pen's width; y is ignored.
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

// A point maps to x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With eM11 =
// 2, eM21 = 0 and eDx = 10, x = 5 lands on 20.
struct XFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
};

struct DRAWTEXTPARAMS;

// Callback of EnumFontFamiliesExW: 0 stops the enumeration.
using FONTENUMPROCW = int (*)(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD fontType, LPARAM lParam);

// ---- constants --------------------------------------------------------------

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// No real colour can equal this, since the high byte of an RGB COLORREF is zero.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// GetObjectType / GetCurrentObject
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
// A memory context has its own type, so a test for "is this a context" has to accept OBJ_DC and
// OBJ_MEMDC alike.
#define OBJ_MEMDC 10

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pen styles
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Brush styles
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// Background modes
#define TRANSPARENT 1
#define OPAQUE 2

// Stretch modes
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
// These are second names for the same values; a switch that lists both names of a pair does not
// compile.
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Text alignment
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// The value 6 contains the bit of TA_RIGHT (2), so testing that bit alone takes centred text for
// right-aligned. Mask with TA_CENTER and compare the result. TA_BASELINE (24) contains TA_BOTTOM
// (8) in the same way.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256

// ExtTextOutW options
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// Ternary raster operations
#define SRCCOPY 0x00CC0020
// Bits 16 to 23 are the truth table of the operation, indexed by pattern * 4 + source * 2 +
// destination. 0xEE has every bit set but 0 and 4, the two cases where source and destination are
// both 0, which is source OR destination.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
// Despite its name this one reads the source too, so it does not suit PatBlt, which has none.
// PATCOPY, PATINVERT, DSTINVERT, BLACKNESS and WHITENESS do not depend on a source.
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Device capabilities
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
// In pixels, where HORZSIZE is in millimetres. For A4 at 600 dpi PrinterDeviceCaps gives (2100 *
// 600 + 127) / 254 = 4961 here and 210 for HORZSIZE.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
// PrinterDeviceCaps has no case for this index, nor for SIZEPALETTE or DRIVERVERSION, and answers
// 0 for them.
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
// The DT_ prefix is shared with the DrawTextW formats below: this is a value of TECHNOLOGY, though
// DT_CENTER is 1 as well.
#define DT_RASDISPLAY 1

// Graphics and map modes
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MM_TEXT 1

// Layout
#define LAYOUT_RTL 0x00000001
#define LAYOUT_BITMAPORIENTATIONPRESERVED 0x00000008

// Font weights, character sets, precisions and families
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
// Not zero: a LOGFONTW that was only cleared asks for ANSI_CHARSET.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
// The name is the reverse of the meaning: in tmPitchAndFamily this bit is set for a variable-pitch
// font and clear for a fixed one. FIXED_PITCH, the same value in a LOGFONTW, does mean fixed.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// DrawTextW formats
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures only: the rectangle is adjusted to the text and nothing is drawn.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_HIDEPREFIX 0x00100000
#define DT_END_ELLIPSIS 0x00008000

// ---- device contexts --------------------------------------------------------

HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" gives a context of the headless screen; any other driver name fails.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
int SaveDC(HDC dc);
// A positive savedDC is a value SaveDC returned; a negative one counts back from the latest, -1
// being the last saved. States saved after the restored one are dropped.
BOOL RestoreDC(HDC dc, int savedDC);

// Returns the object that was selected before. Keep it and select it back before deleting your own
// object or the context.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
DWORD GetObjectType(HGDIOBJ object);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
DWORD SetLayout(HDC dc, DWORD layout);
DWORD GetLayout(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
// Clipping to one rectangle in logical units (what painting controls needs).
// Both answer NULLREGION, SIMPLEREGION or 0 for an unknown context.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, LPRECT rect);
#define NULLREGION 1
#define SIMPLEREGION 2

// ---- bitmaps ----------------------------------------------------------------

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// The pointer stored through bits refers to memory that belongs to the bitmap and ends with
// DeleteObject. Call GdiFlush before touching the pixels directly, so that pending drawing is
// finished.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
BOOL GdiFlush();

// ---- pens and brushes -------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);

// ---- drawing ----------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// The end point itself is not drawn, but it becomes the current position, so chained calls do not
// draw a joint twice.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);

// ---- fonts and text ---------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* logFont);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName);
BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
int GetTextFaceW(HDC dc, int count, LPWSTR face);
int EnumFontFamiliesExW(HDC dc, LPLOGFONTW logFont, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);

// Multiplies in 64 bits and rounds to the nearest; -1 reports a zero denominator or an overflow. A
// 12-point font at 600 dpi is MulDiv(12, 600, 72) = 100 pixels.
int MulDiv(int number, int numerator, int denominator);

// ---- pixel buffers and image files ------------------------------------------

namespace zq {

// Bytes of one DIB row: bitCount * width bits padded to whole DWORDs.
constexpr std::size_t DibStride(std::size_t bitCount, std::size_t width) { return (bitCount * width + 31) / 32 * 4; }

// The most pixels a side of a bitmap may have: CreateDIBSection, CreateBitmap
// and CreateCompatibleBitmap refuse a wider or taller one as out of memory.
inline constexpr int kMaxBitmapSide = 1 << 16;

// Top-down 8-bit RGBA rows without padding: the form screenshots and image
// files are exchanged in.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    // Holds width * height * 4 bytes, with pixel (x, y) at (y * width + x) * 4. Red comes first,
    // unlike in RGBQUAD, so copying to or from a DIB swaps red and blue.
    std::vector<BYTE> rgba;
};

bool EncodePng(const PixelBuffer& image, std::vector<BYTE>& png, std::string* error = nullptr);
bool DecodePng(const BYTE* data, std::size_t size, PixelBuffer& image, std::string* error = nullptr);
bool SavePng(const PixelBuffer& image, const std::filesystem::path& path, std::string* error = nullptr);
bool LoadPng(const std::filesystem::path& path, PixelBuffer& image, std::string* error = nullptr);

// The pixels of a bitmap (any depth) as RGBA, alpha 255; false for an unknown handle.
bool BitmapToPixels(HBITMAP bitmap, PixelBuffer& image);
// A 32-bit top-down DIB section holding the pixels.
HBITMAP PixelsToBitmap(const PixelBuffer& image);
bool SaveBitmapAsPng(HBITMAP bitmap, const std::filesystem::path& path, std::string* error = nullptr);

// Loads a BMP (any depth the format allows, its colour table kept) or a PNG
// file into a new DIB section; null when the file is missing or malformed.
HBITMAP LoadImageFileAsBitmap(const std::filesystem::path& path);

} // namespace zq
