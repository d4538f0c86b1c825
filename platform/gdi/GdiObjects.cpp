// Handle table, device contexts, selection and stock objects of the drawing layer.
#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/LastError.h"
#include "platform/WinError.h"

namespace zq::gdi {
namespace {

// A display or information context has no pixels behind it, so GetDeviceCaps and GetClipBox answer
// for it from these fixed figures.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kScreenDpi = 96;
constexpr int kScreenBits = 32;

// Owns everything a handle can name. A handle is the address of its object, and a lookup only
// compares that address with the map keys, so an unknown handle is rejected without being
// dereferenced. The stock array is indexed by stock object number, and numbers that BuildStock
// does not fill stay null.
struct Table {
    std::map<const void*, std::shared_ptr<GdiObject>> objects;
    std::map<const void*, std::unique_ptr<DeviceContext>> dcs;
    std::array<std::shared_ptr<GdiObject>, DC_PEN + 1> stock;
    std::shared_ptr<Bitmap> stockBitmap;
};

// Gives the bare table, possibly before the stock objects exist. Other code goes through
// Objects(), which fills them in first.
Table& TheTable()
{
    static Table* table = new Table(); // lives to process exit: handles may be used from static destructors
    return *table;
}

// With dcBrush set, DeviceContext::brushColor ignores lbColor and takes the colour from the
// context's dcBrushColor, so one shared brush can paint differently in each context.
std::shared_ptr<Brush> MakeStockBrush(UINT style, COLORREF color, bool dcBrush = false)
{
    auto b = std::make_shared<Brush>();
    b->logBrush.lbStyle = style;
    b->logBrush.lbColor = color;
    b->dcBrush = dcBrush;
    b->stock = true;
    return b;
}

std::shared_ptr<Pen> MakeStockPen(UINT style, COLORREF color)
{
    auto p = std::make_shared<Pen>();
    p->logPen.lopnStyle = style;
    // The width is a POINT of which only x counts, so this is a pen one unit wide.
    p->logPen.lopnWidth = {1, 0};
    p->logPen.lopnColor = color;
    p->stock = true;
    return p;
}

// A positive height is the height of the character cell, while a negative one is the height of the
// characters without internal leading. BuildStock passes both kinds.
std::shared_ptr<Font> MakeStockFont(LONG height)
{
    auto f = std::make_shared<Font>();
    f->logFont.lfHeight = height;
    f->logFont.lfWeight = FW_NORMAL;
    f->logFont.lfCharSet = ANSI_CHARSET;
    f->stock = true;
    return f;
}

// Takes the table as an argument because it runs inside the call_once of Objects(). Calling
// Objects(), Stock() or StockBitmap() from here would re-enter that call before it has finished.
void BuildStock(Table& t)
{
    t.stock[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    t.stock[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    t.stock[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    t.stock[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    t.stock[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
    t.stock[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    t.stock[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    t.stock[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    t.stock[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    for (int f : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT,
                  DEFAULT_GUI_FONT})
        t.stock[f] = MakeStockFont(f == DEFAULT_GUI_FONT ? -11 : 16);
    t.stock[DC_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255), true);
    t.stock[DC_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    // Stock objects also go into the handle map, so SelectObject and GetObjectW find them like any
    // other object. Their stock flag is what makes DeleteObject leave them in place.
    for (auto& s : t.stock)
        if (s)
            t.objects[s.get()] = s;
    t.stockBitmap = MakeBitmap(1, 1, 1, false);
    t.stockBitmap->stock = true;
    t.objects[t.stockBitmap.get()] = t.stockBitmap;
}

// The first caller builds the stock objects, and call_once makes a concurrent first caller wait
// until they are complete.
Table& Objects()
{
    static std::once_flag once;
    std::call_once(once, [] { BuildStock(TheTable()); });
    return TheTable();
}

// The static casts hold only because BuildStock puts a pen, a brush and a font at exactly these
// indexes. A change there must keep the types in step.
void InitState(DcState& s)
{
    s.bitmap = StockBitmap();
    s.pen = std::static_pointer_cast<Pen>(Stock(BLACK_PEN));
    s.brush = std::static_pointer_cast<Brush>(Stock(WHITE_BRUSH));
    s.font = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
}

// The match is exact and case-sensitive, and a null driver counts as no match.
bool IsDisplayName(LPCWSTR driver) { return driver && std::u16string_view(driver) == u"DISPLAY"; }

} // namespace

// Each kind starts with the same pen, brush and font, but only a memory context keeps a bitmap.
// The caller must hold GdiLock(), since the handle map is changed here without locking.
HDC NewDc(DcKind kind)
{
    auto dc = std::make_unique<DeviceContext>(kind);
    InitState(dc->state);
    if (kind != DcKind::Memory)
        dc->state.bitmap = nullptr;
    else
        dc->state.bitmap->selectedInto = nullptr; // the stock bitmap may sit in many contexts
    // The handle is taken before the move, because dc is empty once the map owns the context.
    HDC handle = reinterpret_cast<HDC>(dc.get());
    Objects().dcs[dc.get()] = std::move(dc);
    return handle;
}

// The lookup, register and stock helpers take no lock themselves, so a caller holds this one from
// the lookup until it is done with the result. The mutex is never destroyed, which keeps it usable
// from static destructors, like the table.
std::recursive_mutex& GdiLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

// The table becomes an owner of the object, which keeps it alive until DeleteObject drops that
// reference. The key is read first because the move leaves the parameter empty.
HGDIOBJ RegisterObject(std::shared_ptr<GdiObject> object)
{
    const void* key = object.get();
    Objects().objects[key] = std::move(object);
    return const_cast<void*>(key);
}

// Returns a shared reference, so the object outlives its removal from the table for as long as the
// caller holds on to it. An unknown or null handle gives null.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle)
{
    auto& t = Objects();
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

// Also maps a null pointer to a null handle, which GetStockObject and GetCurrentObject rely on for
// empty slots.
HGDIOBJ HandleOf(const GdiObject* object) { return const_cast<GdiObject*>(object); }

// The pointer is borrowed from the table. It stays valid only while the lock is held, since
// DeleteDC on another thread would destroy the context.
DeviceContext* LookupDc(HDC dc)
{
    auto& t = Objects();
    auto it = t.dcs.find(dc);
    return it == t.dcs.end() ? nullptr : it->second.get();
}

std::shared_ptr<Bitmap> StockBitmap() { return Objects().stockBitmap; }

std::shared_ptr<GdiObject> Stock(int index)
{
    auto& t = Objects();
    if (index < 0 || index >= static_cast<int>(t.stock.size()))
        return nullptr;
    return t.stock[index];
}

// Without a surface the box is empty, so there is nothing to draw on. Otherwise the clip can only
// shrink the bitmap's area, never extend it past the pixel buffer.
RECT DeviceContext::drawableBox() const
{
    if (!hasSurface())
        return {0, 0, 0, 0};
    RECT box{0, 0, surface()->width, surface()->height};
    return state.clip ? IntersectBox(box, *state.clip) : box;
}

// Boxes that do not meet give a box of zero size instead of an inverted one. Spans 0 to 10 and 20
// to 30 first give left 20 and right 10, and right is then raised to 20.
RECT IntersectBox(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

bool IsEmptyBox(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Bits 16 to 23 of the code are a truth table with one result bit for each combination of pattern
// (4), source (2) and destination (1). Each set entry adds the colour bits where the three inputs
// have that combination, so all 24 bits are worked out at once. For SRCCOPY the table is 0xCC,
// with entries 2, 3, 6 and 7 set: exactly those where the source bit is 1, so the result is the
// source.
COLORREF ApplyRop(DWORD rop, COLORREF pattern, COLORREF source, COLORREF dest)
{
    const DWORD table = (rop >> 16) & 0xFF;
    DWORD result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((table >> i) & 1))
            continue;
        const DWORD p = (i & 4) ? pattern : ~pattern;
        const DWORD s = (i & 2) ? source : ~source;
        const DWORD d = (i & 1) ? dest : ~dest;
        result |= p & s & d;
    }
    // The inverted inputs have their top byte set, so it is cleared to leave a plain RGB value.
    return result & 0x00FFFFFF;
}

// Compares the table entries with source bit 1 (2, 3, 6, 7) against their partners with source bit
// 0 (0, 1, 4, 5). If they agree, the source cannot affect the result. PATCOPY (0xF0) gives 0x30 on
// both sides, so it needs no source; SRCCOPY (0xCC) gives 0x33 against 0.
bool RopUsesSource(DWORD rop)
{
    const DWORD t = (rop >> 16) & 0xFF;
    return ((t >> 2) & 0x33) != (t & 0x33);
}

} // namespace zq::gdi

using namespace zq::gdi;
using zq::platform::FailWith;

// The given context is only checked for existence; nothing is copied from it. Null is accepted,
// and the result starts with the 1 x 1 monochrome stock bitmap either way.
HDC CreateCompatibleDC(HDC dc)
{
    std::lock_guard lock(GdiLock());
    if (dc && !LookupDc(dc))
        return FailWith<HDC>(ERROR_INVALID_HANDLE, nullptr);
    return NewDc(DcKind::Memory);
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void* initData)
{
    std::lock_guard lock(GdiLock());
    // Printer names are tried first, so only names that are not a printer's have to be DISPLAY.
    if (IsPrinterDriverName(driver, device))
        return NewPrinterDc(device, initData, false);
    if (!IsDisplayName(driver))
        return FailWith<HDC>(ERROR_INVALID_PARAMETER, nullptr);
    return NewDc(DcKind::Display);
}

HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void* initData)
{
    std::lock_guard lock(GdiLock());
    if (IsPrinterDriverName(driver, device))
        return NewPrinterDc(device, initData, true);
    if (!IsDisplayName(driver))
        return FailWith<HDC>(ERROR_INVALID_PARAMETER, nullptr);
    return NewDc(DcKind::Information);
}

BOOL DeleteDC(HDC dc)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    // selectedInto is a raw pointer. It has to be cleared before the context is destroyed, or the
    // bitmap would point at freed memory and SelectBitmap would refuse it for other contexts.
    if (d->state.bitmap && d->state.bitmap->selectedInto == d)
        d->state.bitmap->selectedInto = nullptr;
    for (auto& s : d->saved)
        if (s.bitmap && s.bitmap->selectedInto == d)
            s.bitmap->selectedInto = nullptr;
    // Erasing the entry destroys the context and drops its references to the selected and saved
    // objects, so d must not be used after this.
    Objects().dcs.erase(dc);
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return 0;
    if (d->kind == DcKind::Printer)
        return PrinterDeviceCaps(*d, index);
    // A memory context describes its selected bitmap, so a fresh one reports 1 x 1 pixels, 1 bit
    // and 2 colours until a larger bitmap is selected.
    const bool memory = d->kind == DcKind::Memory;
    const int bits = memory && d->state.bitmap ? d->state.bitmap->bitCount : kScreenBits;
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return memory && d->state.bitmap ? d->state.bitmap->width : kScreenWidth;
    case VERTRES: return memory && d->state.bitmap ? d->state.bitmap->height : kScreenHeight;
    // Millimetres from pixels, with 25.4 mm to the inch scaled by ten to stay in integers: 1920 *
    // 254 / 960 = 508. The height comes to 285.75 and is cut to 285.
    case HORZSIZE: return kScreenWidth * 254 / (kScreenDpi * 10);
    case VERTSIZE: return kScreenHeight * 254 / (kScreenDpi * 10);
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    // Depths up to 8 bits report their palette size, 256 at 8 bits; deeper ones report -1.
    case NUMCOLORS: return bits <= 8 ? (1 << bits) : -1;
    case SIZEPALETTE: return 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return kScreenDpi;
    default: return 0;
    }
}

// Saves a copy of the whole state, whose shared pointers keep the selected objects alive. The
// returned level counts from 1, which leaves 0 free to mean failure.
int SaveDC(HDC dc)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return 0;
    d->saved.push_back(d->state);
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDC)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FALSE;
    const int depth = static_cast<int>(d->saved.size());
    // A negative number counts back from the newest level: at depth 3, -1 means level 3 and -3
    // means level 1. Zero becomes depth + 1 only in this negative form's arithmetic, but since it
    // is not negative it stays 0 and is refused below.
    const int target = savedDC < 0 ? depth + savedDC + 1 : savedDC;
    if (target < 1 || target > depth)
        return FALSE;
    // Works on a copy, so a refusal below leaves both the current state and the saved levels
    // unchanged.
    DcState restored = d->saved[target - 1];
    // The saved bitmap may have been selected into another context since SaveDC. Restoring it
    // would put one bitmap in two contexts, so the call fails instead.
    if (restored.bitmap && restored.bitmap != d->state.bitmap && restored.bitmap->selectedInto &&
        restored.bitmap->selectedInto != d)
        return FALSE;
    // The old bitmap is released before the restored one is claimed. When both are the same
    // bitmap, the opposite order would wipe out the new claim.
    if (d->state.bitmap && d->state.bitmap->selectedInto == d)
        d->state.bitmap->selectedInto = nullptr;
    d->state = std::move(restored);
    if (d->state.bitmap && !d->state.bitmap->stock)
        d->state.bitmap->selectedInto = d;
    // Drops the restored level together with those above it: restoring level 2 of 3 leaves only
    // level 1.
    d->saved.resize(target - 1);
    return TRUE;
}

namespace {

// Reads the old handle before overwriting the slot, since the assignment releases the slot's
// reference to the old object.
template <typename T>
HGDIOBJ Swap(std::shared_ptr<T>& slot, std::shared_ptr<T> next)
{
    HGDIOBJ previous = HandleOf(slot.get());
    slot = std::move(next);
    return previous;
}

// Keeps a bitmap in at most one context by means of selectedInto. The stock bitmap is exempt and
// never claimed, because many memory contexts hold it at once. Selecting a bitmap again into the
// context that already has it succeeds.
HGDIOBJ SelectBitmap(DeviceContext& d, std::shared_ptr<Bitmap> bitmap)
{
    if (d.kind != DcKind::Memory)
        return nullptr;
    if (bitmap->selectedInto && bitmap->selectedInto != &d)
        return nullptr;
    if (d.state.bitmap && d.state.bitmap->selectedInto == &d)
        d.state.bitmap->selectedInto = nullptr;
    if (!bitmap->stock)
        bitmap->selectedInto = &d;
    return Swap(d.state.bitmap, std::move(bitmap));
}

} // namespace

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    auto obj = LookupObject(object);
    if (!d || !obj)
        return FailWith<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
    // The type number is fixed by each class's constructor, which is what makes the static casts
    // below valid. Pens, brushes and fonts may sit in several contexts at once; only bitmaps go
    // through the ownership check.
    switch (obj->type()) {
    case OBJ_BITMAP: return SelectBitmap(*d, std::static_pointer_cast<Bitmap>(obj));
    case OBJ_PEN: return Swap(d->state.pen, std::static_pointer_cast<Pen>(obj));
    case OBJ_BRUSH: return Swap(d->state.brush, std::static_pointer_cast<Brush>(obj));
    case OBJ_FONT: return Swap(d->state.font, std::static_pointer_cast<Font>(obj));
    default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return nullptr;
    switch (type) {
    case OBJ_BITMAP: return HandleOf(d->state.bitmap.get());
    case OBJ_PEN: return HandleOf(d->state.pen.get());
    case OBJ_BRUSH: return HandleOf(d->state.brush.get());
    case OBJ_FONT: return HandleOf(d->state.font.get());
    default: return nullptr;
    }
}

namespace {

// Searches every context, because selectedInto tracks only bitmaps. Saved states are not searched:
// their shared pointers keep the objects' memory alive by themselves.
bool IsSelectedAnywhere(const GdiObject* obj)
{
    for (auto& [key, dc] : Objects().dcs) {
        const DcState& s = dc->state;
        if (s.bitmap.get() == obj || s.pen.get() == obj || s.brush.get() == obj || s.font.get() == obj)
            return true;
    }
    return false;
}

} // namespace

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard lock(GdiLock());
    auto obj = LookupObject(object);
    if (!obj)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    // Deleting a stock object reports success but does nothing, so its handle stays usable.
    if (obj->stock)
        return TRUE;
    // An object still selected stays alive: deleting it would leave the
    // context drawing into freed memory.
    if (IsSelectedAnywhere(obj.get()))
        return FALSE;
    // Removes the handle and the table's reference. The memory goes only when the last shared
    // pointer does, for instance one held in a saved state.
    Objects().objects.erase(object);
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    std::lock_guard lock(GdiLock());
    return HandleOf(Stock(index).get());
}

DWORD GetObjectType(HGDIOBJ object)
{
    std::lock_guard lock(GdiLock());
    // Contexts live in a map of their own and are looked up first. Display, information and
    // printer contexts all report OBJ_DC.
    if (DeviceContext* d = LookupDc(static_cast<HDC>(object)))
        return d->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    auto obj = LookupObject(object);
    return obj ? obj->type() : 0;
}

namespace {

BITMAP DescribeBitmap(const Bitmap& b)
{
    BITMAP bm{};
    bm.bmWidth = b.width;
    bm.bmHeight = b.height;
    // DIB sections report their real stride with rows padded to 4 bytes, while other bitmaps
    // report rows padded to 2 bytes, whatever the buffer's layout. A 1-bit bitmap 10 pixels wide
    // gives 4 in the first case and 2 in the second.
    bm.bmWidthBytes = b.dibSection ? static_cast<LONG>(b.stride()) : ((b.width * b.bitCount + 15) / 16) * 2;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b.bitCount);
    // Only a DIB section exposes its pixel memory. The pointer is borrowed and lasts no longer
    // than the bitmap.
    bm.bmBits = b.dibSection ? b.bits.get() : nullptr;
    return bm;
}

// A null buffer asks for the size needed. A short buffer gets the leading bytes of the structure
// and the count copied, and a size of zero or less copies nothing.
template <typename T>
int CopyOut(const T& value, int size, LPVOID buffer)
{
    if (!buffer)
        return sizeof(T);
    const int n = std::min<int>(size, sizeof(T));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, &value, n);
    return n;
}

int GetBitmapObject(const Bitmap& b, int size, LPVOID buffer)
{
    // A DIB section fills the full DIBSECTION only if the buffer has room for it. A smaller
    // buffer, such as one sized for a BITMAP, gets the plain description below.
    if (b.dibSection && (size >= static_cast<int>(sizeof(DIBSECTION)) || !buffer)) {
        DIBSECTION ds{};
        ds.dsBm = DescribeBitmap(b);
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b.width;
        // A negative height marks rows stored from the top down, as in a DIB header.
        ds.dsBmih.biHeight = b.topDown ? -b.height : b.height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = static_cast<WORD>(b.bitCount);
        ds.dsBmih.biCompression = b.compression;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b.imageSize());
        ds.dsBmih.biClrUsed = static_cast<DWORD>(b.colors.size());
        for (int i = 0; i < 3; ++i)
            ds.dsBitfields[i] = b.masks[i];
        return buffer ? CopyOut(ds, size, buffer) : static_cast<int>(sizeof(DIBSECTION));
    }
    return CopyOut(DescribeBitmap(b), size, buffer);
}

} // namespace

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    std::lock_guard lock(GdiLock());
    auto obj = LookupObject(object);
    if (!obj)
        return FailWith<int>(ERROR_INVALID_HANDLE, 0);
    switch (obj->type()) {
    case OBJ_BITMAP: return GetBitmapObject(static_cast<Bitmap&>(*obj), size, buffer);
    case OBJ_PEN: return CopyOut(static_cast<Pen&>(*obj).logPen, size, buffer);
    case OBJ_BRUSH: return CopyOut(static_cast<Brush&>(*obj).logBrush, size, buffer);
    case OBJ_FONT: return CopyOut(static_cast<Font&>(*obj).logFont, size, buffer);
    default: return 0;
    }
}

