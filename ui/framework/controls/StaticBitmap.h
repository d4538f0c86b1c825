// A static bitmap from the UI resources, enlarged like the icons: by its own
// fit scale when the node's flag asks for it, else by the shared image scale.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CStaticBitmap : public CStatic {
public:
    using CStatic::CStatic;
    ~CStaticBitmap() override;

    int OnInit() override;
    void LoadBitmap(UINT id);
    void ShowBitmap(HBITMAP bitmap);
    void SetBitmap(UINT id);
    double CalcFitScale(int width, int height);
    HBITMAP GetBitmap() const { return bitmap_; }

private:
    bool ReplaceBitmap(UINT id);

    double ownScale_ = 1.0;
    HBITMAP bitmap_ = nullptr;
};

} // namespace UIProc
