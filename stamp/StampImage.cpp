/*
 * Renders one stamp, text or picture, into a bitmap that is cached in stages. RenderToBitmap
 * drives the work: it draws source_, derives a lightened colorPass_ where a picture needs one,
 * then composes final_ at the stamp's placement on the output area. stage_ records how far that
 * chain is valid, and setters call Invalidate to lower it, so the next render redoes just the
 * stages above that level. Measurement and placement are kept in layout_, picture depth and
 * palette in imageInfo_. An output size has to be set before placing or rendering succeeds.
 */
#include "stamp/StampImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "stamp/GdiObjectSelector.h"
#include "stamp/ScopedGdi.h"
#include "stamp/StampFont.h"

namespace Stamp {
namespace {

// Stages are compared by order and not combined as flags. The level given to Invalidate is the
// highest stage that stays usable, so kStageColorPass leaves just the final bitmap to be redone.
constexpr int kStageNone = 0;
constexpr int kStageSource = 1;
constexpr int kStageColorPass = 2;
constexpr int kStageFinal = 4;

constexpr LONG kFullDensity = 100;
constexpr LONG kHimetricPerInch = 2540;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Moves a component towards white, keeping percent of its distance from 255, rounded. 100 returns
// c unchanged and 0 gives 255; for c = 0 at 50 percent, (12750 + 50) / 100 is 128, so the result
// is 127.
BYTE Lighten(BYTE c, LONG percent) { return static_cast<BYTE>(255 - ((255 - c) * percent + 50) / 100); }

// An image path of the record: a Windows path maps into the system root.
std::filesystem::path HostPath(const std::u16string& path)
{
    const bool windowsForm = path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
    if (windowsForm)
        return zq::MapWindowsPath(std::u16string_view(path));
    return std::filesystem::path(zq::WideToUtf8(path));
}

// Restores the layout of a context when the render call ends.
class LayoutGuard {
public:
    explicit LayoutGuard(HDC dc) : dc_(dc), saved_(GetLayout(dc))
    {
        // GDI_ERROR means the layout could not be read; it is then neither changed nor restored.
        // Otherwise right-to-left mirroring is switched off, so x coordinates grow to the right
        // while the stamp is drawn.
        if (saved_ != GDI_ERROR)
            SetLayout(dc, saved_ & ~static_cast<DWORD>(LAYOUT_RTL));
    }
    ~LayoutGuard()
    {
        if (saved_ != GDI_ERROR)
            SetLayout(dc_, saved_);
    }

private:
    HDC dc_;
    DWORD saved_;
};

SIZE SizeOf(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }

// Draws a loaded picture stretched over the target rectangle of the context.
int StretchPicture(HDC dc, HBITMAP picture, const RECT& target)
{
    BITMAP bm{};
    GetObjectW(picture, sizeof(bm), &bm);
    ScopedDc memory(CreateCompatibleDC(dc));
    if (!memory)
        return 0;
    // Declared after the memory context, so the selector is destroyed before the context it refers
    // to.
    CGdiObjectSelector selected(memory.get(), false);
    if (!selected.Select(picture))
        return 0;
    return StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, memory.get(),
                      0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY)
               ? 1
               : 0;
}

} // namespace

// Raises each zero component to 200 and leaves the others alone, so pure red (255, 0, 0) is shown
// as (255, 200, 200) and black as a light grey.
COLORREF DisplayColor(COLORREF colour)
{
    constexpr BYTE kZeroComponentShownAs = 200;
    auto lift = [](BYTE c) { return c ? c : kZeroComponentShownAs; };
    return RGB(lift(GetRValue(colour)), lift(GetGValue(colour)), lift(GetBValue(colour)));
}

// ---- DIB helpers ------------------------------------------------------------------

int GetColorTableLength(int bitCount)
{
    // 0 means a supported depth without a colour table, while -1 marks an unsupported depth.
    // Callers rely on telling the two apart.
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 24:
    case 32: return 0;
    default: return -1;
    }
}

// Allocates a zeroed header with room for the colour table and, if bits is given, a zeroed pixel
// buffer. Returns the number of table entries, or -1 with both outputs null. The caller owns both
// blocks as BYTE arrays and frees them with FreeBitmapInfo or delete[] on BYTE*. A given bitmap
// overrides width and height, and supplies the depth when bitCount is 0.
int BuildBitmapInfo(BITMAPINFO** info, void** bits, const BITMAP* bitmap, LONG width, LONG height, int bitCount,
                    int colorsUsed)
{
    if (!info)
        return -1;
    *info = nullptr;
    if (bits)
        *bits = nullptr;
    if (bitCount == 0 && bitmap)
        bitCount = bitmap->bmPlanes * bitmap->bmBitsPixel;
    int table = GetColorTableLength(bitCount);
    // At 4 bits a request for 20 colours fails because the table holds 16. At 8 bits the same
    // request shortens the table from 256 to 20 entries. Depths without a table skip this check.
    if (table < 0 || (table != 0 && table < colorsUsed))
        return -1;
    if (table > 0 && colorsUsed > 0)
        table = colorsUsed;
    const LONG w = bitmap ? bitmap->bmWidth : width;
    const LONG h = bitmap ? bitmap->bmHeight : height;
    // A negative height is allowed, since it denotes a top-down bitmap; the pixel buffer below is
    // therefore sized from its absolute value.
    if (w <= 0 || h == 0)
        return -1;
    // BITMAPINFO itself contains one colour entry, so one is allocated even when the depth has no
    // table.
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * std::max(table, 1);
    auto* header = new (std::nothrow) BYTE[headerBytes]();
    if (!header)
        return -1;
    auto* bmi = reinterpret_cast<BITMAPINFO*>(header);
    bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi->bmiHeader.biWidth = w;
    bmi->bmiHeader.biHeight = h;
    bmi->bmiHeader.biPlanes = 1;
    bmi->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    bmi->bmiHeader.biCompression = BI_RGB;
    bmi->bmiHeader.biClrUsed = static_cast<DWORD>(std::max(colorsUsed, 0));
    if (bits) {
        const std::size_t stride = zq::DibStride(static_cast<std::size_t>(bitCount), static_cast<std::size_t>(w));
        *bits = new (std::nothrow) BYTE[stride * static_cast<std::size_t>(std::labs(h))]();
        if (!*bits) {
            delete[] header;
            return -1;
        }
    }
    *info = bmi;
    return table;
}

