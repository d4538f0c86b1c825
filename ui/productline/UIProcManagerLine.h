// What the ink and page sub-managers share: the borrowed data manager, the
// owned icon image list with its two group counts, the line's factories, and
// the resource-id tables whose values are the same in both lines. Each table
// is written only while the printer belongs to the sub-manager's own line
// (IsOwnLine), so that in a package holding both sub-managers a record is
// filled by one of them; the derived classes answer what differs.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/WinTypes.h"
#include "platform/ui/CommCtrl.h"
#include "ui/framework/UIProcManagerComponent.h"
#include "ui/productline/ProductLineFactories.h"

class IUIResource;

namespace UICore {
class CUICore;
}

namespace DataMgr {
class CDataManagerCommon;
}

namespace UIProc {

// Product lines as function 158 names them.
namespace ProductLine {
inline constexpr DWORD Ink = 1, Page = 2, Third = 3;
} // namespace ProductLine

// Functions the sub-managers read.
namespace LineFunction {
inline constexpr DWORD Media = 1, Resolution = 3, QualityMode = 5, ColorMode = 6, PaperSource = 7, Item82 = 82,
                       Item95 = 95, ProductLine = 158, QuietMode = 210, Monitor = 222;
} // namespace LineFunction

// The element attribute of the flag word.
inline constexpr SHORT kFlagAttribute = 27;

// The quality-name record as the sub-managers write it: the three string
// ids, the two level-name lists each followed by its count, the string id
// the page line's quality text reads, the custom quality's string id and
// the line's own string id.
namespace QualityNameField {
inline constexpr std::size_t CustomQualityDialog = 0, String1 = 1, String2 = 2, LevelNames = 3, LevelNameCount = 11,
                             SecondLevelNames = 12, SecondLevelNameCount = 20, String3 = 21, CustomQualityString = 22,
                             LineString = 23, Count = 24;
inline constexpr std::size_t ListLength = 8;
} // namespace QualityNameField

class CUIProcManagerLine : public CUIProcManagerComponent {
public:
    explicit CUIProcManagerLine(CProductLineFactories& factories);
    ~CUIProcManagerLine() override;
    CUIProcManagerLine(const CUIProcManagerLine&) = delete;
    CUIProcManagerLine& operator=(const CUIProcManagerLine&) = delete;

    // True when the printer belongs to this sub-manager's line; also before
    // binding and without a settings model.
    virtual bool IsOwnLine() = 0;

    UINT GetContextHelpTextID() override;
    DWORD GetHelpType() override;
    std::unique_ptr<CComCtrl> CreateControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                            UIRes::CUSTControlInfo* node) override;
    std::unique_ptr<CDialogCommon> CreateDialog(DWORD dialogId, CUIDataPackageCommon* package,
                                                UIRes::CUSTInfoBase* opener, CDialogCommon* parent) override;
    std::unique_ptr<CPropertySheetCommon> CreatePropertySheetPage(PFNCOMPROPSHEET callback, HANDLE sheet, WORD dialogId,
                                                                  CUIDataPackageCommon* package) override;
    UINT GetCustomMessageDialogID() override;
    void GetCustomMessageDialogIds(std::span<DWORD> record) override;
    HIMAGELIST GetImageList(double scale) override;
    int GetImageListFirstCount() override { return static_cast<int>(firstCount_); }
    int GetImageListSecondCount() override { return static_cast<int>(secondCount_); }
    void GetCurrentSettingsImageIds(IdRecord record) override;
    void GetPreviewLayoutTable(IdRecord record) override;
    void GetColorAdjustDialogIds(IdRecord record) override;
    UINT GetColorPreviewBitmapID(DWORD kind) override;
    void GetLineIdsA(IdRecord record) override;
    void GetBindingMarginIds(IdRecord record) override;
    void GetNupOrderIds(IdRecord record) override;
    void GetStampDialogIds(IdRecord record, DWORD variant) override;
    void GetPresetIds(IdRecord record) override;
    void GetOutputSettingsIds(IdRecord record) override;
    void GetLineIdsB(IdRecord record) override;
    void GetLanguageComboIds(IdRecord record) override;
    void GetPageOrderIconIds(IdRecord record) override;
    void GetDuplexIds(IdRecord record) override;
    void GetExtendedSettingsDialogIds(IdRecord record) override;
    void GetCurrentSettingsIds(IdRecord record) override;
    void GetPrinterInfoListIds(IdRecord record) override;
    void GetPrinterInfoIds(IdRecord record) override;

    CProductLineFactories& Factories() { return factories_; }

    // A printer opened by its name for reading, closed when the handle goes.
    struct PrinterCloser {
        void operator()(HANDLE printer) const;
    };
    using PrinterHandle = std::unique_ptr<void, PrinterCloser>;
    // The printer of the data manager's printer information opened for
    // reading; null when there is no printer name or it cannot be opened.
    static PrinterHandle OpenPrinterOf(IUIDataManager* dataManager);

protected:
    // Binds the data manager; false for a null one.
    bool Bind(IUIDataManager* dataManager);
    IUIDataManager* Data() const { return dataManager_; }
    UICore::CUICore* Engine() const;
    // The data manager behind the UI's view of it; null for another kind.
    DataMgr::CDataManagerCommon* LineDataManager() const;
    // The bound printer, opened as OpenPrinterOf opens it.
    PrinterHandle OpenBoundPrinter() const { return OpenPrinterOf(dataManager_); }
    LPCWSTR PrinterName() const;
    // True when the printer's line (function 158) is one of the two; false
    // when it cannot be read. Without binding or engine: true.
    bool LineIs(DWORD line, DWORD otherLine);
    bool ReadCurrentElement(DWORD functionId, DWORD* eid) const;
    bool ReadDefaultElement(DWORD functionId, DWORD* eid) const;
    bool SelectElement(DWORD functionId, DWORD eid) const;
    // The logical printer's flags word; 0 without one.
    DWORD LogPrinterFlags() const;
    // The icon width and height of the image list for the scale.
    virtual int IconSize(double scale) const = 0;
    // Sixteen pixels times the scale, truncated.
    static int ScaledIconSize(double scale);
    // The element's name in the UI resources; false when there is none.
    bool ElementName(DWORD functionId, DWORD eid, std::u16string& text) const;
    // The quality-name record of the line; `lineString` goes in the last field.
    void FillQualityNameTable(IdRecord record, WORD lineString);
    // Writes ids from the start of the record, at most the record's length.
    static void Write(IdRecord record, std::span<const WORD> ids);
    // The same when the printer belongs to this line.
    void WriteOwn(IdRecord record, std::span<const WORD> ids);

private:
    DWORD AppendIcons(IUIResource* resources, std::span<const std::pair<UINT, UINT>> ranges);

    IUIDataManager* dataManager_ = nullptr;
    HIMAGELIST imageList_ = nullptr;
    DWORD firstCount_ = 0;
    DWORD secondCount_ = 0;
    CProductLineFactories& factories_;
};

} // namespace UIProc
