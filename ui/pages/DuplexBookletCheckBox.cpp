/*
 * Stores the check box, then reloads both binding-margin controls from the settings, so that they
 * show what the settings hold after the booklet change. The base store must come first, because
 * the margins are read after it.
 */
#include "ui/pages/DuplexBookletCheckBox.h"

#include <array>

#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DuplexBindingMarginSpinText.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {

int CDuplexBookletCheckBox::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                                       DWORD extra)
{
    const int stored = CCheckBox::StoreValue(mode, messages, optionA, optionB, extra);
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!stored || !manager || !GetDialog())
        return stored;
    std::array<WORD, 2> ids{};
    manager->GetBindingMarginIds(IdRecord(ids.data(), ids.size()));
    auto* first = dynamic_cast<CDuplexBindingMarginSpinText*>(GetDialog()->FindControl(ids[0]));
    auto* second = dynamic_cast<CDuplexBindingMarginSpinText*>(GetDialog()->FindControl(ids[1]));
    if (!first || !second)
        return stored;
    IUIDataManager* data = GetDataManager();
    auto margin = [&](DWORD fid) {
        const auto value = static_cast<LONG>(ItemValue(data, fid));
        // The settings hold tenths of a millimetre, but SetMargin expects the unit on display:
        // with MarginUnit 1, a stored 254 is passed on as 100 hundredths of an inch.
        return ItemValue(data, LayoutFid::MarginUnit) == 1 ? TenthsMmToHundredthsInch(value) : value;
    };
    first->SetMargin(margin(LayoutFid::BindingMargin));
    second->SetMargin(margin(LayoutFid::PartnerMargin));
    return stored;
}

} // namespace UIProc
