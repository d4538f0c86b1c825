// The colour-keyed copy: key pixels of the source leave the destination as it
// was, the others land stretched like StretchBlt's; the image library that
// exports it can be made missing so that callers' fallbacks run.
#include "platform/gdi/TransparentBlt.h"

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WinError.h"
#include "tests/platform/GdiTest.h"

namespace {

using zq::test::DibShape;
using zq::test::MemSurface;

// Differs from the white of the destination and from both painted colours, so a key pixel copied
// by mistake shows up as ink.
constexpr COLORREF kKey = RGB(0, 128, 128);
constexpr COLORREF kGdiTransparentBltRed = RGB(255, 0, 0);
constexpr COLORREF kGdiTransparentBltBlue = RGB(0, 0, 255);
constexpr COLORREF kGdiTransparentBltWhite = RGB(255, 255, 255);

// A 4 x 4 source: the key everywhere but a red pixel at (1, 1) and a blue one at (2, 3).
void PaintSource(MemSurface& source)
{
    // All sixteen pixels are set to the key first and the two coloured ones last; in the other
    // order the loop would wipe them out.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(source.dc, x, y, kKey);
    SetPixel(source.dc, 1, 1, kGdiTransparentBltRed);
    SetPixel(source.dc, 2, 3, kGdiTransparentBltBlue);
}

TEST(GdiTransparentBltTest, KeyPixelsLeaveTheDestinationAndTheOthersAreCopied)
{
    MemSurface source(DibShape{4, 4, 24});
    MemSurface dest(DibShape{10, 10, 24});
    PaintSource(source);
    // The destination starts at (3, 2), so the red source pixel (1, 1) lands on (4, 3) and the
    // blue one (2, 3) on (5, 5).
    ASSERT_TRUE(TransparentBlt(dest.dc, 3, 2, 4, 4, source.dc, 0, 0, 4, 4, kKey));
    EXPECT_EQ(GetPixel(dest.dc, 4, 3), kGdiTransparentBltRed);
    EXPECT_EQ(GetPixel(dest.dc, 5, 5), kGdiTransparentBltBlue);
    // Ink here means pixels that differ from the given white.
    const auto ink = dest.ink(kGdiTransparentBltWhite);
    EXPECT_EQ(ink.count, 2) << "only the two pixels that are not the key";
}

TEST(GdiTransparentBltTest, AStretchedCopyKeepsWholeSourcePixels)
{
    MemSurface source(DibShape{4, 4, 24});
    MemSurface dest(DibShape{16, 16, 24});
    PaintSource(source);
    ASSERT_TRUE(TransparentBlt(dest.dc, 0, 0, 8, 8, source.dc, 0, 0, 4, 4, kKey));
    // At twice the size, source pixel (x, y) covers columns 2x to 2x + 1 and rows 2y to 2y + 1.
    // Red at (1, 1) fills 2 to 3 both ways; blue at (2, 3) fills columns 4 to 5 and rows 6 to 7.
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            EXPECT_EQ(GetPixel(dest.dc, x, y), kGdiTransparentBltRed) << x << "," << y;
    EXPECT_EQ(GetPixel(dest.dc, 4, 6), kGdiTransparentBltBlue);
    EXPECT_EQ(GetPixel(dest.dc, 5, 7), kGdiTransparentBltBlue);
    // A smoothing stretch would mix the key into neighbouring pixels and raise this count above 8.
    EXPECT_EQ(dest.ink(kGdiTransparentBltWhite).count, 8) << "two source pixels, four destination pixels each";
}

TEST(GdiTransparentBltTest, AnotherKeyLetsThePreviousKeyColourThrough)
{
    MemSurface source(DibShape{4, 4, 24});
    MemSurface dest(DibShape{4, 4, 24});
    PaintSource(source);
    // With red as the key, the red pixel is skipped and the former key colour is copied like any
    // other.
    ASSERT_TRUE(TransparentBlt(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, 4, 4, kGdiTransparentBltRed));
    EXPECT_EQ(GetPixel(dest.dc, 1, 1), kGdiTransparentBltWhite);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), kKey);
    EXPECT_EQ(GetPixel(dest.dc, 2, 3), kGdiTransparentBltBlue);
}

TEST(GdiTransparentBltTest, BadContextsAndSizesFailWithTheirCause)
{
    MemSurface source(DibShape{4, 4, 24});
    MemSurface dest(DibShape{4, 4, 24});
    // Cleared so that the first code read below is known to come from the failed copy.
    SetLastError(0);
    EXPECT_FALSE(TransparentBlt(dest.dc, 0, 0, 0, 4, source.dc, 0, 0, 4, 4, kKey));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // StretchBlt would treat a negative width as mirroring; here it is refused as a parameter
    // error.
    EXPECT_FALSE(TransparentBlt(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, -4, 4, kKey));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A value that is no context is reported as a bad handle, distinct from the bad sizes above.
    EXPECT_FALSE(TransparentBlt(dest.dc, 0, 0, 4, 4, reinterpret_cast<HDC>(0x1234), 0, 0, 4, 4, kKey));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(dest.ink(kGdiTransparentBltWhite).count, 0) << "a failed copy draws nothing";
}

using TransparentBltFn = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

TEST(GdiTransparentBltTest, TheImageLibraryOfTheSystemFolderExportsIt)
{
    HMODULE library = LoadLibraryW(u"C:\\Windows\\System32\\Msimg32.dll");
    ASSERT_NE(library, nullptr);
    TransparentBltFn entry = nullptr;
    EXPECT_TRUE(zq::BindProc(library, "TransparentBlt", entry));
    // The looked-up address must equal the directly linked function, so callers of either reach
    // the same code.
    EXPECT_EQ(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(&TransparentBlt));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(GdiTransparentBltTest, AMissingSystemLibraryFailsToLoadUntilTheSwitchIsCleared)
{
    // The name is given in capitals while the loads below use lower case, a full path or no
    // extension; all of them have to match it.
    zq::SetMissingSystemLibrary(u"MSIMG32.DLL");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\msimg32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(u"msimg32"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"msimg32.dll"), nullptr);
    HMODULE gdi = LoadLibraryW(u"gdi32.dll");
    EXPECT_NE(gdi, nullptr) << "the other system libraries still load";
    if (gdi)
        FreeLibrary(gdi);
    // The switch stays on until it is cleared. The checks above use EXPECT, so a failure among
    // them still reaches this line and the library does not remain missing for later tests.
    zq::SetMissingSystemLibrary(u"");
    HMODULE library = LoadLibraryW(u"msimg32.dll");
    EXPECT_NE(library, nullptr);
    if (library)
        FreeLibrary(library);
}

} // namespace