// Both blocks were allocated as BYTE arrays and must be deleted as such. The pointers are cleared,
// so a second call with the same variables does nothing.
void FreeBitmapInfo(BITMAPINFO** info, void** bits)
{
    if (info) {
        delete[] reinterpret_cast<BYTE*>(*info);
        *info = nullptr;
    }
    if (bits) {
        delete[] static_cast<BYTE*>(*bits);
        *bits = nullptr;
    }
}

// Reads depth and palette straight from a BMP file. On failure it returns 0 with bitCount 0 and
// colorCount -1, which is the "not known yet" state LoadImagePalette tests for; the outputs and
// the table are filled after the last check has passed.
int ReadBmpColorTable(RGBQUAD (&table)[256], WORD& bitCount, LONG& colorCount, const std::u16string& path)
{
    bitCount = 0;
    colorCount = -1;
    std::ifstream in(HostPath(path), std::ios::binary);
    BITMAPFILEHEADER file{};
    // 0x4D42 is the "BM" signature read as a little-endian word. bfOffBits is where the pixels
    // start, so everything between the file header and that offset is header plus palette; the 1
    // MiB limit bounds the buffer allocated for it.
    if (!in || !in.read(reinterpret_cast<char*>(&file), sizeof(file)) || file.bfType != 0x4D42 ||
        file.bfOffBits <= sizeof(file) || file.bfOffBits > (1u << 20))
        return 0;
    std::vector<BYTE> header(file.bfOffBits - sizeof(file));
    if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size())) ||
        header.size() < sizeof(DWORD))
        return 0;
    DWORD size = 0;
    std::memcpy(&size, header.data(), sizeof(size));
    WORD bits = 0;
    LONG count = 0;
    std::size_t entryBytes = sizeof(RGBQUAD);
    if (size == sizeof(BITMAPCOREHEADER) && header.size() >= size) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, header.data(), sizeof(core));
        bits = core.bcBitCount;
        // The old core header has no colour count field and stores three-byte entries. Both entry
        // forms begin with blue, green, red, so the copy loop below differs just in its step.
        entryBytes = sizeof(RGBTRIPLE);
    } else if (size >= sizeof(BITMAPINFOHEADER) && header.size() >= size) {
        BITMAPINFOHEADER info;
        std::memcpy(&info, header.data(), sizeof(info));
        bits = info.biBitCount;
        if (bits <= 8)
            count = static_cast<LONG>(info.biClrUsed);
    } else {
        return 0;
    }
    // A stored count of 0 means the full table for the depth: 256 entries at 8 bits, none at 24.
    if (count == 0)
        count = std::max(GetColorTableLength(bits), 0);
    // The count comes from the file. A biClrUsed too large for LONG turns negative in the cast and
    // is refused here, as is a palette that would run past the bytes read.
    if (count < 0 || count > 256 || size + count * entryBytes > header.size())
        return 0;
    for (LONG i = 0; i < count; ++i) {
        const BYTE* e = header.data() + size + i * entryBytes;
        table[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    bitCount = bits;
    colorCount = count;
    return 1;
}

// ---- construction and state -------------------------------------------------------

CStampImage::CStampImage(const SStampSet* record, std::size_t size, LONG mode, SHORT requestedBitCount)
    : CStampWrapper(nullptr, 0), mode_(mode), requestedBitCount_(requestedBitCount)
{
    // The base is constructed with a null record because record_ does not exist yet at that point;
    // here it is pointed at the member, which later item access goes through.
    Rebind(&record_, kStampSetSize);
    std::memset(&record_, 0, sizeof(record_));
    bool copied = true;
    if (!record) {
        record_.version = kStampSetVersion;
        record_.size = kStampSetSize;
    } else {
        copied = StoreStampSet(&record_, record, size) == 1;
    }
    hasRecord_ = record && copied ? 1 : 0;
    layout_ = std::make_unique<StampLayout>();
    imageInfo_ = std::make_unique<StampImageInfo>();
    std::memset(imageInfo_.get(), 0, sizeof(StampImageInfo));
    // Invalidate writes to layout_ and imageInfo_, so both must have been created before this
    // call.
    Invalidate(kStageNone);
    // A record that could not be copied leaves the object constructed but invalid, and the setters
    // and RenderToBitmap then return 0.
    valid_ = copied ? 1 : 0;
}

CStampImage::~CStampImage() { DeleteBitmaps(); }

// Clears the handles but not stage_. A caller that goes on using the object must also invalidate,
// or a render would take the missing bitmaps for finished ones.
void CStampImage::DeleteBitmaps()
{
    for (HBITMAP* b : {&final_, &colorPass_, &source_}) {
        if (*b)
            DeleteObject(*b);
        *b = nullptr;
    }
}

// Lowers stage_ and never raises it. The bitmaps stay allocated until RenderToBitmap replaces
// them, so a handle given out earlier is not destroyed here. Going back to kStageNone also forgets
// the measurement and the picture palette; kStageColorPass forgets just the placement.
void CStampImage::Invalidate(int level)
{
    stage_ = std::min<LONG>(stage_, level);
    if (level == kStageNone) {
        imageInfo_->colorCount = -1;
        layout_->measured = 0;
        layout_->placement.placed = 0;
    } else if (level == kStageColorPass) {
        layout_->placement.placed = 0;
    }
}

// Picks the cheapest level that still covers the changed item; an item in none of the lists leaves
// the cache alone. Text styles 2 and 3 are drawn along their own path and so have their own lists.
void CStampImage::InvalidateForItem(int item)
{
    auto in = [item](std::initializer_list<int> items) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    if (IsTextStyle2Or3()) {
        if (in({Text,     Style,    Scale,    Density,  Angle,    FaceName, Color,    Bold,         Italic, Underline,
                Number25, Number26, Number27, Number28, Number29, Number30, Number31, Stamp::Block, Flag40, SizeLevel}))
            Invalidate(kStageNone);
        else if (in({DensityAlias, Number32, Category, Flag37, Level38, Flag39, Flag41}))
            Invalidate(kStageColorPass);
        return;
    }
    // source_ holds a picture before lightening, so a new density can restart from it without
    // loading the file again. An angle change reaches the source for text stamps alone, because
    // text is drawn into its bitmap already turned.
    if (item == Density)
        Invalidate(IsImageStamp() ? kStageSource : kStageColorPass);
    else if (in({Text, ImagePath, Type, FaceName, Bold, Italic, Underline, CircleFrame, BoxFrame}))
        Invalidate(kStageNone);
    else if (item == Angle && IsTextStamp())
        Invalidate(kStageNone);
    // The stamp id is laid out again: stamp 0 has an empty placement.
    else if (in({Id, Style, Offset, OffsetX, OffsetY, FitMode, Scale, Color}))
        Invalidate(kStageColorPass);
}

int CStampImage::SetItem(const CStampDataValue& value, int item)
{
    try {
        if (!IsValid())
            return 0;
        // Both answers depend on the record, so they are taken before the base class writes the
        // new value into it.
        const bool wasInvisible = IsInvisible();
        const bool wasPattern = IsTextStyle2Or3();
        const SStampSet before = record_;
        if (!CStampWrapper::SetItem(value, item))
            return 0;
        // The settings are written back item by item whenever the sheet's
        // settings are put back; an item that keeps its value keeps what is
        // drawn, which is costly to draw again.
        const bool unchanged = std::memcmp(&before, &record_, sizeof(record_)) == 0;
        std::u16string expanded;
        if (unchanged) {
            // What a security string stands for may have changed meanwhile.
            if (IsTextStamp() && final_ && ExpandText(expanded, nullptr) && expanded != lastDrawnText_)
                Invalidate(kStageNone);
        } else if (wasInvisible) {
            // Tested before the item lists: a stamp that was invisible is rebuilt from the start
            // whichever item changed. The same goes for a change into or out of text styles 2 and
            // 3, since the two drawing paths fill source_ differently.
            Invalidate(kStageNone);
        } else if (IsTextStamp() && final_ && ExpandText(expanded, nullptr) && expanded != lastDrawnText_) {
            Invalidate(kStageNone);
        } else if (IsTextStyle2Or3() != wasPattern) {
            Invalidate(kStageNone);
        } else {
            InvalidateForItem(item);
        }
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CStampImage::SetOutputSize(LONG width, LONG height)
{
    if (!IsValid())
        return 0;
    // 0 x 0 withdraws the output size and frees the bitmaps, so rendering fails until a size is
    // set again. A size with just one zero, or a negative side, is refused and changes nothing.
    if (width == 0 && height == 0) {
        Invalidate(kStageNone);
        DeleteBitmaps();
        outputWidth_ = outputHeight_ = 0;
        outputSet_ = 0;
        return 1;
    }
    if (width <= 0 || height <= 0)
        return 0;
    // Setting the same size again keeps the cache. A new size starts over from the source, because
    // LoadPicture limits pictures by the output's diagonal.
    if (width != outputWidth_ || height != outputHeight_) {
        Invalidate(kStageNone);
        outputWidth_ = width;
        outputHeight_ = height;
    }
    outputSet_ = 1;
    return 1;
}

int CStampImage::SetPageSize(LONG width, LONG height)
{
    if (!IsValid())
        return 0;
    // Follows the same rules as SetOutputSize, except that clearing the page size leaves the
    // bitmaps allocated.
    if (width == 0 && height == 0) {
        Invalidate(kStageNone);
        pageWidth_ = pageHeight_ = 0;
        pageSet_ = 0;
        return 1;
    }
    if (width <= 0 || height <= 0)
        return 0;
    if (width != pageWidth_ || height != pageHeight_) {
        Invalidate(kStageNone);
        pageWidth_ = width;
        pageHeight_ = height;
    }
    pageSet_ = 1;
    return 1;
}

int CStampImage::SetRecord(const SStampSet* record)
{
    if (!IsValid())
        return 0;
    std::memset(&record_, 0, sizeof(record_));
    StoreStampSet(&record_, record, record ? kStampSetSize : 0);
    hasRecord_ = 1;
    Invalidate(kStageNone);
    return 1;
}

int CStampImage::SetPreviewText(const WCHAR* text)
{
    try {
        if (!IsValid())
            return 0;
        previewText_ = text ? std::u16string(text) : std::u16string();
        std::u16string expanded;
        // The cache is dropped just when the text now expands differently from what was last
        // drawn, so repeating the same preview text costs no redraw.
        if (IsTextStamp() && final_ && ExpandText(expanded, nullptr) && expanded != lastDrawnText_)
            Invalidate(kStageNone);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// ---- colours and bit depths ---------------------------------------------------------

COLORREF CStampImage::GetDrawColor() const
{
    // The top byte of the stored value is masked off, leaving the three colour components.
    // Category 2 ignores density: it prints black and otherwise uses DisplayColor. Other
    // categories lighten by density, so black at 50 becomes (127, 127, 127).
    const COLORREF colour = static_cast<COLORREF>(GetInt(Color)) & 0x00FFFFFF;
    if (GetInt(Category) == 2) {
        if (mode_ == kPrintMode)
            return kBlack;
        return DisplayColor(colour);
    }
    const LONG p = GetInt(Density);
    return RGB(Lighten(GetRValue(colour), p), Lighten(GetGValue(colour), p), Lighten(GetBValue(colour), p));
}

// For text, 0 means "whatever the target device uses" and makes CreateStageBitmap build a
// compatible bitmap. Pictures get a real depth, 24 when unknown. A requested depth below the
// picture's own is replaced by 24: asking for 4 with an 8-bit picture gives 24, asking for 32 with
// a 24-bit one gives 32.
int CStampImage::GetWorkingBitCount() const
{
    if (IsTextStamp()) {
        if (requestedBitCount_)
            return requestedBitCount_;
        return (mode_ == kPrintMode || IsTextStyle2Or3()) ? 1 : 0;
    }
    const int imageBits = imageInfo_->bitCount ? imageInfo_->bitCount : 24;
    if (!requestedBitCount_)
        return imageBits;
    return requestedBitCount_ >= imageBits ? requestedBitCount_ : 24;
}

// Creates the bitmap for a stage; on success the caller owns it. bits is filled just for a DIB
// section and stays null for a compatible bitmap. Without a dc a DIB section is the sole choice,
// so a working depth of 0 then fails.
int CStampImage::CreateStageBitmap(HDC dc, LONG width, LONG height, void** bits, HBITMAP& out)
{
    out = nullptr;
    if (bits)
        *bits = nullptr;
    const int bitCount = GetWorkingBitCount();
    if (bitCount == 0 && dc) {
        out = CreateCompatibleBitmap(dc, width, height);
        return out ? 1 : 0;
    }
    const LONG colorCount = imageInfo_->colorCount;
    BITMAPINFO* info = nullptr;
    const int table = BuildBitmapInfo(&info, nullptr, nullptr, width, height, bitCount,
                                      colorCount >= 0 ? colorCount : 0);
    if (table < 0)
        return 0;
    // The header is needed just for creating the section; the owner frees it on every return
    // below, with the delete[] that matches its BYTE allocation.
    std::unique_ptr<BYTE[]> owner(reinterpret_cast<BYTE*>(info));
    // The density pass lightens through the colour table only when the
    // bitmap has one: a paletted picture drawn at another depth has none.
    if (colorCount >= 0)
        imageInfo_->colorCount = table;
    if (table > 0 && IsTextStamp()) {
        // Text is drawn black on white here, so its pixels use entry 0 and the background entry 1.
        // ApplyFinalPalette relies on that order when it puts the real colour into entry 0.
        info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    } else if (table > 0) {
        for (int i = 0; i < table && i < 256; ++i)
            info->bmiColors[i] = imageInfo_->colors[i];
    }
    out = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, bits, nullptr, 0);
    return out ? 1 : 0;
}

int CStampImage::PrepareDC(HDC dc, const SIZE* fill)
{
    // With a colour table the text keeps the context's default colour, and ApplyFinalPalette
    // supplies the real one later. Without a table the draw colour has to go into the pixels
    // directly.
    const bool hasTable = GetColorTableLength(GetWorkingBitCount()) > 0;
    if (!hasTable && !IsImageStamp() && SetTextColor(dc, GetDrawColor()) == CLR_INVALID)
        return 0;
    if (!SetBkMode(dc, TRANSPARENT))
        return 0;
    // When shrinking, BLACKONWHITE combines pixels in favour of black, which keeps thin strokes of
    // text. COLORONCOLOR drops surplus lines instead and does not mix picture colours.
    if (!SetStretchBltMode(dc, IsImageStamp() ? COLORONCOLOR : BLACKONWHITE))
        return 0;
    if (fill) {
        HBRUSH white = CreateSolidBrush(kWhite);
        if (!white)
            return 0;
        const RECT r{0, 0, fill->cx, fill->cy};
        const int ok = FillRect(dc, &r, white);
        DeleteObject(white);
        return ok ? 1 : 0;
    }
    return 1;
}

// ---- measurement and the source stage -------------------------------------------------

void CStampImage::StoreMeasurement(const Sizes& s)
{
    // Both quads start at the origin, so corner 2 of frameQuad is the frame's size. MeasureAndDraw
    // reads it back that way.
    layout_->contentQuad = QuadOfRect({0, 0, s.content.cx, s.content.cy});
    layout_->frameQuad = QuadOfRect({0, 0, s.frame.cx, s.frame.cy});
    layout_->contentRect = {0, 0, s.content.cx, s.content.cy};
    layout_->measured = 1;
}

// Measures the stamp and, with draw set, also renders source. A stored measurement answers a
// request that does not draw. Empty text or a picture without a size counts as success with zero
// sizes and no source bitmap; 0 is returned for real failures.
int CStampImage::MeasureAndDraw(Sizes& sizes, HBITMAP& source, HDC dc, bool draw)
{
    if (layout_->measured && !draw) {
        sizes.content = SizeOf(layout_->contentRect);
        sizes.frame = {layout_->frameQuad.pt[2].x, layout_->frameQuad.pt[2].y};
        return 1;
    }
    ScopedDc info;
    if (!dc) {
        if (draw)
            return 0;
        // An information context is enough for measuring but cannot be drawn on, which is why
        // drawing requires the caller's dc.
        info.reset(CreateICW(u"DISPLAY", nullptr, nullptr, nullptr));
        dc = info.get();
        if (!dc)
            return 0;
    }
    sizes = {};
    bool produced = false;
    if (IsTextStamp()) {
        std::u16string text;
        if (!ExpandText(text, nullptr))
            return 0;
        if (!text.empty()) {
            if (!DrawTextSource(sizes, source, dc, draw, text))
                return 0;
            produced = true;
        }
        lastDrawnText_ = text;
    } else if (IsImageStamp()) {
        if (!DrawImageSource(sizes, source, dc, draw))
            return 0;
        produced = sizes.content.cx > 0 && sizes.content.cy > 0;
    }
    if (!produced) {
        sizes = {};
        if (source)
            DeleteObject(source);
        source = nullptr;
    }
    StoreMeasurement(sizes);
    return 1;
}

int CStampImage::DrawTextSource(Sizes& sizes, HBITMAP& source, HDC dc, bool draw, const std::u16string& text)
{
    CStampFont font(record_);
    if (!font.Measure(sizes.content, sizes.frame, text, dc))
        return 0;
    if (!draw)
        return 1;
    // Text without a circle frame is drawn turned, so the bitmap takes the bounds of the turned
    // content: 100 x 40 at 900 tenths needs 40 x 100. ComposeFinal computes the same extent when
    // it reads this bitmap and must be kept in step.
    const SIZE bitmapSize = GetInt(CircleFrame)
                                ? sizes.content
                                : SizeOf(RotatedRectBounds({0, 0, sizes.content.cx, sizes.content.cy}, GetTextAngle()));
    ScopedDc memory(CreateCompatibleDC(dc));
    HBITMAP bitmap = nullptr;
    if (!memory || !CreateStageBitmap(dc, bitmapSize.cx, bitmapSize.cy, nullptr, bitmap))
        return 0;
    ScopedBitmap owned(bitmap);
    {
        CGdiObjectSelector selected(memory.get(), false);
        if (!selected.Select(bitmap) || !PrepareDC(memory.get(), &bitmapSize) || !font.Draw(text, memory.get()))
            return 0;
    }
    // The old source is given up once the new one is complete; on the earlier failure returns the
    // scoped owner deletes the new bitmap and source stays as it was.
    if (source)
        DeleteObject(source);
    source = owned.release();
    return 1;
}

std::filesystem::path CStampImage::PictureFile(const std::u16string& path) { return HostPath(path); }

bool CStampImage::IsReadablePicture(const std::u16string& path)
{
    if (path.empty())
        return false;
    ScopedBitmap picture(zq::LoadImageFileAsBitmap(HostPath(path)));
    return picture.get() != nullptr;
}

// Returns the picture, which the caller must delete, with its size in screen pixels and in
// hundredths of a millimetre. The file's pixels are taken as 96 per inch: 960 pixels are 25400
// units, which is 1440 pixels on a 144 dpi screen.
HBITMAP CStampImage::LoadPicture(const std::u16string& path, SIZE& pixels, SIZE& himetric)
{
    HBITMAP picture = zq::LoadImageFileAsBitmap(HostPath(path));
    if (!picture)
        return nullptr;
    LoadImagePalette(path);
    BITMAP bm{};
    GetObjectW(picture, sizeof(bm), &bm);
    const int dpi = 96;
    himetric = {MulDiv(bm.bmWidth, kHimetricPerInch, dpi), MulDiv(bm.bmHeight, kHimetricPerInch, dpi)};
    ScopedDc screen(CreateICW(u"DISPLAY", nullptr, nullptr, nullptr));
    const int dpiX = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : dpi;
    const int dpiY = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : dpi;
    pixels = {MulDiv(dpiX, himetric.cx, kHimetricPerInch), MulDiv(dpiY, himetric.cy, kHimetricPerInch)};
    if (outputSet_) {
        // Pictures larger than the output's diagonal are taken at that width.
        const LONG diagonal = RoundHalfUp(DiagonalLength(outputWidth_, outputHeight_));
        // The height follows in proportion. With a 300 x 400 output the diagonal is 500, so a 1000
        // x 500 picture is taken as 500 x 250.
        if (diagonal < pixels.cx && himetric.cx > 0) {
            pixels.cx = diagonal;
            pixels.cy = MulDiv(diagonal, himetric.cy, himetric.cx);
        }
    }
    return picture;
}

int CStampImage::LoadImagePalette(const std::u16string& path)
{
    // colorCount -1 means not determined yet, so the file is examined once until
    // Invalidate(kStageNone) resets it. The palette is read just for monochrome print images;
    // other pictures, and files whose table cannot be read, are treated as 24-bit without a table.
    if (imageInfo_->colorCount >= 0 || !IsImageStamp())
        return 1;
    if (lastMonochrome_ && IsPrintImage() &&
        ReadBmpColorTable(imageInfo_->colors, imageInfo_->bitCount, imageInfo_->colorCount, path))
        return 1;
    imageInfo_->bitCount = 24;
    imageInfo_->colorCount = 0;
    return 1;
}

bool CStampImage::ProbeImage(SIZE& size, const std::u16string& path)
{
    SIZE himetric{};
    HBITMAP picture = LoadPicture(path, size, himetric);
    if (!picture) {
        size = {0, 0};
        return false;
    }
    DeleteObject(picture);
    return true;
}

// Draws the picture straight onto dc, at its own size if dest is null, and lightens the result in
// place. Print images take this route and so have neither a source bitmap nor a colour pass.
int CStampImage::DrawImage(HDC dc, const std::u16string& path, const RECT* dest, void* bits)
{
    SIZE pixels{}, himetric{};
    ScopedBitmap picture(LoadPicture(path, pixels, himetric));
    if (!picture || !dc)
        return 0;
    if (!StretchPicture(dc, picture.get(), dest ? *dest : RECT{0, 0, pixels.cx, pixels.cy}))
        return 0;
    const LONG density = GetInt(Density);
    if (bits && density != kFullDensity)
        return LightenImage(bits, dc, density);
    return 1;
}

int CStampImage::DrawImageSource(Sizes& sizes, HBITMAP& source, HDC dc, bool draw)
{
    SIZE size{}, himetric{};
    ScopedBitmap picture(LoadPicture(GetItem(ImagePath).GetText(), size, himetric));
    // A picture that cannot be loaded is reported as size 0 with success, which MeasureAndDraw
    // turns into an empty stamp.
    if (!picture)
        size = {0, 0};
    sizes.content = sizes.frame = size;
    if (!draw || size.cx <= 0 || size.cy <= 0)
        return 1;
    ScopedDc memory(CreateCompatibleDC(dc));
    HBITMAP bitmap = nullptr;
    if (!memory || !CreateStageBitmap(dc, size.cx, size.cy, nullptr, bitmap))
        return 0;
    ScopedBitmap owned(bitmap);
    {
        CGdiObjectSelector selected(memory.get(), false);
        if (!selected.Select(bitmap) || !PrepareDC(memory.get(), &size))
            return 0;
        if (!StretchPicture(memory.get(), picture.get(), RECT{0, 0, size.cx, size.cy}))
            return 0;
    }
    if (source)
        DeleteObject(source);
    source = owned.release();
    return 1;
}

// ---- density -------------------------------------------------------------------------

int CStampImage::LightenImage(void* bits, HDC dc, LONG percent)
{
    if (imageInfo_->colorCount > 0) {
        RGBQUAD table[256];
        for (LONG i = 0; i < imageInfo_->colorCount; ++i) {
            const RGBQUAD& c = imageInfo_->colors[i];
            table[i] = RGBQUAD{Lighten(c.rgbBlue, percent), Lighten(c.rgbGreen, percent), Lighten(c.rgbRed, percent),
                               0};
        }
        const UINT n = static_cast<UINT>(imageInfo_->colorCount);
        return SetDIBColorTable(dc, 0, n, table) == n ? 1 : 0;
    }
    DIBSECTION ds{};
    HGDIOBJ current = GetCurrentObject(dc, OBJ_BITMAP);
    if (!current || GetObjectW(current, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) || !ds.dsBm.bmBits)
        return 0;
    BYTE* base = static_cast<BYTE*>(bits ? bits : ds.dsBm.bmBits);
    const LONG bpp = ds.dsBm.bmBitsPixel;
    const std::size_t stride = zq::DibStride(static_cast<std::size_t>(bpp) * ds.dsBm.bmPlanes,
                                             static_cast<std::size_t>(ds.dsBm.bmWidth));
    for (LONG y = 0; y < ds.dsBm.bmHeight; ++y) {
        BYTE* row = base + stride * y;
        for (LONG x = 0; x < ds.dsBm.bmWidth; ++x) {
            // 16-bit pixels hold five bits per component, widened to eight for the calculation and
            // cut back afterwards. Full red 0x7C00 at 50 percent keeps red at 31 and raises green
            // and blue from 0 to 127, stored as 15, giving 0x7DEF.
            if (bpp == 16) {
                WORD v;
                std::memcpy(&v, row + 2 * x, 2);
                const BYTE r = Lighten(static_cast<BYTE>((v >> 7) & 0xF8), percent);
                const BYTE g = Lighten(static_cast<BYTE>((v >> 2) & 0xF8), percent);
                const BYTE b = Lighten(static_cast<BYTE>((v << 3) & 0xFF), percent);
                v = static_cast<WORD>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                std::memcpy(row + 2 * x, &v, 2);
            } else if (bpp == 24 || bpp == 32) {
                BYTE* p = row + (bpp / 8) * x;
                // The first three bytes are the colour components; the fourth byte of a 32-bit
                // pixel is left as it is.
                for (int i = 0; i < 3; ++i)
                    p[i] = Lighten(p[i], percent);
            }
        }
    }
    return 1;
}

int CStampImage::ApplyDensityPass()
{
    const LONG density = GetInt(Density);
    // Without a source, or at density 0 or 100, no copy is made and ComposeFinal falls back to
    // source_.
    if (!source_ || density == 0 || density == kFullDensity)
        return 1;
    BITMAP bm{};
    if (!GetObjectW(source_, sizeof(bm), &bm))
        return 0;
    ScopedDc from(CreateCompatibleDC(nullptr));
    ScopedDc to(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    HBITMAP copy = nullptr;
    // Passing no dc forces a DIB section, whose pixels LightenImage can reach. The copy leaves
    // source_ unlightened for the next density change.
    if (!from || !to || !CreateStageBitmap(nullptr, bm.bmWidth, bm.bmHeight, &bits, copy))
        return 0;
    ScopedBitmap owned(copy);
    {
        CGdiObjectSelector src(from.get(), false);
        CGdiObjectSelector dst(to.get(), false);
        if (!src.Select(source_) || !dst.Select(copy))
            return 0;
        if (!BitBlt(to.get(), 0, 0, bm.bmWidth, bm.bmHeight, from.get(), 0, 0, SRCCOPY))
            return 0;
        if (!LightenImage(bits, to.get(), density))
            return 0;
    }
    colorPass_ = owned.release();
    return 1;
}

// ---- placement and the final stage ---------------------------------------------------------

int CStampImage::GetPlacement(StampQuad& frame, RECT& box, HDC dc)
{
    try {
        if (!IsValid() || !outputSet_ || IsTextStyle2Or3())
            return 0;
        Sizes sizes;
        HBITMAP unused = nullptr;
        if (!MeasureAndDraw(sizes, unused, dc, false))
            return 0;
        const CStampCalc calc(record_, outputWidth_, outputHeight_);
        if (!calc.ComputePlacement(layout_->placement, sizes.content, sizes.frame))
            return 0;
        frame = layout_->placement.frameQuad;
        box = layout_->placement.box;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Works from the stored placement and neither measures nor places by itself, so GetPlacement or a
// render has to come first.
int CStampImage::GetAnchorOffset(LONGLONG& offset, LONG position)
{
    if (!outputSet_)
        return 0;
    const CStampCalc calc(record_, outputWidth_, outputHeight_);
    return calc.ComputeAnchorOffset(layout_->placement, position, offset) ? 1 : 0;
}

int CStampImage::ComposeFinal(HDC dc, BOOL monochrome)
{
    // A print image is drawn straight from its picture; one whose picture
    // cannot be loaded measures empty and draws nothing, as a stamp without
    // a source does, instead of failing to be placed.
    bool printImage = IsPrintImage();
    if (printImage) {
        Sizes sizes;
        HBITMAP unused = nullptr;
        if (!MeasureAndDraw(sizes, unused, dc, false))
            return 0;
        printImage = sizes.content.cx > 0 && sizes.content.cy > 0;
    }
    bool something = source_ || printImage;
    StampQuad frame;
    RECT placed{0, 0, 0, 0};
    if (something && !GetPlacement(frame, placed, dc))
        return 0;
    RECT target{0, 0, outputWidth_, outputHeight_};
    if (something && monochrome) {
        // A monochrome result covers just the part of the stamp inside the output. For a 1000 x
        // 800 output and a box of (900, 700, 1100, 900) the target is (900, 700, 1000, 800), a 100
        // x 100 bitmap; an empty overlap shows nothing.
        target = {std::max(target.left, placed.left), std::max(target.top, placed.top),
                  std::min(target.right, placed.right), std::min(target.bottom, placed.bottom)};
        if (target.right <= target.left || target.bottom <= target.top)
            something = false;
    }
    const bool draw = something && !IsInvisible();
    // This is success with final_ still null, so callers of RenderToBitmap must expect a null
    // bitmap. In colour an empty stamp still yields a white bitmap of the full output size.
    if (monochrome && !draw)
        return 1; // nothing to show: no final bitmap
    ScopedDc finalDc(CreateCompatibleDC(dc));
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    const SIZE size = SizeOf(target);
    if (!finalDc || !CreateStageBitmap(dc, size.cx, size.cy, &bits, bitmap))
        return 0;
    ScopedBitmap owned(bitmap);
    CGdiObjectSelector selected(finalDc.get(), false);
    if (!selected.Select(bitmap) || !PrepareDC(finalDc.get(), &size))
        return 0;
    // Moves the origin so that output coordinates can be used unchanged on the smaller bitmap. It
    // has to follow PrepareDC, whose white fill starts at (0, 0).
    if (monochrome)
        SetWindowOrgEx(finalDc.get(), target.left, target.top, nullptr);
    if (draw) {
        if (printImage && bits) {
            if (!DrawImage(finalDc.get(), GetItem(ImagePath).GetText(), &placed, bits))
                return 0;
        } else if (source_) {
            ScopedDc sourceDc(CreateCompatibleDC(dc));
            CGdiObjectSelector sourceSelected(sourceDc.get(), false);
            if (!sourceDc || !sourceSelected.Select(colorPass_ ? colorPass_ : source_))
                return 0;
            SIZE extent = SizeOf(layout_->contentRect);
            // The source bitmap of turned text is larger than the unturned content rectangle, so
            // the extent is recomputed exactly as DrawTextSource sized it.
            if (IsTextStamp() && !GetInt(CircleFrame) && GetTextAngle() != 0)
                extent = SizeOf(RotatedRectBounds(layout_->contentRect, GetTextAngle()));
            if (!StretchBlt(finalDc.get(), placed.left, placed.top, placed.right - placed.left,
                            placed.bottom - placed.top, sourceDc.get(), 0, 0, extent.cx, extent.cy, SRCCOPY))
                return 0;
        }
    }
    // Colour table calls act on the bitmap selected into the context, so this must come before
    // Restore.
    if (!ApplyFinalPalette(finalDc.get()))
        return 0;
    // The bitmap is deselected before it is handed on, because GDI lets a bitmap be selected into
    // just one context at a time.
    selected.Restore();
    final_ = owned.release();
    return 1;
}

int CStampImage::ApplyFinalPalette(HDC dc)
{
    if (!IsTextStamp() || GetColorTableLength(GetWorkingBitCount()) <= 0)
        return 1;
    RGBQUAD entries[2];
    if (GetDIBColorTable(dc, 0, 2, entries) != 2)
        return 0;
    const COLORREF c = GetDrawColor();
    // Text pixels use entry 0, so replacing that entry recolours the text without touching pixels.
    // The swap exchanges text and background colours, for category 2 with Flag40 set to 1 in
    // display mode.
    entries[0] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    if (GetInt(Category) == 2 && GetInt(Flag40) == 1 && mode_ == kDisplayMode)
        std::swap(entries[0], entries[1]);
    return SetDIBColorTable(dc, 0, 2, entries) == 2 ? 1 : 0;
}

// Brings the stages up to date and returns final_, which this object keeps owning: the caller must
// not delete it, and it stays valid until a later render replaces it, the output size is cleared
// or the object is destroyed. On failure out is null.
int CStampImage::RenderToBitmap(HBITMAP& out, HDC dc, BOOL monochrome)
{
    out = nullptr;
    try {
        if (!IsValid() || !outputSet_ || !dc)
            return 0;
        LayoutGuard layout(dc);
        const LONG mono = monochrome ? 1 : 0;
        // LoadImagePalette reads lastMonochrome_, so a switch discards everything, including the
        // palette, and the new value is stored before any drawing.
        if (mono != lastMonochrome_) {
            Invalidate(kStageNone);
            lastMonochrome_ = mono;
        }
        if (stage_ < kStageSource) {
            if (source_)
                DeleteObject(source_);
            source_ = nullptr;
            if (IsTextStyle2Or3()) {
                if (!DrawPatternSource(dc))
                    return 0;
            } else if (!IsPrintImage()) {
                Sizes sizes;
                if (!MeasureAndDraw(sizes, source_, dc, true))
                    return 0;
            }
            // Each stage is marked after it has succeeded. A failure therefore leaves stage_ at
            // the last good level, and the next call resumes from there.
            stage_ = kStageSource;
        }
        if (stage_ < kStageColorPass) {
            if (colorPass_)
                DeleteObject(colorPass_);
            colorPass_ = nullptr;
            if (IsImageStamp() && !IsPrintImage() && !ApplyDensityPass())
                return 0;
            stage_ = kStageColorPass;
        }
        if (stage_ < kStageFinal) {
            if (final_)
                DeleteObject(final_);
            final_ = nullptr;
            if (!(IsTextStyle2Or3() ? ComposePatternFinal(dc) : ComposeFinal(dc, monochrome)))
                return 0;
            stage_ = kStageFinal;
        }
        out = final_;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CStampImage::RenderOnDisplay()
{
    ScopedDc screen(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr));
    if (!screen)
        return 0;
    HBITMAP unused = nullptr;
    // Passing the last used monochrome setting avoids the reset that a changed one would cause.
    // The bitmap stays cached in final_, so the local handle can be dropped.
    return RenderToBitmap(unused, screen.get(), lastMonochrome_);
}

} // namespace Stamp
