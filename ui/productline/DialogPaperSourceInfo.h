// The paper source information dialog: what paper the printer reports in
// each of its paper sources, refreshed every three seconds from the status
// the status monitor stores. Paper text controls (node flag 0x40) stand for
// the paper source of their `eid` and show its source name, media or size
// by their `fid`; the rows of sources the template hides close up.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/framework/DialogCommon.h"
#include "ui/productline/UIProcPaperInfo.h"

namespace UIProc {

inline constexpr UINT_PTR kPaperRefreshTimer = 201;
inline constexpr UINT kPaperRefreshMs = 3000;
// The node flag of a paper text control.
inline constexpr DWORD kPaperTextFlag = 0x40;

// "(210.0 x 297.0 mm)" or "(8.05 x 11.00 inch)" in the locale's number
// format; empty for an entry whose numbers cannot be formatted.
std::u16string PaperDimensionText(LCID locale, const SReportedPaper& entry);

class CDialogPaperSourceInfo : public CDialogCommon {
public:
    CDialogPaperSourceInfo(WORD dialogId, CUIDataPackageCommon* package, UIRes::CUSTDialogInfo* node = nullptr);
    ~CDialogPaperSourceInfo() override;

    int CollectLayoutItems(std::vector<CDialogLayoutItem>* items) override;
    int BuildLayoutGroups(const std::vector<CDialogLayoutItem>* items, CDialogLayout* layout) override;
    int LayoutGroups(CDialogLayout* layout) override;
    int OnInitDialog() override;
    int OnDestroy() override;
    void OnTimer(UINT_PTR timerId) override;

    // Sets the texts of every paper text control from the stored status.
    void RefreshPaperTexts();

protected:
    // The text of one paper text control for the entry; false when the
    // control's function shows nothing of it.
    std::u16string PaperText(DWORD functionId, const SReportedPaper& entry, LCID locale);
    LCID TextLocale();
};

} // namespace UIProc
