// Icons, image lists and the loading of bitmaps and icons from resource
// modules. An icon is a picture with alpha; an image list a row of pictures
// of one size.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ImageListBlend.h"
#include "platform/ui/SystemIcons.h"
#include "platform/ui/WinCursor.h"

#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Drawing has no partial transparency: a pixel with alpha 128 or more is set whole, and one with
// 127 or less is skipped. GetIconInfo splits colour from mask at the same value.
constexpr BYTE kOpaqueFrom = 128;
constexpr BYTE kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Bounds both sides of a packed DIB and of an image-list cell. The largest cell is therefore 4096
// * 4096 * 4 = 67108864 bytes, which still fits an int.
constexpr int kMaxSide = 4096;

// An HICON is the address of one of these, cast; the handle counts as valid while that address is
// in Registry::icons.
struct IconObject {
    zq::PixelBuffer pixels;
};

// An HIMAGELIST is the address of one of these. Each picture in images is exactly cx by cy pixels,
// which the functions that add pictures ensure by cutting or scaling. Of the flags, ILC_MASK is
// the one read later.
struct ImageListObject {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<zq::PixelBuffer> images;
};

// The lock guards the two sets and the map, not the objects they point to. It is a plain mutex, so
// a function that holds it must not call another that takes it, such as LookupIcon or NewIcon.
struct Registry {
    std::mutex lock;
    std::set<IconObject*> icons;
    std::set<ImageListObject*> lists;
    // The system icons, made at their first load and never destroyed.
    std::map<WORD, HICON> shared;
};

Registry& Reg()
{
    // Built at the first call and never deleted, so handles can still be looked up while other
    // static objects are being destroyed at exit.
    static Registry* r = new Registry;
    return *r;
}

// The handle is compared as an address and not dereferenced, so a null, stale or foreign value
// gives null here. The lock ends with the call, so the caller has to keep the icon alive while it
// uses the pointer.
IconObject* LookupIcon(HICON icon)
{
    std::lock_guard guard(Reg().lock);
    auto* p = reinterpret_cast<IconObject*>(icon);
    return Reg().icons.count(p) ? p : nullptr;
}

ImageListObject* LookupList(HIMAGELIST list)
{
    std::lock_guard guard(Reg().lock);
    auto* p = reinterpret_cast<ImageListObject*>(list);
    return Reg().lists.count(p) ? p : nullptr;
}

// Takes over the pixels and registers the new object before its handle gets out. It locks the
// registry itself, so the caller must not hold the lock.
HICON NewIcon(zq::PixelBuffer pixels)
{
    auto* icon = new IconObject{std::move(pixels)};
    std::lock_guard guard(Reg().lock);
    Reg().icons.insert(icon);
    return reinterpret_cast<HICON>(icon);
}

bool IsPng(const BYTE* data, std::size_t size)
{
    // The size is tested first, so memcmp does not read past data shorter than the signature.
    return size >= sizeof(kPngSignature) && std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
}

// Nearest-neighbour scaling to the wanted size (0 keeps the size).
zq::PixelBuffer Scaled(const zq::PixelBuffer& in, int cx, int cy)
{
    // Each side is judged alone: cx 0 with cy 16 keeps the width and scales the height.
    if ((cx == 0 || cx == in.width) && (cy == 0 || cy == in.height))
        return in;
    zq::PixelBuffer out;
    out.width = cx ? cx : in.width;
    out.height = cy ? cy : in.height;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Integer division picks the source pixel. From 32 to 16 pixels wide, x = 5 reads
            // column 5 * 32 / 16 = 10; from 16 to 32 it reads 5 * 16 / 32 = 2. As x stays below
            // out.width, sx stays below in.width.
            int sx = x * in.width / out.width;
            int sy = y * in.height / out.height;
            std::memcpy(&out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4],
                        &in.rgba[(static_cast<std::size_t>(sy) * in.width + sx) * 4], 4);
        }
    return out;
}

