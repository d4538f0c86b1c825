// An icon combo whose items are entries of a merged list rather than the
// elements of one function: each item's icon is chosen from its entry, and
// the image lists are rebuilt whenever the list is.
#pragma once

#include <vector>

#include "ui/framework/controls/IconComboEx.h"

namespace UIProc {

// The icons of one item: 0 for an item without an image.
struct SEntryImage {
    DWORD normal = 0;
    DWORD greyed = 0;
};

class CEntryIconComboEx : public CIconComboEx {
public:
    using CIconComboEx::CIconComboEx;

    // Builds both image lists from the items' icons, one image per distinct
    // icon, and gives each item its image. A failed build releases the lists
    // and leaves the items without images.
    int BuildImageLists() override;
    // The image index of item i; -1 for none.
    int ItemImage(int index);

protected:
    // One pair per combo item, in item order.
    virtual std::vector<SEntryImage> ItemImages() = 0;
    // The state the control shows, with the image list that fits it.
    int ShowState(int state);
};

} // namespace UIProc
