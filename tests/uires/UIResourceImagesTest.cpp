// What the UI resources read from the image module (bitmaps, icons, colour
// strings), the fonts they make from the string module's font strings, and
// the elements' second texts, over the framework tests' resource module.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "tests/uires/FrameTemplateFixture.h"
#include "uires/LightUIResourceUniv.h"
#include "uires/UIResourceUniv.h"
#include "uires/UIStyleTemplateManager.h"

using namespace zq::test;

namespace {

// Asks the full and light UI resource forms for colours, bitmaps, icons, fonts and second texts,
// then inspects the GDI objects or strings that come back. Light() and Full() build a form for a
// region over the fixture's engine and printer, so a test picks its form first and then queries
// it. The lookup helpers fill their output with a sentinel before the call, which lets a test see
// that a failed lookup wrote nothing. Handles returned by the resources belong to the test, which
// deletes them.
constexpr COLORREF kUntouched = 0x12345678;

class UIResourceImagesTest : public FrameTemplateFixture {
protected:
    std::unique_ptr<UIRes::CLightUIResourceUniv> Light(WCHAR region)
    {
        auto light = std::make_unique<UIRes::CLightUIResourceUniv>();
        EXPECT_EQ(light->Initialize(engine.get(), &framePaths, region), 1);
        return light;
    }
    // The full form over a style template manager of the region.
    UIRes::CUIResourceUniv& Full(WCHAR region)
    {
        // Each call replaces both members, so a reference returned by an earlier call is no longer
        // valid.
        templates = std::make_unique<UIRes::CUIStyleTemplateManager>();
        full = std::make_unique<UIRes::CUIResourceUniv>();
        EXPECT_EQ(templates->Initialize(printer, &framePaths, engine.get(), region), 1);
        EXPECT_EQ(full->Initialize(templates.get(), &framePaths), 1);
        return *full;
    }
    std::u16string SubText(IUIResource& resources, DWORD eid)
    {
        // A result of <failed:<untouched>> proves two things at once: the call returned false and
        // it left the caller's string alone.
        std::u16string text = u"<untouched>";
        return resources.GetElementSubText(26, eid, text) ? text : u"<failed:" + text + u">";
    }
    COLORREF Colour(IUIResource& resources, UINT id)
    {
        // The sentinel has a non-zero top byte, which RGB() does not produce, so it cannot be
        // mistaken for a parsed colour. GetColor's return value is ignored because the sentinel
        // already tells success from failure.
        COLORREF colour = kUntouched;
        resources.GetColor(id, &colour);
        return colour;
    }
    // The colour at (x, y) of the icon drawn at its natural size on white.
    COLORREF IconPixel(HICON icon, int x, int y)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 40;
        // A negative height makes the rows run top-down. The 40 by 40 canvas is larger than both
        // icon sizes tested, so a pixel outside the smaller icon can be sampled too.
        info.bmiHeader.biHeight = -40;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, canvas);
        const RECT all{0, 0, 40, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Zero width and height without DI_DEFAULTSIZE make GDI use the icon's own size, which is
        // what the size checks rely on.
        DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        const COLORREF pixel = GetPixel(dc, x, y);
        // The canvas has to be deselected before it is deleted, because GDI does not delete a
        // bitmap that is selected into a DC.
        SelectObject(dc, old);
        DeleteObject(canvas);
        DeleteDC(dc);
        return pixel;
    }
    // Takes over the font and deletes it after copying its LOGFONTW, so callers can pass a freshly
    // created font straight in.
    LOGFONTW FontOf(HFONT font)
    {
        LOGFONTW logFont{};
        EXPECT_EQ(GetObjectW(font, sizeof(logFont), &logFont), static_cast<int>(sizeof(logFont)));
        DeleteObject(font);
        return logFont;
    }

    // Declared before full so that full, which was initialised with a pointer to this manager, is
    // destroyed first.
    std::unique_ptr<UIRes::CUIStyleTemplateManager> templates;
    std::unique_ptr<UIRes::CUIResourceUniv> full;
};

} // namespace

TEST_F(UIResourceImagesTest, ColourStrings)
{
    UIRes::CUIResourceUniv& resources = Full(0);
    // COLORREF keeps red in the low byte: 0x0080FF is red 255, green 128, blue 0.
    EXPECT_EQ(Colour(resources, 2000), 0x0080FFu);
    EXPECT_EQ(Colour(resources, 2001), RGB(255, 0, 20)) << "each part clamped to 0..255";
    EXPECT_EQ(Colour(resources, 2002), kUntouched) << "no closing bracket";
    EXPECT_EQ(Colour(resources, 4636), kUntouched) << "not a colour";
    EXPECT_EQ(Colour(resources, 2999), kUntouched) << "no such string";
    EXPECT_FALSE(resources.GetColor(2000, nullptr));
}