// ---- context attributes -------------------------------------------------------

namespace {

// The member function returns a reference into the state, so the old value is read and the new one
// stored under a single lock. An unknown context sets the last error and yields the caller's
// failure value.
template <typename T, typename Get>
T Exchange(HDC dc, T value, T failure, Get member)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<T>(ERROR_INVALID_HANDLE, failure);
    T& slot = member(d->state);
    T previous = slot;
    slot = value;
    return previous;
}

// Unlike Exchange, this leaves the last error alone when the context is unknown.
template <typename T, typename Get>
T Read(HDC dc, T failure, Get member)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    return d ? member(d->state) : failure;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF c)
{
    // Clearing the top byte keeps a stored colour from ever equalling CLR_INVALID, so that return
    // value always means failure. The other colour setters do the same.
    return Exchange<COLORREF>(dc, c & 0x00FFFFFF, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.textColor; });
}
COLORREF GetTextColor(HDC dc)
{
    return Read<COLORREF>(dc, CLR_INVALID, [](DcState& s) { return s.textColor; });
}
COLORREF SetBkColor(HDC dc, COLORREF c)
{
    return Exchange<COLORREF>(dc, c & 0x00FFFFFF, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.bkColor; });
}
COLORREF GetBkColor(HDC dc)
{
    return Read<COLORREF>(dc, CLR_INVALID, [](DcState& s) { return s.bkColor; });
}
COLORREF SetDCBrushColor(HDC dc, COLORREF c)
{
    return Exchange<COLORREF>(dc, c & 0x00FFFFFF, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.dcBrushColor; });
}
COLORREF SetDCPenColor(HDC dc, COLORREF c)
{
    return Exchange<COLORREF>(dc, c & 0x00FFFFFF, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.dcPenColor; });
}
UINT SetTextAlign(HDC dc, UINT a)
{
    return Exchange<UINT>(dc, a, GDI_ERROR, [](DcState& s) -> UINT& { return s.textAlign; });
}
UINT GetTextAlign(HDC dc)
{
    return Read<UINT>(dc, GDI_ERROR, [](DcState& s) { return s.textAlign; });
}
int GetBkMode(HDC dc)
{
    return Read<int>(dc, 0, [](DcState& s) { return s.bkMode; });
}
int GetStretchBltMode(HDC dc)
{
    return Read<int>(dc, 0, [](DcState& s) { return s.stretchMode; });
}
int GetGraphicsMode(HDC dc)
{
    return Read<int>(dc, 0, [](DcState& s) { return s.graphicsMode; });
}
int GetMapMode(HDC dc)
{
    return Read<int>(dc, 0, [](DcState& s) { return s.mapMode; });
}
DWORD SetLayout(HDC dc, DWORD l)
{
    return Exchange<DWORD>(dc, l, GDI_ERROR, [](DcState& s) -> DWORD& { return s.layout; });
}
DWORD GetLayout(HDC dc)
{
    return Read<DWORD>(dc, GDI_ERROR, [](DcState& s) { return s.layout; });
}

