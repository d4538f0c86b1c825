// The ink line's "where to buy" button: it opens the maker's ink order page
// in the browser, with the model, the installed inks and their levels in the
// query. Hidden when no order address is configured or the printer is in an
// ink subscription.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/framework/controls/Button.h"

namespace CommuUtil {
class CBidiInk;
}

namespace UIProc {

struct SInkOrderQuery;

// The word that names the web portal as the order address.
inline constexpr char16_t kPortalOrderWord[] = u"GOORVIX";

class CInkOrderButton : public CButton {
public:
    CInkOrderButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CInkOrderButton() override;

    int OnInit() override;
    int OnClick() override;
    int AdjustState(int state) override;

    // A value of the order key, asked of the language module first and of
    // the machine's registry then; nothing when neither has it.
    std::optional<std::u16string> GetOrderRegistryValue(const char16_t* valueName);

    DWORD HasOrderUrl() const { return hasOrderUrl_; }
    DWORD IsPortalOrder() const { return portalOrder_; }
    const std::u16string& OrderUrl() const { return orderUrl_; }
    const CommuUtil::CBidiInk* InkStatus() const { return inkStatus_.get(); }

private:
    // The monitor's communication library answers the portal address.
    bool OffersPortalAddress();
    void MakeInkStatus();
    // The query's inputs from the model, the status and the site number.
    void FillQuery(SInkOrderQuery& query);
    bool IsSubscribed();

    DWORD hasOrderUrl_ = 0;
    DWORD portalOrder_ = 0;
    std::u16string orderUrl_;
    std::unique_ptr<CommuUtil::CBidiInk> inkStatus_;
};

} // namespace UIProc