// A packed DIB: the header, its colour table, then the pixel rows.
HBITMAP BitmapFromPackedDib(const BYTE* data, std::size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    // The header is copied out because the resource bytes need not be aligned for the structure.
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof(h));
    // A negative height marks a top-down DIB, so both signs are accepted within the limit.
    // Compressed rows are refused, since the size computed below holds for plain rows.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
        h.biHeight > kMaxSide || h.biHeight < -kMaxSide || h.biCompression != BI_RGB)
        return nullptr;
    // A zero biClrUsed means the full table for 8 bits or fewer: 8 bits give 256 entries, or 1024
    // bytes, while 24 bits give none.
    std::size_t colors = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
    std::size_t offset = h.biSize + colors * sizeof(RGBQUAD);
    std::size_t stride = zq::DibStride(h.biBitCount, static_cast<std::size_t>(h.biWidth));
    std::size_t needed = stride * static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // The first test must come before the subtraction, because the values are unsigned and size -
    // offset would wrap if the offset were larger.
    if (offset > size || size - offset < needed)
        return nullptr;
    // CreateDIBSection expects the colour table right behind the header, so both are copied as one
    // block.
    std::vector<BYTE> info(data, data + offset);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    if (!bitmap)
        return nullptr;
    // The section was created from the same header, so the rows can be copied as they are stored,
    // without flipping or converting them.
    std::memcpy(bits, data + offset, needed);
    return bitmap;
}

// Leaves size untouched when the resource is not found, so callers test the pointer before they
// use the size.
const BYTE* ResourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, std::size_t& size)
{
    HRSRC res = FindResourceW(instance, name, type);
    if (!res)
        return nullptr;
    size = SizeofResource(instance, res);
    return static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
}

HICON IconFromResource(HINSTANCE instance, LPCWSTR name, int cx, int cy, LPCWSTR type = RT_GROUP_ICON)
{
    std::size_t size = 0;
    const BYTE* data = ResourceBytes(instance, name, type, size);
    if (!data)
        return nullptr;
    zq::PixelBuffer pixels;
    // The data under the group icon or cursor type has to be a PNG here; other content fails with
    // ERROR_INVALID_DATA.
    if (!IsPng(data, size) || !zq::DecodePng(data, size, pixels))
        return zq::platform::FailWith<HICON>(ERROR_INVALID_DATA, nullptr);
    return NewIcon(Scaled(pixels, cx, cy));
}

HICON SystemIcon(WORD id)
{
    {
        // This lock covers the search alone. It has to be released before NewIcon below, which
        // takes the same lock.
        std::lock_guard guard(Reg().lock);
        const auto found = Reg().shared.find(id);
        if (found != Reg().shared.end())
            return found->second;
    }
    zq::PixelBuffer pixels;
    if (!zq::ui::detail::DrawSystemIcon(id, pixels))
        return zq::platform::FailWith<HICON>(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    // Registers the icon before the second lock is taken; two threads can both get this far for
    // one id, and emplace then settles which icon is kept.
    HICON icon = NewIcon(std::move(pixels));
    std::lock_guard guard(Reg().lock);
    // A second thread that made the same icon meanwhile keeps the first one.
    const auto [entry, added] = Reg().shared.emplace(id, icon);
    if (!added) {
        // NewIcon has already registered the spare, so it must leave the set before it is deleted;
        // otherwise LookupIcon would accept its freed address.
        auto* spare = reinterpret_cast<IconObject*>(icon);
        Reg().icons.erase(spare);
        delete spare;
    }
    return entry->second;
}

bool IsSharedIcon(HICON icon)
{
    std::lock_guard guard(Reg().lock);
    // The map is keyed by resource id, so finding a handle means walking the values.
    for (const auto& [id, shared] : Reg().shared)
        if (shared == icon)
            return true;
    return false;
}

std::filesystem::path FilePath(LPCWSTR name)
{
    std::u16string text(name);
    // A name with a colon in second place and something after it, such as C:\a.bmp, goes through
    // the Windows path mapping. Other names are converted to UTF-8 as they stand.
    bool windowsForm = text.size() > 2 && text[1] == u':';
    return windowsForm ? zq::MapWindowsPath(std::u16string_view(text)) : std::filesystem::path(zq::WideToUtf8(text));
}

void BlendPixel(HDC dc, int x, int y, const BYTE* rgba)
{
    if (rgba[3] >= kOpaqueFrom)
        SetPixel(dc, x, y, RGB(rgba[0], rgba[1], rgba[2]));
}

void DrawPixels(HDC dc, int x, int y, const zq::PixelBuffer& pixels)
{
    for (int py = 0; py < pixels.height; ++py)
        for (int px = 0; px < pixels.width; ++px)
            BlendPixel(dc, x + px, y + py, &pixels.rgba[(static_cast<std::size_t>(py) * pixels.width + px) * 4]);
}

} // namespace