int SetBkMode(HDC dc, int mode)
{
    // Only valid modes, which are nonzero, get stored, so a return of 0 cannot be mistaken for a
    // previous mode.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    return Exchange<int>(dc, mode, 0, [](DcState& s) -> int& { return s.bkMode; });
}

int SetStretchBltMode(HDC dc, int mode)
{
    // The stretch modes are consecutive numbers, so a range check covers them.
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    return Exchange<int>(dc, mode, 0, [](DcState& s) -> int& { return s.stretchMode; });
}

int SetGraphicsMode(HDC dc, int mode)
{
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED)
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    return Exchange<int>(dc, mode, 0, [](DcState& s) -> int& { return s.graphicsMode; });
}

// Only the text mapping (one logical unit = one pixel) is provided.
int SetMapMode(HDC dc, int mode)
{
    if (mode != MM_TEXT)
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    return Exchange<int>(dc, mode, 0, [](DcState& s) -> int& { return s.mapMode; });
}

namespace {

// The pointer to member picks the window or viewport origin, so both share this code. The old
// value is written out before it is replaced.
BOOL SetOrigin(HDC dc, POINT value, LPPOINT previous, POINT DcState::*member)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (previous)
        *previous = d->state.*member;
    d->state.*member = value;
    return TRUE;
}

