/*
 * Gives each element of the combo's function an image in two parallel lists, normal and greyed,
 * and switches the window between them by state. BuildImageLists runs the fixed order of
 * BeginImageStrip, DrawItemImage per element and EndImageStrip, which derived classes override in
 * parts. The map from element id to image index is filled on the way, and SetItemData uses it to
 * attach the image to an entry, so the images have to be built before entries get their data.
 */
#include "ui/framework/controls/ImageComboEx.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/controls/ControlImages.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// The image lists' colour depth and the greyed form's channel blend.
constexpr UINT kImageListColour = 0xFE;
constexpr int kImageToItemHeight = 4;
constexpr int kImageOfItemHeight = 3;

} // namespace

CImageComboEx::CImageComboEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CComboEx(dialog, node, package)
{
}

CImageComboEx::~CImageComboEx()
{
    // During destruction the virtual DestroyImageList resolves to this class's version, not to an
    // override in a derived class.
    ReleaseImages();
    indexOfElement_.clear();
}

int CImageComboEx::OnInit()
{
    if (BuildImageLists())
        SelectImageList(1);
    return 1;
}

// A disabled or hidden combo shows the greyed images.
int CImageComboEx::AdjustState(int state)
{
    // Any state other than Normal counts as greyed.
    SelectImageList(state == ControlState::Normal ? 1 : 0);
    return state;
}

int CImageComboEx::ImageIndexOf(DWORD eid) const
{
    const auto found = indexOfElement_.find(eid);
    return found == indexOfElement_.end() ? -1 : found->second;
}