using zq::platform::FailWith;

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    std::size_t size = 0;
    const BYTE* data = ResourceBytes(instance, name, RT_BITMAP, size);
    if (!data)
        return nullptr;
    // A bitmap resource may hold a PNG or a packed DIB, and the signature decides which decoder
    // runs.
    if (IsPng(data, size)) {
        zq::PixelBuffer pixels;
        return zq::DecodePng(data, size, pixels) ? zq::PixelsToBitmap(pixels) : nullptr;
    }
    HBITMAP bitmap = BitmapFromPackedDib(data, size);
    return bitmap ? bitmap : FailWith<HBITMAP>(ERROR_INVALID_DATA, nullptr);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    // Without a module, an integer name is a system icon's id. Null has to be ruled out
    // separately, because IS_INTRESOURCE also holds for it.
    if (!instance && name && IS_INTRESOURCE(name))
        return SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
    return IconFromResource(instance, name, 0, 0);
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (!name)
        return FailWith<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
    if (flags & LR_LOADFROMFILE) {
        // The file is decoded to a bitmap first, whatever type was asked for. The instance plays
        // no part on this path.
        HBITMAP bitmap = zq::LoadImageFileAsBitmap(FilePath(name));
        // A bitmap is returned in its own size; cx and cy take effect on the icon path below.
        if (!bitmap || type == IMAGE_BITMAP)
            return bitmap ? bitmap : FailWith<HANDLE>(ERROR_FILE_NOT_FOUND, nullptr);
        zq::PixelBuffer pixels;
        bool ok = zq::BitmapToPixels(bitmap, pixels);
        // The pixels have been copied by now, so the intermediate bitmap is released whether or
        // not the conversion worked.
        DeleteObject(bitmap);
        return ok ? NewIcon(Scaled(pixels, cx, cy)) : nullptr;
    }
    if (type == IMAGE_BITMAP)
        return LoadBitmapW(instance, name);
    if (type == IMAGE_ICON)
        return IconFromResource(instance, name, cx, cy);
    // A cursor is drawn like an icon; only its resource type differs.
    if (type == IMAGE_CURSOR)
        return IconFromResource(instance, name, cx, cy, RT_GROUP_CURSOR);
    return FailWith<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
}

BOOL DestroyIcon(HICON icon)
{
    IconObject* p = LookupIcon(icon);
    if (!p)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // A shared icon outlives every caller that destroys it.
    if (IsSharedIcon(icon))
        return TRUE;
    {
        // The handle is taken out of the set before the object is freed, so later lookups reject
        // it.
        std::lock_guard guard(Reg().lock);
        Reg().icons.erase(p);
    }
    delete p;
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT)
{
    IconObject* p = LookupIcon(icon);
    if (!p || !dc)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // A zero cx or cy keeps the icon's own size on that side, and the fill below uses the
    // resulting size.
    zq::PixelBuffer pixels = Scaled(p->pixels, cx, cy);
    // The brush paints the whole rectangle first, so it shows through wherever the icon's pixels
    // are skipped.
    if (background) {
        RECT r{x, y, x + pixels.width, y + pixels.height};
        FillRect(dc, &r, background);
    }
    DrawPixels(dc, x, y, pixels);
    return TRUE;
}

BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    IconObject* p = LookupIcon(icon);
    if (!p || !info)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // Splits the picture into two opaque bitmaps. A pixel with alpha 100 becomes black in the
    // colour bitmap and white in the mask; one with alpha 200 keeps its colour and is black in the
    // mask. ImageList_Add reads a mask the same way, with white as transparent. On success the
    // caller owns both bitmaps.
    zq::PixelBuffer colour = p->pixels;
    zq::PixelBuffer mask = p->pixels;
    for (std::size_t i = 0; i + 3 < colour.rgba.size(); i += 4) {
        const bool transparent = colour.rgba[i + 3] < kOpaqueFrom;
        const BYTE maskValue = transparent ? 255 : 0;
        for (std::size_t c = 0; c < 3; ++c) {
            if (transparent)
                colour.rgba[i + c] = 0;
            mask.rgba[i + c] = maskValue;
        }
        colour.rgba[i + 3] = 255;
        mask.rgba[i + 3] = 255;
    }
    info->fIcon = TRUE;
    info->xHotspot = static_cast<DWORD>(colour.width / 2);
    info->yHotspot = static_cast<DWORD>(colour.height / 2);
    info->hbmColor = zq::PixelsToBitmap(colour);
    info->hbmMask = zq::PixelsToBitmap(mask);
    if (info->hbmColor && info->hbmMask)
        return TRUE;
    // One of the two may have been created. It is released here because a caller that gets FALSE
    // has no reason to free anything.
    DeleteObject(info->hbmColor);
    DeleteObject(info->hbmMask);
    return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    if (!dc || !rect)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Inverting is its own reverse, 255 - (255 - c) = c, so drawing the same rectangle a second
    // time removes it. Points where GetPixel reports no colour are left alone.
    auto invert = [dc](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c != CLR_INVALID)
            SetPixel(dc, x, y, RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)));
    };
    // The right and bottom edges of a RECT lie outside it, so the last column and row are one
    // less.
    const int right = rect->right - 1;
    const int bottom = rect->bottom - 1;
    for (int x = rect->left; x <= right; x += 2) {
        invert(x, rect->top);
        // In a rectangle one row high, top and bottom are the same line, and a second inversion
        // would undo the first.
        if (bottom != rect->top)
            invert(x, bottom);
    }
    // The rows at top and bottom were handled above. Starting at top + 2 keeps the left side's
    // dots in step with the corner and avoids inverting it twice.
    for (int y = rect->top + 2; y < bottom; y += 2) {
        invert(rect->left, y);
        if (right != rect->left)
            invert(right, y);
    }
    return TRUE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    // The last two parameters, the initial and growth counts, are ignored; the list starts empty
    // and its vector grows as needed.
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide)
        return FailWith<HIMAGELIST>(ERROR_INVALID_PARAMETER, nullptr);
    auto* list = new ImageListObject{cx, cy, flags, {}};
    std::lock_guard guard(Reg().lock);
    Reg().lists.insert(list);
    return reinterpret_cast<HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    ImageListObject* p = LookupList(list);
    if (!p)
        return FALSE;
    {
        // As with icons, the list leaves the registry before it is freed. Icons taken with
        // ImageList_GetIcon are copies and outlive it.
        std::lock_guard guard(Reg().lock);
        Reg().lists.erase(p);
    }
    delete p;
    return TRUE;
}

