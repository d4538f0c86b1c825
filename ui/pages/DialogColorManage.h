// The colour adjustment dialog: tone, colour balance (three sliders, or a
// point on a colour circle with a density), the extended mode's curves and
// two samples that show the adjustment before and after. The circle button
// is disabled so that the mouse over it reaches the dialog, which moves the
// point; the balance sliders and the circle write each other's functions.
// The dialog widens to show the extended part and narrows without it.
#pragma once

#include <vector>

#include "ui/framework/DialogCommon.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

class CColorCirclePicture;

// Functions the dialog and its controls read and write.
namespace ColorFunction {
inline constexpr DWORD Mode = 6;
inline constexpr DWORD Method = 82;
inline constexpr DWORD Gamma = 84;
inline constexpr DWORD Brightness = 85;
inline constexpr DWORD Contrast = 86;
inline constexpr DWORD Saturation = 87;
inline constexpr DWORD Cyan = 88;
inline constexpr DWORD Magenta = 89;
inline constexpr DWORD Yellow = 90;
inline constexpr DWORD CircleSwitch = 91;
inline constexpr DWORD CircleX = 92;
inline constexpr DWORD CircleY = 93;
inline constexpr DWORD Density = 94;
inline constexpr DWORD PhotoKind = 132;
inline constexpr DWORD PhotoSwitch = 305;
inline constexpr DWORD PhotoContrast = 307;
inline constexpr DWORD PhotoBrightness = 308;
inline constexpr DWORD Shadows = 248;
inline constexpr DWORD Highlights = 249;
inline constexpr DWORD WhiteStep = 250;
inline constexpr DWORD ExtendedDensity = 251;
} // namespace ColorFunction

// Colour modes (function 6).
inline constexpr LONG kColorModeMono = 1;
inline constexpr LONG kColorModeColor = 2;
inline constexpr LONG kColorModeExtendedColor = 3;

inline constexpr DWORD kColorManageDialogType = 296;
inline constexpr DWORD kColorCircleType = 256;
inline constexpr int kCircleRadius = 75;
inline constexpr int kCircleRadiusSquared = kCircleRadius * kCircleRadius;
inline constexpr int kCircleSide = 2 * kCircleRadius + 1;

// The value of an integer function, or the current element of a list
// function; false when the engine cannot read it.
bool ReadColorSetting(UICore::CUICore* engine, DWORD functionId, LONG* value, bool defaults = false);

struct CirclePoint {
    int x = 0;
    int y = 0;
    bool operator==(const CirclePoint&) const = default;
};

class CDialogColorManage : public CDialogCommon {
public:
    CDialogColorManage(WORD dialogId, CUIDataPackageCommon* package);

    int OnInitDialog() override;
    LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int RefreshControls(const ControlIdSet* skip) override;

    // Functions 88 to 90 to the circle point and density (92 to 94).
    void BalanceToCircle();
    // The circle point and density (92 to 94) to functions 88 to 90.
    void CircleToBalance();
    // The stored point, x as drawn (mirrored in a right-to-left dialog).
    CirclePoint GetCirclePoint();
    // True when the point lies inside; otherwise moves the coordinate
    // (x when moveX, else y) onto the circle where the other allows it.
    static bool ClampToCircle(CirclePoint* point, bool moveX);
    static bool IsInsideCircle(const CirclePoint& point);
    // Writes the point (drawn coordinates) and the balance it makes; the
    // circle is repainted with its marker. False when it was the point
    // already.
    bool SetCirclePoint(const CirclePoint& point);

    bool IsRightToLeft();
    bool IsExpanded() const { return expanded_ != 0; }
    int GetWidthDifference() const { return widthDifference_; }
    void Expand(bool expand);
    UICore::CUICore* Engine();
    LONG IntValue(DWORD functionId);
    CColorCirclePicture* FindCircle();

private:
    void MeasureWidth();
    void MoveBy(int controlId, int dx, int dwidth);
    void ShowCutOffControls(bool expand);
    // The point under the cursor moves the circle point; focus then goes to
    // the circle's follower control.
    void PointFromMouse();
    void WriteCircle(int x, int y, LONG density);

    int expanded_ = 1;
    int widthDifference_ = 0;
    // The controls the collapsed dialog hides because they lie beyond its
    // edge, shown again when it expands.
    std::vector<HWND> cutOff_;
};

} // namespace UIProc
