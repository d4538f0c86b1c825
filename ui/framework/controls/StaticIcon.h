// A static icon chosen by the current element of the control's function
// (its `iconid`), else the node's image. The icon is enlarged to suit the
// control: by the control's own fit scale when the node's flag asks for it,
// else by the UI manager's shared image scale. The setting-indicator icons
// derive from it and choose their image from the product line's id records.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

// A node whose flag has this bit fits its image to its own template area.
inline constexpr DWORD kFitToControl = 0x80000;
// An image id that names no image and so clears the icon.
inline constexpr WORD kNoImage = 0xFFFF;

class CStaticIcon : public CStatic {
public:
    using CStatic::CStatic;
    ~CStaticIcon() override;

    int OnInit() override;
    void LoadValue() override;
    virtual double GetIconScale();

    void SetIcon(UINT id);
    void SetIconFitted(UINT id);
    HICON GetIcon() const { return icon_; }
    double GetOwnScale() const { return ownScale_; }
    WORD GetDefaultIconId() const { return defaultIconId_; }

protected:
    // Fits the control to the icon of the id and shows it; once while the
    // control has not been fitted, or every time.
    void ShowFitted(UINT id, bool everyTime);
    // The own fit scale of the current icon, cached.
    double ComputeOwnScale();
    // UI manager, data manager and settings engine are all there.
    bool HasSettings();
    // The current value of a function (0 without data manager).
    DWORD Value(DWORD functionId);

private:
    bool LoadIconOf(UINT id);
    bool IconSize(int* width, int* height);

    int fitted_ = 0;
    HICON icon_ = nullptr;
    double ownScale_ = 1.0;
    WORD defaultIconId_ = 0;
};

} // namespace UIProc
