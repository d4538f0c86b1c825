/*
 * Warns in the dialog when the custom size, or a size in the paper size function's list, falls
 * outside the source range, and empties the text otherwise.
 */
#include "ui/pages/StaticMessageUserPaperSize.h"

#include "settings/UICore.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using namespace UserPaper;

void CStaticMessageUserPaperSize::LoadValue()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog || !dialog->Engine())
        return;
    bool outside = dialog->IsOutsideSourceRange(kCustomSizeEid, 0, false, false) != 0;
    UICore::AccessorList sizes;
    dialog->Engine()->GetElementList(kPaperFid, &sizes, 1);
    // Once one size is outside, the short circuit skips the remaining queries.
    for (const UICore::CNodeDataAccessor& size : sizes)
        outside = outside || dialog->IsOutsideSourceRange(size.id2, 0, false, false);
    SetText(outside ? dialog->PaperIdString(PaperIdEntry::OutsideSourceText).c_str() : u"");
}

} // namespace UIProc