BOOL GetOrigin(HDC dc, LPPOINT out, POINT DcState::*member)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || !out)
        return FALSE;
    *out = d->state.*member;
    return TRUE;
}

} // namespace

// The window origin is subtracted by toDevice: with it at (10, 0), logical x 10 lands on device x
// 0.
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    return SetOrigin(dc, {x, y}, previous, &DcState::windowOrg);
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return GetOrigin(dc, origin, &DcState::windowOrg); }
// The viewport origin is added by toDevice: with it at (10, 0), logical x 0 lands on device x 10.
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    return SetOrigin(dc, {x, y}, previous, &DcState::viewportOrg);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return GetOrigin(dc, origin, &DcState::viewportOrg); }

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous)
{
    POINT current{};
    if (!GetViewportOrgEx(dc, &current))
        return FALSE;
    return SetViewportOrgEx(dc, current.x + dx, current.y + dy, previous);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return 0;
    const POINT a = d->toDevice(left, top);
    const POINT b = d->toDevice(right, bottom);
    // The corners may come in any order, so the smaller coordinate becomes left or top.
    RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // The clip is kept in device units, so later origin changes do not move it. Each call can only
    // narrow it, and an empty clip stays empty until RestoreDC brings back an earlier state.
    d->state.clip = d->state.clip ? IntersectBox(*d->state.clip, r) : r;
    return IsEmptyBox(*d->state.clip) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC dc, LPRECT rect)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || !rect)
        return 0;
    // drawableBox is empty for a context without a surface, so the screen's size stands in for it.
    RECT box = d->hasSurface() ? d->drawableBox() : RECT{0, 0, kScreenWidth, kScreenHeight};
    // The device position of logical (0, 0) is subtracted to turn the box back into logical units.
    // With the viewport origin at (10, 5), a box starting at device (0, 0) is reported from (-10,
    // -5).
    const POINT o = d->toDevice(0, 0);
    *rect = {box.left - o.x, box.top - o.y, box.right - o.x, box.bottom - o.y};
    return IsEmptyBox(box) ? NULLREGION : SIMPLEREGION;
}

// Multiplies in 64 bits so the product cannot overflow, then rounds to nearest with halves away
// from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3. A zero denominator or a result
// outside int returns -1, which can also be a genuine result.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    const long long magnitude = (std::llabs(product) + std::llabs(denominator) / 2) / std::llabs(denominator);
    const long long q = ((product < 0) != (denominator < 0)) ? -magnitude : magnitude;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}

BOOL GdiFlush() { return TRUE; }