int CImageComboEx::SetItemData(int index, DWORD value)
{
    // The value is the element id. An element without an image gets only its data.
    const int image = ImageIndexOf(value);
    if (image >= 0) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = index;
        item.iImage = image;
        // The selected image is set too, so that the entry keeps its picture while it is selected.
        item.iSelectedImage = image;
        SendMessageW(GetHwnd(), CBEM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    return CCombo::SetItemData(index, value);
}

void CImageComboEx::SendImageList(HIMAGELIST list, bool remember)
{
    const auto replaced = reinterpret_cast<HIMAGELIST>(
        SendMessageW(GetHwnd(), CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
    // Only the first replaced list is the window's own; later calls replace lists made here, which
    // must not be taken for the original.
    if (remember && !rememberedOriginal_) {
        original_ = replaced;
        rememberedOriginal_ = true;
    }
}

int CImageComboEx::SelectImageList(int normal)
{
    if (!normal_ || !greyed_)
        return 0;
    SendImageList(normal ? normal_ : greyed_, true);
    return 1;
}

int CImageComboEx::GetImageSize(SIZE* size)
{
    const auto itemHeight = static_cast<LONG>(SendMessageW(GetHwnd(), CB_GETITEMHEIGHT, 0, 0));
    // Three quarters of the item height, as a square: a height of 20 gives 15 x 15.
    size->cx = itemHeight * kImageOfItemHeight / kImageToItemHeight;
    size->cy = size->cx;
    return 1;
}

HIMAGELIST CImageComboEx::CreateImageList(const SIZE& size, int count)
{
    return ImageList_Create(size.cx, size.cy, kImageListColour, count, 0);
}

int CImageComboEx::AddToImageList(HIMAGELIST list, HBITMAP bitmap) { return ImageList_Add(list, bitmap, nullptr); }

void CImageComboEx::DestroyImageList(HIMAGELIST& list)
{
    ImageList_Destroy(list);
    list = nullptr;
}

void CImageComboEx::ReleaseImages()
{
    // The original goes back first, so that the window does not keep a list about to be destroyed.
    // The window may already be gone when the destructor runs.
    if (rememberedOriginal_ && IsWindow(GetHwnd()))
        SendImageList(original_, false);
    if (normal_)
        DestroyImageList(normal_);
    if (greyed_)
        DestroyImageList(greyed_);
}

void CImageComboEx::MeasureDropWidth(HDC dc, HFONT font)
{
    SIZE image{};
    // The virtual size is used, so the drop width follows a derived class's larger images.
    GetImageSize(&image);
    SetDropWidthFor(dc, font, image.cx);
}

int CImageComboEx::BuildImageLists()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    UICore::AccessorList elements;
    // The elements are read before the old images are released, so a failed read leaves those in
    // place.
    if (!engine || engine->GetElementList(GetFid(), &elements, 0) != S_OK)
        return 0;
    ReleaseImages();
    const int count = static_cast<int>(elements.size());
    ImageStripContext context;
    int ok = BeginImageStrip(context, count);
    indexOfElement_.clear();
    // Stops at the first element that fails; EndImageStrip still runs after that to free the
    // drawing objects.
    for (int i = 0; i < count && ok; ++i) {
        ok = DrawItemImage(context, i, elements[static_cast<std::size_t>(i)]);
        // The loop position serves as image index, which holds as long as each element contributes
        // exactly one image, in order.
        if (ok)
            indexOfElement_[elements[static_cast<std::size_t>(i)].id2] = i;
    }
    const int result = EndImageStrip(context, ok);
    if (!result) {
        ReleaseImages();
        indexOfElement_.clear();
    }
    return result;
}

int CImageComboEx::BeginImageStrip(ImageStripContext& context, int count)
{
    SIZE size{};
    GetImageSize(&size);
    normal_ = CreateImageList(size, count);
    greyed_ = CreateImageList(size, count);
    // Returns before any DC is taken, so the context is still all null and EndImageStrip has
    // nothing to release.
    if (!normal_ || !greyed_)
        return 0;
    context = ImageStripContext{};
    context.windowDc = GetDC(GetHwnd());
    context.savedLayout = GetLayout(context.windowDc);
    // A right-to-left DC would mirror the pictures. The old layout is saved for EndImageStrip to
    // restore.
    SetLayout(context.windowDc, context.savedLayout & ~LAYOUT_RTL);
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    int result = 1;
    if (stripSource_ == StripSource::Memory) {
        context.memoryDc = CreateCompatibleDC(context.windowDc);
        // One bitmap holds the images side by side: five of 15 x 15 make a strip of 75 x 15.
        context.strip = CreateCompatibleBitmap(context.windowDc, count * size.cx, size.cy);
        context.previous = context.strip ? SelectObject(context.memoryDc, context.strip) : nullptr;
        result = context.previous ? 1 : 0;
    } else if (stripSource_ > 0) {
        context.strip = resources ? resources->GetBitmap(static_cast<UINT>(stripSource_)) : nullptr;
        result = context.strip ? 1 : 0;
    } else if (stripSource_ == 0) {
        result = resources ? 1 : 0;
    }
    context.count = count;
    context.resources = resources;
    return result;
}

// Accepts the element without drawing, which suits a strip loaded complete from the resources.
int CImageComboEx::DrawItemImage(ImageStripContext&, int, const UICore::CNodeDataAccessor&) { return 1; }

int CImageComboEx::EndImageStrip(ImageStripContext& context, int ok)
{
    if (context.memoryDc) {
        // The strip has to leave the memory DC first, since a bitmap still selected into a DC
        // cannot be added to an image list or have its bits read reliably.
        SelectObject(context.memoryDc, context.previous);
        DeleteDC(context.memoryDc);
    }
    if (context.strip) {
        // The order matters: greying changes the strip in place, so the normal images have to be
        // copied into their list before it.
        if (ok && AddToImageList(normal_, context.strip) >= 0 && GreyBitmap(context.windowDc, context.strip))
            AddToImageList(greyed_, context.strip);
        DeleteObject(context.strip);
    }
    if (context.windowDc) {
        SetLayout(context.windowDc, context.savedLayout);
        ReleaseDC(GetHwnd(), context.windowDc);
    }
    return ok;
}

int CImageComboEx::GreyBitmap(HDC dc, HBITMAP bitmap) { return GreyBitmapBits(dc, bitmap); }

} // namespace UIProc