TEST_F(UIResourceImagesTest, LightFormReadsColoursOnlyOnceTheImageModuleIsLoaded)
{
    auto light = Light(0);
    EXPECT_EQ(Colour(*light, 2000), kUntouched) << "the colour lookup does not load the image module";
    // This call is here for its side effect: fetching a bitmap loads the image module, after which
    // the same colour lookup succeeds. The check above must therefore come first.
    HBITMAP bitmap = light->GetBitmap(710);
    ASSERT_NE(bitmap, nullptr);
    DeleteObject(bitmap);
    EXPECT_EQ(Colour(*light, 2000), 0x0080FFu);
}

TEST_F(UIResourceImagesTest, BitmapsAndIconsByTheirSixteenBitId)
{
    UIRes::CUIResourceUniv& resources = Full(0);
    HBITMAP bitmap = resources.GetBitmap(0x10000 + 710);
    ASSERT_NE(bitmap, nullptr) << "the id's low 16 bits";
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 2);
    DeleteObject(bitmap);
    EXPECT_EQ(resources.GetBitmap(711), nullptr);

    auto small = static_cast<HICON>(resources.GetImage(700, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    auto large = static_cast<HICON>(resources.GetImage(701, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(IconPixel(small, 8, 8), RGB(0, 102, 204));
    // Pixel (20, 20) lies outside a 16 by 16 icon, so the white background shows through; in the
    // 32 by 32 icon it is covered.
    EXPECT_EQ(IconPixel(small, 20, 20), RGB(255, 255, 255)) << "16 by 16";
    EXPECT_EQ(IconPixel(large, 20, 20), RGB(204, 51, 0)) << "32 by 32";
    DestroyIcon(small);
    DestroyIcon(large);
    EXPECT_EQ(resources.GetImage(702, IMAGE_ICON, 16, 16, 0), nullptr);
}

TEST_F(UIResourceImagesTest, FontsFromTheFontStrings)
{
    UIRes::CUIResourceUniv& resources = Full(0);
    HDC dc = CreateCompatibleDC(nullptr);
    const LOGFONTW font = FontOf(resources.CreateDefaultUIFont(dc, 700, 1));
    EXPECT_EQ(std::u16string(font.lfFaceName), u"DejaVu Serif");
    // Points become pixels, and the minus sign asks for character height rather than cell height.
    // At 96 dpi, 12 points give -(12 * 96 / 72) = -16.
    EXPECT_EQ(font.lfHeight, -MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72));
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfUnderline, 1);
    // The size comes from string 4636, the decimal separator, which holds no digits. The weight
    // 0x102BC keeps its low half, 0x2BC = 700.
    const LOGFONTW other = FontOf(resources.CreateUIFont(dc, 4636, 5010, 0x102BC, 0));
    EXPECT_EQ(std::u16string(other.lfFaceName), u"Framework");
    EXPECT_EQ(other.lfHeight, 0) << "a size string without digits";
    EXPECT_EQ(other.lfWeight, 700) << "the weight's low 16 bits";
    EXPECT_EQ(FontOf(resources.CreateUIFont(dc, 4631, 4630, 0xFFFF, 0)).lfWeight, -1) << "sign-extended";
    EXPECT_EQ(resources.CreateDefaultUIFont(nullptr, 400, 0), nullptr);
    DeleteDC(dc);
}

TEST_F(UIResourceImagesTest, CommaAsDecimalSeparator)
{
    std::u16string separator;
    ASSERT_TRUE(Light(0)->GetSeparator(separator));
    EXPECT_EQ(separator, u",");
}

TEST_F(UIResourceImagesTest, SecondTextsByRegion)
{
    struct Case {
        WCHAR region;
        DWORD eid;
        const char16_t* text;
    };
    // Region J has its own text for element 2, while W falls back to the plain one. A failing row
    // must also leave the string untouched.
    const Case cases[] = {
        {0, 1, u"For everyday documents"},
        {0, 2, u"Photo"},
        {u'J', 2, u"Photo (Japan)"},     // the regional sub_rscid
        {u'W', 2, u"Photo"},             // none for the region: sub_rscid
        {0, 3, u"<failed:<untouched>>"}, // its sub_eid names another element
        {0, 9, u"<failed:<untouched>>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubText(*Light(c.region), c.eid), c.text) << "region " << static_cast<int>(c.region) << " " << c.eid;
        EXPECT_EQ(SubText(Full(c.region), c.eid), c.text) << "full form";
    }
    std::u16string name;
    // Element 3 has no second text in the table above, yet its name is still found.
    ASSERT_TRUE(Light(u'J')->GetElementName(26, 3, name));
    EXPECT_EQ(name, u"Envelope") << "the name looks at eid, not sub_eid";
}
