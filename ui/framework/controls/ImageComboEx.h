// An extended combo box with one image per element, built once into a strip
// at initialisation: a normal image list and a greyed one, which a disabled
// or hidden combo shows. Derived combos draw the images (colour swatches,
// element icons); a failed build leaves the combo without images.
#pragma once

#include <map>

#include "platform/ui/CommCtrl.h"
#include "settings/NodeDataAccessor.h"
#include "ui/framework/controls/ComboEx.h"

class IUIResource;

namespace UIProc {

// Where the strip of one image build comes from.
namespace StripSource {
inline constexpr int Memory = -1; // drawn in memory
} // namespace StripSource

// The state of one image build.
struct ImageStripContext {
    HDC windowDc = nullptr;
    HDC memoryDc = nullptr;
    HBITMAP strip = nullptr;
    HGDIOBJ previous = nullptr;
    int count = 0;
    IUIResource* resources = nullptr;
    DWORD savedLayout = 0;
};

class CImageComboEx : public CComboEx {
public:
    CImageComboEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CImageComboEx() override;

    int AdjustState(int state) override;
    int SetItemData(int index, DWORD value) override;
    void MeasureDropWidth(HDC dc, HFONT font) override;
    int OnInit() override;

    virtual int BuildImageLists();
    virtual int SelectImageList(int normal);
    virtual int GetImageSize(SIZE* size);
    virtual HIMAGELIST CreateImageList(const SIZE& size, int count);
    virtual int AddToImageList(HIMAGELIST list, HBITMAP bitmap);
    virtual void DestroyImageList(HIMAGELIST& list);
    virtual int BeginImageStrip(ImageStripContext& context, int count);
    virtual int DrawItemImage(ImageStripContext& context, int index, const UICore::CNodeDataAccessor& element);
    virtual int EndImageStrip(ImageStripContext& context, int ok);
    virtual int GreyBitmap(HDC dc, HBITMAP bitmap);

    void ReleaseImages();
    HIMAGELIST GetNormalList() const { return normal_; }
    HIMAGELIST GetGreyedList() const { return greyed_; }
    // The index of the element's image, -1 when it has none.
    int ImageIndexOf(DWORD eid) const;

protected:
    void SetStripSource(int source) { stripSource_ = source; }
    HIMAGELIST& NormalList() { return normal_; }
    HIMAGELIST& GreyedList() { return greyed_; }
    // Sends the list to the window; the first call remembers what it replaced.
    void SendImageList(HIMAGELIST list, bool remember);

private:
    HIMAGELIST normal_ = nullptr;
    HIMAGELIST greyed_ = nullptr;
    HIMAGELIST original_ = nullptr;
    bool rememberedOriginal_ = false;
    std::map<DWORD, int> indexOfElement_;
    int stripSource_ = StripSource::Memory;
};

} // namespace UIProc
