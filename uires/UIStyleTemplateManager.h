// The UI style template of one printer in the form the UI reads it: the
// records of the document pages, device pages, dialogs and messages in
// template order, the message lookups, and the engine and region code with
// which the UI resources look names up. Made empty by the data manager and
// initialised once; records handed out live as long as the manager.
#pragma once

#include <memory>
#include <vector>

#include "platform/WinTypes.h"
#include "settings/USTInfo.h"
#include "uires/USTDialogInfo.h"
#include "uires/USTMessageInfo.h"
#include "uires/USTPropertySheetInfo.h"

class IFilePath;

namespace UICore {
class CUICore;
}

namespace UIRes {

// Path ids of the style template: its XML, the driver's own XML when the
// queue has none, and the compiled image.
inline constexpr DWORD kStyleXmlPathId = 3;
inline constexpr DWORD kStyleFallbackXmlPathId = 22;
inline constexpr DWORD kStyleImagePathId = 20;
// A message reached by its id alone is not shown when its flag has this bit.
inline constexpr DWORD kMessageOffByIdAlone = USTFlag::MessageOffByIdAlone;

class CUIStyleTemplateManager {
public:
    CUIStyleTemplateManager();
    virtual ~CUIStyleTemplateManager();
    CUIStyleTemplateManager(const CUIStyleTemplateManager&) = delete;
    CUIStyleTemplateManager& operator=(const CUIStyleTemplateManager&) = delete;

    // 1 when the template was loaded and all four sections read; 0 for a
    // missing argument, a template that cannot be loaded or a missing
    // section (the lists read so far stay).
    int Initialize(HANDLE printer, IFilePath* paths, UICore::CUICore* engine, WCHAR region);
    // After a product-line switch: the engine and path manager of the new
    // line; the loaded records stay.
    void Rebind(UICore::CUICore* engine, IFilePath* paths);

    // The first document page whose `did`, read as 16 bits, is the id, else
    // the first such device page; never a dialog.
    CUSTPropertySheetInfo* FindPropertySheetInfo(WORD did) const;
    // The first dialog whose `did` is did and whose `fid` is fid where both
    // are non-zero (a dialog without `fid` matches any).
    CUSTDialogInfo* FindDialogInfo(DWORD did, DWORD fid) const;
    CUSTMessageInfo* FindMessageInfo(DWORD mid);
    // The sub-case keyed subIid of the case keyed iid of the message, or the
    // case when no sub-case matches; null without such a case.
    CUSTMessageInfo* FindMessageCaseInfo(DWORD mid, DWORD iid, DWORD subIid);

    const std::vector<std::unique_ptr<CUSTPropertySheetInfo>>& DocumentPages() const { return documentPages_; }
    const std::vector<std::unique_ptr<CUSTPropertySheetInfo>>& DevicePages() const { return devicePages_; }
    const std::vector<std::unique_ptr<CUSTDialogInfo>>& Dialogs() const { return dialogs_; }
    const std::vector<std::unique_ptr<CUSTMessageInfo>>& Messages() const { return messages_; }

    UICore::CUICore* GetUICore() const { return engine_; }
    IFilePath* GetFilePathManager() const { return paths_; }
    WCHAR GetRegionCode() const { return region_; }
    DWORD IsInitialized() const { return initialized_; }

private:
    UICore::CUICore* engine_ = nullptr;
    IFilePath* paths_ = nullptr;
    DWORD initialized_ = 0;
    std::unique_ptr<UICore::CUSTInfo> loader_;
    std::vector<std::unique_ptr<CUSTPropertySheetInfo>> documentPages_;
    std::vector<std::unique_ptr<CUSTPropertySheetInfo>> devicePages_;
    std::vector<std::unique_ptr<CUSTDialogInfo>> dialogs_;
    std::vector<std::unique_ptr<CUSTMessageInfo>> messages_;
    WCHAR region_ = 0;
};

} // namespace UIRes
