// A sample picture of the colour adjustment dialog: the sample bitmap of
// the colour mode run through the colour-adjustment engine, either with the
// tone alone (the reference form, before) or with every adjustment of the
// settings (the adjusted form, after).
#pragma once

#include <optional>

#include "ui/framework/controls/StaticBitmap.h"
#include "ui/pages/ColorAdjust.h"

namespace UIProc {

enum class PreviewForm { Adjusted = 0, Reference = 1 };

class CPreviewImage : public CStaticBitmap {
public:
    CPreviewImage(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, PreviewForm form);
    ~CPreviewImage() override;

    int OnInit() override;
    void LoadValue() override;

    PreviewForm GetForm() const { return form_; }
    UINT GetSampleId() const { return sampleId_; }
    // The engine's parameters of the current settings; nothing for a colour
    // mode without a sample.
    std::optional<ColorAdjustParams> CurrentParams();
    // Runs the sample through the engine and shows the result; false when
    // nothing was shown (no sample, a damaged one or settings the engine
    // refuses), and the control then keeps its picture.
    bool Recompute();
    HBITMAP GetAdjustedBitmap() const { return adjusted_; }

private:
    UINT ChooseSampleId();
    LONG GammaCode();

    PreviewForm form_;
    UINT sampleId_ = 0;
    HBITMAP adjusted_ = nullptr;
};

} // namespace UIProc
