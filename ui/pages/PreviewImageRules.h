// Which bitmaps the preview pictures lay over each other: the numeric rules
// that pick entries of the UI manager's 113-entry image table from the
// current settings, and the scale a picture enlarges its bitmaps by. Pure
// functions of the settings read beforehand, so that every rule can be
// checked without a window.
#pragma once

#include <array>
#include <cstddef>

#include "platform/WinTypes.h"

namespace UIProc {

inline constexpr std::size_t kPreviewImageEntries = 113;
using PreviewImageTable = std::array<WORD, kPreviewImageEntries>;

// Entries of the table the pictures read directly.
namespace PreviewEntry {
inline constexpr std::size_t SheetBase = 0, LandscapeOffset = 29, NotColorOffset = 30;
inline constexpr std::size_t ZoomMark = 73, ZoomMarkTurned = 74;
inline constexpr std::size_t InkColour = 95, InkOther = 96;
inline constexpr std::size_t TrayBase = 97, TrayFeature = 107;
inline constexpr std::size_t KeyColour = 109, SheetKeyColour = 110, Background = 112;
} // namespace PreviewEntry

// The settings the rules read, as the picture found them.
struct SPreviewSettings {
    bool portraitLayout = true;  // the engine's layout rule, without the N-up turn
    bool portraitWithNup = true; // the same, turned by function 20
    DWORD colour = 0;            // item 6
    DWORD orientation = 0;       // item 16
    DWORD reversed = 0;          // item 18
    DWORD multiPage = 0;         // item 20
    DWORD multiPageOrder = 0;    // item 21
    DWORD poster = 0;            // item 23
    DWORD duplex = 0;            // item 26
    DWORD bindingEdge = 0;       // item 27
    DWORD bindingSwitch = 0;     // item 31
    DWORD zoom = 0;              // item 34
    DWORD secondDuplex = 0;      // item 202
    DWORD item213 = 0;           // item 213
    DWORD collateOrder = 0;      // item 462
    DWORD capabilities = 0;      // the logical printer's item 64
    bool paperPortrait = true;   // the paper is not wider than long
    DWORD paperFlag = 0;         // attribute 27 of the current paper element
    DWORD sourceFlag = 0;        // attribute 27 of the current element of function 7
    bool lineFeature = false;    // the data manager's line feature flag
    bool sourceFlagRead = true;  // false when a variant skips the source's flag
};

// The two ids of the tray picture: the tray and the sheet lying in it (0: none).
struct STrayImages {
    WORD tray = 0;
    WORD sheet = 0;
};

// Variants of the tray rule.
enum class TrayRule { Simple, Collate, InkSimple };

WORD SheetImageId(const PreviewImageTable& t, const SPreviewSettings& s);
WORD BindingImageId(const PreviewImageTable& t, const SPreviewSettings& s);
// The finer rule of the picture with every overlay.
WORD BindingImageIdEx(const PreviewImageTable& t, const SPreviewSettings& s);
WORD TrayCoverImageId(const PreviewImageTable& t, const SPreviewSettings& s);
STrayImages TrayImageIds(const PreviewImageTable& t, const SPreviewSettings& s, TrayRule rule);
// The binding edge, else the tray cover, else nothing (0).
WORD SheetOverlayId(const PreviewImageTable& t, const SPreviewSettings& s, WORD bindingId, WORD coverId);
// 0 when the zoom is off.
WORD ZoomMarkId(const PreviewImageTable& t, const SPreviewSettings& s);
// printMode: the current element of function 463 (1 to 7, else no image).
WORD ModeImageId(const PreviewImageTable& t, const SPreviewSettings& s, DWORD printMode);
WORD InkImageId(const PreviewImageTable& t, DWORD inkElement);

inline constexpr double kPreviewScaleFactor = 0.8;
inline constexpr double kPreviewScaleFactorEx = 0.9;
// min(rectangle width / bitmap width, rectangle height / bitmap height) times
// the factor, never below 1: pictures are enlarged, never reduced. An empty
// bitmap or rectangle gives 1.
double PreviewScale(const RECT& area, int bitmapWidth, int bitmapHeight, double factor);

} // namespace UIProc
