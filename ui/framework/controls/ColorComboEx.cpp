/*
 * Paints one colour swatch per element into the image strip of an extended combo box.
 * BeginImageStrip has to come before DrawItemImage, because its black fill covers the whole strip
 * and would wipe out swatches already drawn. Each swatch gets its colour from GetElementColor.
 */
#include "ui/framework/controls/ColorComboEx.h"

#include "platform/gdi/WinGdi.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {
namespace {

constexpr SHORT kRedAttribute = 52;
constexpr SHORT kGreenAttribute = 53;
constexpr SHORT kBlueAttribute = 54;

} // namespace

int CColorComboEx::GetElementColor(COLORREF* color, const UICore::CNodeDataAccessor& element)
{
    *color = 0;
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    DWORD red = 0;
    DWORD green = 0;
    DWORD blue = 0;
    // The first attribute that does not answer S_OK ends the chain, and the colour stays 0.
    if (!engine || engine->GetAttribute(element, kRedAttribute, &red) != S_OK ||
        engine->GetAttribute(element, kGreenAttribute, &green) != S_OK ||
        engine->GetAttribute(element, kBlueAttribute, &blue) != S_OK)
        return 0;
    *color = RGB(LOBYTE(red), LOBYTE(green), LOBYTE(blue));
    return 1;
}

// The swatches are drawn on black, which shows as their frame.
int CColorComboEx::BeginImageStrip(ImageStripContext& context, int count)
{
    if (!CImageComboEx::BeginImageStrip(context, count))
        return 0;
    SIZE size{};
    GetImageSize(&size);
    if (context.memoryDc) {
        const RECT whole{0, 0, count * size.cx, size.cy};
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(context.memoryDc, &whole, black);
        DeleteObject(black);
    }
    return 1;
}

int CColorComboEx::DrawItemImage(ImageStripContext& context, int index, const UICore::CNodeDataAccessor& element)
{
    COLORREF color = 0;
    if (!GetElementColor(&color, element))
        return 0;
    SIZE size{};
    GetImageSize(&size);
    // Leaves a one pixel black border in the element's cell: with 16 by 16 images, index 2 owns x
    // 32 to 47 and its swatch fills 33 to 46.
    const RECT swatch{index * size.cx + 1, 1, index * size.cx + size.cx - 1, size.cy - 1};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(context.memoryDc, &swatch, brush);
    DeleteObject(brush);
    return 1;
}

} // namespace UIProc
