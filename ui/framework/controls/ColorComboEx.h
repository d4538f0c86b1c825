// An extended combo box with a colour swatch per element, from the
// element's red, green and blue attributes.
#pragma once

#include "ui/framework/controls/ImageComboEx.h"

namespace UIProc {

class CColorComboEx : public CImageComboEx {
public:
    using CImageComboEx::CImageComboEx;

    int BeginImageStrip(ImageStripContext& context, int count) override;
    int DrawItemImage(ImageStripContext& context, int index, const UICore::CNodeDataAccessor& element) override;
    // 0 (colour 0) unless the element has all three attributes.
    virtual int GetElementColor(COLORREF* color, const UICore::CNodeDataAccessor& element);
};

} // namespace UIProc