// Cuts the bitmap into images of the list's width; where the list has a
// mask, white mask pixels become transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    ImageListObject* p = LookupList(list);
    zq::PixelBuffer pixels;
    // The bitmap must hold at least one whole image, otherwise nothing is added and the answer is
    // -1.
    if (!p || !zq::BitmapToPixels(image, pixels) || pixels.width < p->cx || pixels.height < p->cy)
        return -1;
    zq::PixelBuffer maskPixels;
    // A mask that cannot be read or differs in size from the image is ignored, and the pictures
    // keep their own alpha. The equal size lets one offset serve both buffers below.
    bool masked = (p->flags & ILC_MASK) && mask && zq::BitmapToPixels(mask, maskPixels) &&
                  maskPixels.width == pixels.width && maskPixels.height == pixels.height;
    int first = static_cast<int>(p->images.size());
    // Columns left over at the right are dropped: a bitmap 50 wide in a list of width 16 is cut at
    // 0, 16 and 32, and the last 2 columns go unused. Rows below cy are not read either.
    for (int left = 0; left + p->cx <= pixels.width; left += p->cx) {
        zq::PixelBuffer cut;
        cut.width = p->cx;
        cut.height = p->cy;
        cut.rgba.resize(static_cast<std::size_t>(p->cx) * p->cy * 4);
        for (int y = 0; y < p->cy; ++y)
            for (int x = 0; x < p->cx; ++x) {
                std::size_t from = (static_cast<std::size_t>(y) * pixels.width + left + x) * 4;
                BYTE* to = &cut.rgba[(static_cast<std::size_t>(y) * p->cx + x) * 4];
                std::memcpy(to, &pixels.rgba[from], 4);
                // Only the mask's red channel is read, which is enough for a black and white mask.
                if (masked && maskPixels.rgba[from] > kOpaqueFrom)
                    to[3] = 0;
            }
        p->images.push_back(std::move(cut));
    }
    // The index of the first new picture; the others follow it directly.
    return first;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    ImageListObject* p = LookupList(list);
    IconObject* i = LookupIcon(icon);
    // -1 asks to append. An index equal to the count is refused, so an existing picture must be
    // named to be replaced.
    if (!p || !i || index < -1 || index >= static_cast<int>(p->images.size()))
        return -1;
    // The list stores its own scaled copy, so the icon may be destroyed afterwards.
    zq::PixelBuffer pixels = Scaled(i->pixels, p->cx, p->cy);
    if (index == -1) {
        p->images.push_back(std::move(pixels));
        return static_cast<int>(p->images.size()) - 1;
    }
    p->images[static_cast<std::size_t>(index)] = std::move(pixels);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    ImageListObject* p = LookupList(list);
    if (!p || index < -1 || index >= static_cast<int>(p->images.size()))
        return FALSE;
    // -1 empties the list. Removing a single picture moves the later ones down by one, so indices
    // kept by a caller change.
    if (index == -1)
        p->images.clear();
    else
        p->images.erase(p->images.begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    ImageListObject* p = LookupList(list);
    return p ? static_cast<int>(p->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    ImageListObject* p = LookupList(list);
    if (!p || !cx || !cy)
        return FALSE;
    *cx = p->cx;
    *cy = p->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    ImageListObject* p = LookupList(list);
    if (!p || !dc || index < 0 || index >= static_cast<int>(p->images.size()))
        return FALSE;
    const zq::PixelBuffer& image = p->images[static_cast<std::size_t>(index)];
    if (!(style & ILD_BLEND50)) {
        DrawPixels(dc, x, y, image);
        return TRUE;
    }
    zq::PixelBuffer faded = image;
    for (std::size_t i = 3; i < faded.rgba.size(); i += 4)
        faded.rgba[i] = static_cast<BYTE>(faded.rgba[i] / 2);
    DrawPixels(dc, x, y, faded);
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT)
{
    ImageListObject* p = LookupList(list);
    if (!p || index < 0 || index >= static_cast<int>(p->images.size()))
        return nullptr;
    // Hands out a new icon with a copy of the pixels, which the caller has to release with
    // DestroyIcon.
    return NewIcon(p->images[static_cast<std::size_t>(index)]);
}
