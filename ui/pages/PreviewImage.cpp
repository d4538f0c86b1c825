/*
 * Shows a sample bitmap after running it through the colour-adjustment engine. OnInit picks the
 * sample's resource id and shows the plain bitmap; LoadValue then calls Recompute, which reads the
 * settings through CurrentParams, processes the pixels and swaps the result into the control.
 * OnInit has to come first, because Recompute gives up while sampleId_ is 0. The object owns the
 * last computed bitmap in adjusted_ and deletes it when it is replaced or when the control goes.
 */
#include "ui/pages/PreviewImage.h"

#include <array>
#include <vector>

#include "platform/gdi/DIBitmap.h"
#include "platform/gdi/WinGdi.h"
#include "services/LogPrinterSummary.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/ColorAdjustSample.h"
#include "ui/pages/DialogColorManage.h"
#include "uires/UIResource.h"
#include "uires/USTCondition.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

// Slots of the product line's record of sample bitmaps: reference and
// adjusted of colour, of monochrome and of the extended colour mode.
enum SampleSlot : std::size_t {
    // The enumerators are indexes into the array that GetColorPreviewImageIds fills, so their
    // order has to match that record, and kSampleSlots gives its length.
    kColorReference,
    kColorAdjusted,
    kMonoReference,
    kMonoAdjusted,
    kExtendedReference,
    kExtendedAdjusted,
    kSampleSlots,
};

constexpr LONG kGammaScale = 10;
// In the same unit as the printer's gamma: multiplied by kGammaScale, 18 becomes the code 180.
constexpr LONG kFallbackGamma = 18;
// The automatic photo correction of the monochrome mode.
constexpr LONG kPhotoKindAuto = 4;
constexpr LONG kPhotoOn = 1;
constexpr LONG kPhotoContrastLow = 1;
constexpr int32_t kPhotoContrast = 10;
constexpr int32_t kPhotoBrightnessBase = 30;
constexpr int32_t kPhotoBrightnessStep = 10;

int32_t EngineMode(LONG colourMode)
{
    switch (colourMode) {
    case kColorModeMono: return kColorModeToneOnly;
    case kColorModeColor: return kColorModeBalance;
    case kColorModeExtendedColor: return kColorModeExtended;
    // The negative value marks a mode the engine has no counterpart for; CurrentParams tests for
    // it and returns nothing.
    default: return -1;
    }
}

} // namespace

CPreviewImage::CPreviewImage(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                             PreviewForm form)
    : CStaticBitmap(dialog, node, package), form_(form)
{
}

CPreviewImage::~CPreviewImage()
{
    if (adjusted_)
        DeleteObject(adjusted_);
}

UINT CPreviewImage::ChooseSampleId()
{
    DWORD imageId = 0;
    // An image id given on the control's node wins over the product line's record; 0 counts as not
    // given.
    if (GetNode() && GetNode()->GetAttribute(UIRes::USTAttr::ImageId, &imageId) && imageId != 0)
        return imageId;
    if (!GetUIProcManager() || !GetDataManager())
        return 0;
    std::array<WORD, kSampleSlots> ids{};
    GetUIProcManager()->GetColorPreviewImageIds(ids);
    const bool reference = form_ == PreviewForm::Reference;
    LONG mode = 0;
    ReadColorSetting(GetDataManager()->GetUICore(), ColorFunction::Mode, &mode);
    switch (mode) {
    case kColorModeColor: return ids[reference ? kColorReference : kColorAdjusted];
    case kColorModeMono: return ids[reference ? kMonoReference : kMonoAdjusted];
    case kColorModeExtendedColor: return ids[reference ? kExtendedReference : kExtendedAdjusted];
    default: return 0;
    }
}

int CPreviewImage::OnInit()
{
    // Kept for Recompute, which loads the same resource again to get at its raw pixels.
    sampleId_ = ChooseSampleId();
    if (sampleId_ == 0)
        return 1;
    LoadBitmap(sampleId_);
    SetBitmap(sampleId_);
    return 1;
}

void CPreviewImage::LoadValue()
{
    if (form_ == PreviewForm::Adjusted)
        Recompute();
    else if (GetDataManager() &&
             GetDataManager()->GetItemValue(ColorFunction::Mode, 0) == static_cast<DWORD>(kColorModeExtendedColor))
        Recompute();
}

LONG CPreviewImage::GammaCode()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    // Starting from 0 makes a setting that could not be read fall through to the printer's gamma,
    // just like one that was not chosen.
    LONG element = 0;
    ReadColorSetting(engine, ColorFunction::Gamma, &element, form_ == PreviewForm::Reference);
    if (element != 0)
        return kGammaScale * element;
    // No gamma chosen: the printer's own, else the usual 1.8.
    const DataMgr::ILogPrinterSummary* printer = GetDataManager() ? GetDataManager()->GetLogPrinter() : nullptr;
    const DWORD printerGamma = printer ? printer->GetDefaultGamma() : 0;
    return kGammaScale * (printerGamma != 0 ? static_cast<LONG>(printerGamma) : kFallbackGamma);
}

