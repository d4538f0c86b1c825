// Dialog 300 after initialisation, drawn to a PNG: the picture has the
// dialog's size and shows the texts the initialisation set.
#include "tests/portui/FakeSpooler.h"

#include "platform/spooler/Printers.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace zq::test {
namespace {

// Pixels of a control's rectangle (in the picture) dark enough to be text.
int DarkPixels(const zq::PixelBuffer& image, HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    RECT r{};
    GetWindowRect(control, &r);
    POINT origin{0, 0};
    MapWindowPoints(dialog, nullptr, &origin, 1);
    int dark = 0;
    for (int y = r.top - origin.y; y < r.bottom - origin.y; ++y)
        for (int x = r.left - origin.x; x < r.right - origin.x; ++x) {
            int py = y + zq::ui::kCaptionBarHeight;
            if (x < 0 || py < 0 || x >= image.width || py >= image.height)
                continue;
            const BYTE* p = &image.rgba[(static_cast<std::size_t>(py) * image.width + x) * 4];
            if (p[0] < 90 && p[1] < 90 && p[2] < 90)
                ++dark;
        }
    return dark;
}

TEST(PortConfigRenderTest, InitialisedDialogIsDrawnWithItsTexts)
{
    ScopedSystemRoot root;
    ScopedEnv admin("ZQ_USER", "SYSTEM");
    ScopedTempDir dir;
    Spooler().Reset();
    Spooler().Install();
    Spooler().SetUpPort(u"https://print.example:8443/QuillonWeb", u"1", u"corp.example", u"", u"0", u"operator");
    void* library = dlopen(ZQ_BUILD_LIB_DIR "/libzqcpui.so", RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = reinterpret_cast<MONITORUI* (*)()>(dlsym(library, "InitializePrintMonitorUI"));
    ASSERT_NE(init, nullptr);
    SetThreadUILanguage(0x0409);

    zq::PixelBuffer image;
    std::map<int, int> dark;
    zq::ui::SetDialogScript(300, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
        const char* keep = std::getenv("ZQ_KEEP_RENDER");
        std::filesystem::path png = keep ? std::filesystem::path(keep) : dir.path() / "dialog300.png";
        std::string error;
        ASSERT_TRUE(zq::ui::SaveWindowPng(dialog, png, &error)) << error;
        zq::PixelBuffer reloaded;
        ASSERT_TRUE(zq::LoadPng(png, reloaded));
        EXPECT_EQ(reloaded.width, image.width);
        EXPECT_EQ(reloaded.height, image.height);
        for (int id : {1004, 1005, 303, 306, 302, 301, 1002, 1001, 304, 1003, 1007, 1006})
            dark[id] = DarkPixels(image, dialog, id);
        zq::ui::ClickButton(GetDlgItem(dialog, 301));
    });
    init()->pfnConfigurePortUI(nullptr, nullptr, u"QPORT1");
    zq::ui::ClearScripts();
    zq::RegisterXcvProvider(kFakeMonitorName, {});
    dlclose(library);

    // 221 x 194 dialog units at base units 6 x 13, and the title bar.
    EXPECT_EQ(image.width, 332);
    EXPECT_EQ(image.height, 315 + zq::ui::kCaptionBarHeight);
    // Labels, buttons and filled boxes carry text; the hidden address field
    // and its label are not drawn.
    for (int id : {1004, 1005, 303, 306, 302, 301, 1002, 1001, 304, 1003})
        EXPECT_GT(dark[id], 15) << "control " << id;
    EXPECT_EQ(dark[1007], 0);
    EXPECT_EQ(dark[1006], 0);
}

} // namespace
} // namespace zq::test
