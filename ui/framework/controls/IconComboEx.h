// An extended combo box that shows each element's icon, 40 x 25 at the UI
// manager's image scale, and the element's disabled icon in the greyed list.
#pragma once

#include "ui/framework/controls/ImageComboEx.h"

namespace UIProc {

class CIconComboEx : public CImageComboEx {
public:
    CIconComboEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int SelectImageList(int normal) override;
    int GetImageSize(SIZE* size) override;
    HIMAGELIST CreateImageList(const SIZE& size, int count) override;
    int DrawItemImage(ImageStripContext& context, int index, const UICore::CNodeDataAccessor& element) override;
    int EndImageStrip(ImageStripContext& context, int ok) override;
};

} // namespace UIProc