std::optional<ColorAdjustParams> CPreviewImage::CurrentParams()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return std::nullopt;
    const auto value = [engine](DWORD functionId) {
        LONG v = 0;
        ReadColorSetting(engine, functionId, &v);
        return static_cast<int32_t>(v);
    };
    const LONG colourMode = value(ColorFunction::Mode);
    // Value-initialised, so a field that a branch below does not set stays 0 when it reaches the
    // engine.
    ColorAdjustParams params{};
    params.mode = EngineMode(colourMode);
    if (params.mode < 0)
        return std::nullopt;
    params.gamma = GammaCode();
    // The reference form stops here with mode and gamma set and the adjustments at 0, which gives
    // the picture to compare with.
    if (form_ == PreviewForm::Reference)
        return params;
    if (colourMode == kColorModeColor) {
        // The settings count ink while the engine's fields count light, so the signs flip: cyan at
        // +10 gives redOrShadows -10, as more cyan means less red.
        params.redOrShadows = -value(ColorFunction::Cyan);
        params.greenOrHighlights = -value(ColorFunction::Magenta);
        params.blueOrDensity = -value(ColorFunction::Yellow);
        params.brightness = value(ColorFunction::Brightness);
        params.contrast = value(ColorFunction::Contrast);
        params.saturationOrWhiteStep = value(ColorFunction::Saturation);
        return params;
    }
    // With the automatic photo correction on, contrast and brightness come from the photo settings
    // and the manual adjustments below are skipped.
    if (colourMode == kColorModeMono && value(ColorFunction::PhotoKind) == kPhotoKindAuto &&
        value(ColorFunction::PhotoSwitch) == kPhotoOn) {
        LONG v = 0;
        // The low setting gives -10 and other values give +10; a setting that cannot be read
        // leaves the contrast at 0.
        if (ReadColorSetting(engine, ColorFunction::PhotoContrast, &v))
            params.contrast = v == kPhotoContrastLow ? -kPhotoContrast : kPhotoContrast;
        // A higher setting gives a darker picture: 1 yields 30 - 10 = 20, 3 yields 0 and 5 yields
        // -20.
        if (ReadColorSetting(engine, ColorFunction::PhotoBrightness, &v))
            params.brightness = kPhotoBrightnessBase - kPhotoBrightnessStep * v;
        return params;
    }
    // Reached by the extended colour mode, and by monochrome when the automatic photo correction
    // does not apply. Here the shared fields carry shadows, highlights, density and white step
    // instead of colour balance and saturation.
    params.circleX = value(ColorFunction::CircleX);
    params.circleY = value(ColorFunction::CircleY);
    params.brightness = value(ColorFunction::Brightness);
    params.contrast = value(ColorFunction::Contrast);
    params.redOrShadows = value(ColorFunction::Shadows);
    params.greenOrHighlights = value(ColorFunction::Highlights);
    params.blueOrDensity = value(ColorFunction::ExtendedDensity);
    // Values of 2 and above are capped at 1, so 0 stays 0, 1 stays 1 and 3 becomes 1.
    params.saturationOrWhiteStep = value(ColorFunction::WhiteStep) >= 2 ? 1 : value(ColorFunction::WhiteStep);
    return params;
}

bool CPreviewImage::Recompute()
{
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!resources || sampleId_ == 0 || !GetHwnd())
        return false;
    HRSRC found = resources->FindResourceItem(MAKEINTRESOURCEW(sampleId_), RT_BITMAP, 0);
    HGLOBAL loaded = found ? resources->LoadResourceItem(found, RT_BITMAP) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return false;
    // The resource size goes along with the data, so the parser can tell where the sample ends; a
    // sample it rejects ends the method below.
    const std::optional<ColorSample> sample = ColorSampleFromResource(data,
                                                                      resources->GetResourceItemSize(found, RT_BITMAP));
    const std::optional<ColorAdjustParams> params = CurrentParams();
    if (!sample || !params)
        return false;
    // The engine writes into a buffer of its own, because the locked resource is read-only.
    std::vector<uint8_t> destination(ColorImageBytes(sample->image));
    ColorAdjustWork* work = nullptr;
    if (ColorAdjustInit(&sample->image, sample->pixels, &work) != kColorAdjustOk)
        return false;
    const int32_t applied = ColorAdjustApply(&*params, &sample->image, destination.data(), work);
    // Freed before the result is tested, so that the failing path releases the work data too.
    ColorAdjustFree(work);
    if (applied != kColorAdjustOk)
        return false;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(sample->header);
    HDC dc = GetDC(GetHwnd());
    // CBM_INIT makes GDI copy the pixels into the new bitmap, so the buffer may go at the end of
    // the method. The sample's header describes both the bitmap to create and the layout of the
    // pixels.
    HBITMAP made = CreateDIBitmap(dc, header, CBM_INIT, destination.data(),
                                  reinterpret_cast<const BITMAPINFO*>(sample->header), DIB_RGB_COLORS);
    ReleaseDC(GetHwnd(), dc);
    if (!made)
        return false;
    ShowBitmap(made);
    SendMessageW(GetHwnd(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(made));
    // The former bitmap is deleted after the control has been given the new one, so the control is
    // not left showing a freed handle.
    if (adjusted_)
        DeleteObject(adjusted_);
    adjusted_ = made;
    return true;
}

} // namespace UIProc
