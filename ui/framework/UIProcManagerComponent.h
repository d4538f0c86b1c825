// The questions that depend on the product line, asked of the UI manager and
// of each product-line sub-manager in the same terms. The UI manager answers
// a value query with the first non-zero (or non-null) answer of its
// sub-managers and a record query or a notification by asking every one of
// them; a sub-manager answers only for its own product line, so a record is
// filled once. Records are arrays of 16-bit resource ids whose layout belongs
// to each product line; the caller zeroes one before asking.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/WinTypes.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/CommCtrl.h"

namespace UIRes {
class CUSTControlInfo;
class CUSTInfoBase;
} // namespace UIRes

namespace UIProc {

class CComCtrl;
class CDialogCommon;
class CPropertySheetCommon;
class CUIDataPackageCommon;
class IUIDataManager;

using IdRecord = std::span<WORD>;

// The current-settings record: the two caption string ids of the
// current-settings button (it shows one or the other by the window's state)
// and the dialog id of the current-settings window.
namespace CurrentSettingsField {
inline constexpr std::size_t FirstCaption = 0, SecondCaption = 1, DialogId = 2, Count = 3;
} // namespace CurrentSettingsField

class CUIProcManagerComponent {
public:
    virtual ~CUIProcManagerComponent() = default;

    virtual int Initialize(IUIDataManager* dataManager) = 0;
    virtual UINT GetContextHelpTextID() = 0;
    virtual DWORD GetHelpType() = 0;
    virtual std::unique_ptr<CComCtrl> CreateControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                                    UIRes::CUSTControlInfo* node) = 0;
    virtual std::unique_ptr<CDialogCommon> CreateDialog(DWORD dialogId, CUIDataPackageCommon* package,
                                                        UIRes::CUSTInfoBase* opener, CDialogCommon* parent) = 0;
    virtual std::unique_ptr<CPropertySheetCommon> CreatePropertySheetPage(PFNCOMPROPSHEET callback, HANDLE sheet,
                                                                          WORD dialogId,
                                                                          CUIDataPackageCommon* package) = 0;
    virtual UINT GetCustomMessageDialogID() = 0;
    virtual void GetCustomMessageDialogIds(std::span<DWORD> record) = 0;
    virtual int GetSupportUrl(DWORD kind, DWORD flags, LPWSTR buffer, DWORD capacity) = 0;
    virtual HIMAGELIST GetImageList(double scale) = 0;
    virtual int GetImageListFirstCount() = 0;
    virtual int GetImageListSecondCount() = 0;
    virtual void GetCurrentSettingsImageIds(IdRecord record) = 0;
    virtual void GetPreviewImageIds(IdRecord record) = 0;
    virtual void GetPreviewLayoutTable(IdRecord record) = 0;
    virtual void GetColorAdjustDialogIds(IdRecord record) = 0;
    virtual void GetQualityIconIds(IdRecord record) = 0;
    virtual int IsFixedQualityIcon() = 0;
    virtual int IsCurrentMediaMarked() = 0;
    virtual void GetDirectionIconIds(IdRecord record) = 0;
    virtual UINT GetColorPreviewBitmapID(DWORD kind) = 0;
    virtual void GetColorPreviewImageIds(IdRecord record) = 0;
    virtual void GetColorCircleImageIds(IdRecord record) = 0;
    virtual void GetLineIdsA(IdRecord record) = 0;
    virtual void GetBindingMarginIds(IdRecord record) = 0;
    virtual void GetNupOrderIds(IdRecord record) = 0;
    virtual void GetStampDialogIds(IdRecord record, DWORD variant) = 0;
    virtual void GetPresetIds(IdRecord record) = 0;
    virtual void GetOutputSettingsIds(IdRecord record) = 0;
    virtual void GetPaperSizeIds(IdRecord record) = 0;
    virtual void GetLineIdsB(IdRecord record) = 0;
    virtual void GetLanguageComboIds(IdRecord record) = 0;
    virtual void GetPageOrderIconIds(IdRecord record) = 0;
    virtual void GetSortIconIds(IdRecord record) = 0;
    virtual void GetFinishingPreviewIds(IdRecord record) = 0;
    virtual void GetLineIdsC(IdRecord record) = 0;
    virtual void GetPaperSourceIds(IdRecord record) = 0;
    virtual void GetQualityNameTable(IdRecord record) = 0;
    virtual void GetQualityText(std::u16string& text, DWORD rtlReading) = 0;
    virtual void GetDuplexIds(IdRecord record) = 0;
    virtual void GetExtendedSettingsDialogIds(IdRecord record) = 0;
    virtual void GetCurrentSettingsIds(IdRecord record) = 0;
    virtual void GetPrinterInfoListIds(IdRecord record) = 0;
    virtual void GetPrinterInfoIds(IdRecord record) = 0;
    virtual int NeedsPaperSourceCheck(CPropertySheetCommon* page, DWORD first, DWORD second) = 0;
    virtual UINT GetPaperSourceInfoDialogID() = 0;
    virtual UINT GetPaperAlertDialogID() = 0;
    virtual void OnSettingsReset() = 0;
};

} // namespace UIProc
