/*
 * Runs the UI side of one open sheet: it holds the sub-managers that answer for the product line
 * and opens dialogs, messages, help and the web-portal address for its callers. Sub-managers are
 * added first, since Initialize asks them for the help type and then passes them the data manager.
 * That data manager is a plain pointer, null until Initialize, and it must outlive this object.
 * The theme wrapper and the applet log are made on first use.
 */
#include "ui/framework/UIProcManagerCommon.h"

#include <algorithm>
#include <new>
#include <optional>

#include "datamgr/MessageDescription.h"
#include "formats/LMWInterface.h"
#include "platform/Locale.h"
#include "platform/WideString.h"
#include "platform/ui/WinUser.h"
#include "services/DllModule.h"
#include "services/FilePath.h"
#include "services/ZQMLManager.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "ui/framework/CurrentSettingsDisabled.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/MessageDlg.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"
#include "uires/UIStyleTemplateManager.h"

namespace UIProc {
namespace {

constexpr int kNotShown = IDCANCEL;
constexpr DWORD kLanguageModeThree = 3;
// Options the web-portal module is asked with.
constexpr char16_t kPortalOptions[] = u"CLK=0";

using GetUrlFn = int (*)(BYTE kind, LPCWSTR name, LPCWSTR options, LPWSTR* url);
using FreeUrlFn = void (*)(LPWSTR url);

// Keeps a missing key apart from a key whose value is 0.
std::optional<DWORD> Optional(const DWORD* value) { return value ? std::optional<DWORD>(*value) : std::nullopt; }

} // namespace

CUIProcManagerCommon::CUIProcManagerCommon(DWORD mayChangeSettings) : mayChangeSettings_(mayChangeSettings)
{
    RegisterFrameworkFactories(factories_);
}

CUIProcManagerCommon::~CUIProcManagerCommon()
{
    // The current-settings window goes before the sub-managers, so questions it asks while closing
    // can still reach them.
    presets_.clear();
    themeWrapper_.reset();
    appletLog_.reset();
    currentSettings_.reset();
    subManagers_.clear();
}

UICore::CUICore* CUIProcManagerCommon::Engine() const { return dataManager_ ? dataManager_->GetUICore() : nullptr; }

int CUIProcManagerCommon::AddSubManager(std::unique_ptr<CUIProcManagerComponent> subManager)
{
    if (!subManager)
        return 0;
    // If the list cannot grow, it stays as it was and the sub-manager is freed on return.
    try {
        subManagers_.push_back(std::move(subManager));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CUIProcManagerCommon::LoadHelp(IFilePath* paths)
{
    WCHAR module[kPathChars] = {};
    WCHAR resources[kPathChars] = {};
    // Both paths are resolved before the module is loaded, so a missing one leaves nothing loaded.
    if (!paths->GetPath(kHelpModulePathId, module, kPathChars, nullptr) ||
        !paths->GetPath(kHelpResourcePathId, resources, kPathChars, nullptr))
        return 0;
    const DWORD helpType = GetHelpType();
    if (!help_.HelpModule().Load(module, false))
        return 0;
    return help_.InitializeHelpDll(resources, helpType) == 1 ? 1 : 0;
}

// The UI cannot open without its help module.
int CUIProcManagerCommon::Initialize(IUIDataManager* dataManager)
{
    if (!dataManager)
        return 0;
    dataManager_ = dataManager;
    IFilePath* paths = dataManager->GetFilePathManager();
    if (!paths || !LoadHelp(paths))
        return 0;
    region_ = dataManager->GetRegionCode();
    presets_.clear();
    for (const auto& subManager : subManagers_)
        subManager->Initialize(dataManager);
    return 1;
}

void CUIProcManagerCommon::SetCurrentSettingsWindow(std::unique_ptr<CDialogCommon> window)
{
    currentSettings_ = std::move(window);
}

int CUIProcManagerCommon::RunDialog(CDialogCommon* parent, CUIDataPackageCommon* package, DWORD dialogId)
{
    // Declared before the dialog, so it ends after the dialog object is gone, on the early return
    // too.
    CurrentSettingsDisabled disabled(currentSettings_.get());
    std::unique_ptr<CDialogCommon> dialog = CreateDialog(dialogId, package, nullptr, parent);
    if (!dialog || !dialog->CanOpen())
        return kNotShown;
    return static_cast<int>(dialog->DoModal(parent));
}

int CUIProcManagerCommon::ShowMessage(DWORD messageId, CDialogCommon* parent, CUIDataPackageCommon* package,
                                      std::span<const UIRes::SFormatArgument> arguments, DWORD functionId, DWORD eid,
                                      const DWORD* caseKey, const DWORD* subCaseKey)
{
    if (!dataManager_)
        return kNotShown;
    // Three cases show no box and give kNotShown: no description can be built, the description
    // says not to show, or its text is empty.
    DataMgr::MessageDescription description;
    DWORD show = 0;
    if (!DataMgr::BuildUSTMessageDescription(dataManager_, messageId, &description, &show, functionId, eid,
                                             Optional(caseKey), Optional(subCaseKey)))
        return kNotShown;
    if (!show || description.text.empty())
        return kNotShown;
    CurrentSettingsDisabled disabled(currentSettings_.get());
    // The formatter keeps capacity - 1 characters: the text is cut at 519.
    description.text = UIRes::FormatResourceText(description.text, arguments, kMessageBufferChars);
    if (!package)
        return kNotShown;
    CMessageDlg message(package);
    return message.Show(parent, &description);
}

DWORD CUIProcManagerCommon::GetMessageFlag(DWORD messageId)
{
    UIRes::CUIStyleTemplateManager* templates = dataManager_ ? dataManager_->GetStyleTemplateManager() : nullptr;
    UIRes::CUSTMessageInfo* node = templates ? templates->FindMessageInfo(messageId) : nullptr;
    DWORD flag = 0;
    if (node)
        node->GetAttribute(UIRes::USTAttr::Flag, &flag);
    return flag;
}

int CUIProcManagerCommon::GetMessageCaseFlag(DWORD messageId, DWORD caseKey, DWORD subCaseKey, DWORD* flag)
{
    UIRes::CUIStyleTemplateManager* templates = dataManager_ ? dataManager_->GetStyleTemplateManager() : nullptr;
    if (!templates || !flag)
        return 0;
    // The node of the exact case wins over the message's general node. With neither, 0 is returned
    // and the caller's flag stays untouched; once a node is found the flag is cleared before it is
    // read.
    UIRes::CUSTMessageInfo* node = templates->FindMessageCaseInfo(messageId, caseKey, subCaseKey);
    if (!node)
        node = templates->FindMessageInfo(messageId);
    if (!node)
        return 0;
    *flag = 0;
    node->GetAttribute(UIRes::USTAttr::Flag, flag);
    return 1;
}

void CUIProcManagerCommon::ShowContextHelp(HWND window, DWORD helpId)
{
    IUIResource* resources = dataManager_ ? dataManager_->GetUIResource() : nullptr;
    std::u16string menuText;
    // Without resources the menu text stays empty and the help is still shown.
    if (resources)
        resources->LoadString(GetContextHelpTextID(), menuText);
    help_.SetMenuText(menuText);
    help_.ShowHelp(window, HelpRequest::AfterMenu, helpId);
    LogEvent(kEventHelpClick);
}

CThemeAPIWrapper* CUIProcManagerCommon::GetThemeWrapper()
{
    // A failed allocation is not remembered, so the next call tries again.
    if (!themeWrapper_) {
        try {
            themeWrapper_ = std::make_unique<CThemeAPIWrapper>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return themeWrapper_.get();
}

void CUIProcManagerCommon::LogEvent(const std::u16string& eventName)
{
    if (!appletLog_) {
        try {
            appletLog_ = std::make_unique<CAppletLog>(dataManager_);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    appletLog_->CountEvent(eventName);
}

DWORD CUIProcManagerCommon::SetChangeFlag(DWORD bits, BOOL set)
{
    DWORD value = dataManager_ ? dataManager_->GetItemValue(UIItem::ChangeFlags, 0) : 0;
    // Changes just the given bits: with 0x5 stored and bits 0x4, setting gives 0x5 and clearing
    // gives 0x1.
    value = set ? (value | bits) : (value & ~bits);
    if (!dataManager_)
        return value;
    return dataManager_->SetItemValue(UIItem::ChangeFlags, value, 0, nullptr, 0, 0, 0);
}

// The module of path id 14 is loaded for the one question and freed on
// every path (the module object frees it).
int CUIProcManagerCommon::OpenPortalUrl(BYTE kind, LPWSTR buffer)
{
    IFilePath* paths = dataManager_ ? dataManager_->GetFilePathManager() : nullptr;
    WCHAR path[kPathChars] = {};
    if (!paths || !paths->GetPath(kPortalModulePathId, path, kPathChars, nullptr))
        return 0;
    FileUtil::CDllModule module;
    if (!module.Load(path, false))
        return 0;
    auto getUrl = module.Export<GetUrlFn>("QD_GetURLW");
    auto getUrl2 = module.Export<GetUrlFn>("QD_GetURL2W");
    auto freeUrl = module.Export<FreeUrlFn>("QD_freeW");
    // QD_GetURL2W is optional, but QD_GetURLW and QD_freeW must both be present even when it is
    // used.
    if (!getUrl || !freeUrl)
        return 0;
    LPWSTR url = nullptr;
    int count = 0;
    // With QD_GetURL2W the question is asked by printer name, otherwise by the model name from the
    // ini data.
    if (getUrl2) {
        const PRINTER_INFO_2W* printer = dataManager_->GetPrinterInfo2();
        if (!printer || !printer->pPrinterName)
            return 0;
        count = getUrl2(kind, printer->pPrinterName, kPortalOptions, &url);
    } else {
        WCHAR model[kPathChars] = {};
        if (!paths->GetIniString(kModelNamePathId, model, kPathChars))
            return 0;
        count = getUrl(kind, model, kPortalOptions, &url);
    }
    // An address the module handed out is given back to it, also with a
    // count that reports none.
    const bool obtained = count >= 1;
    // The caller's buffer must hold kPortalUrlChars characters. A null buffer is allowed and just
    // asks whether there is an address.
    if (obtained && buffer && url)
        zq::WideCopyBounded(buffer, kPortalUrlChars, url);
    // Has to happen before the return, because the module that holds freeUrl is unloaded then.
    if (url)
        freeUrl(url);
    return obtained ? 1 : 0;
}

// Looks for right-to-left characters among the first maximum ones: a Hebrew letter gives 1, while
// an accented Latin letter alone gives 0. Empty text, a maximum of 0 or less and a failed
// classification give 0 as well.
int CUIProcManagerCommon::HasNonAsciiChar(LPCWSTR text, int maximum)
{
    if (!text || maximum <= 0)
        return 0;
    const auto length = static_cast<int>(zq::WideLengthBounded(text, static_cast<std::size_t>(maximum)));
    if (length <= 0)
        return 0;
    std::vector<WORD> types(static_cast<std::size_t>(length), 0);
    if (!GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE2, text, length, types.data()))
        return 0;
    // CT_CTYPE2 gives one direction class per character and not a set of bits, so the values are
    // compared for equality.
    return std::find(types.begin(), types.end(), C2_RIGHTTOLEFT) != types.end() ? 1 : 0;
}

// Decides whether a dialog has anything to offer. The first control whose function is available
// ends the search with that answer: functions 12 and 15 answering 0 and 1 give 1. A dialog in
// which no control has a function counts as available and gives 1; one whose functions all answer
// 0 gives 0, as does an unknown dialog.
DWORD CUIProcManagerCommon::HasAvailableFunction(DWORD dialogId)
{
    UIRes::CUIStyleTemplateManager* templates = dataManager_ ? dataManager_->GetStyleTemplateManager() : nullptr;
    UIRes::CUSTDialogInfo* node = templates ? templates->FindDialogInfo(dialogId, 0) : nullptr;
    if (!node)
        return 0;
    bool anyFunction = false;
    for (const auto& control : node->GetControls()) {
        DWORD functionId = 0;
        if (!control->GetAttribute(UIRes::USTAttr::Fid, &functionId) || functionId == 0)
            continue;
        anyFunction = true;
        if (const DWORD available = dataManager_->IsItemAvailable(functionId))
            return available;
    }
    return anyFunction ? 0 : 1;
}

void CUIProcManagerCommon::ReadLanguageIds(ZQLMW::CZQMLManager& languages)
{
    const DWORD selector = ZQLMW::kLMWSelectLanguageList;
    DWORD size = 0;
    // Called first without a buffer to learn the size in bytes: 10 bytes make room for five
    // two-byte ids. A size of 0 skips the second call, and a failed second call drops the ids
    // rather than listing zeros.
    languages.GetInformation(ZQLMW::kLMWInfoLanguage, &selector, sizeof(selector), nullptr, &size);
    std::vector<WORD> ids(size / sizeof(WORD), 0);
    if (!ids.empty() &&
        FAILED(languages.GetInformation(ZQLMW::kLMWInfoLanguage, &selector, sizeof(selector), ids.data(), &size)))
        ids.clear();
    // The automatic entry comes ahead of the ids that were read.
    if (languages.HasAutoLanguage())
        languages_.push_back(kAutomaticLanguage);
    languages_.insert(languages_.end(), ids.begin(), ids.end());
}

void CUIProcManagerCommon::BuildLanguageList()
{
    UICore::CUICore* engine = Engine();
    ZQLMW::CZQMLManager* languages = dataManager_ ? dataManager_->GetMLManager() : nullptr;
    if (!engine || !languages)
        return;
    languages_.clear();
    ReadLanguageIds(*languages);
    // Read before anything below changes it: the last step writes the current language into this
    // same item.
    LONG chosen = 0;
    engine->GetIntValue(UIItem::LanguageChoice, &chosen, nullptr, nullptr, 0);
    // An explicit choice counts only in language mode 3. It turns the automatic language off and
    // leaves the stored choice as it is; the language and the resources are switched only if the
    // driver information is there.
    if (IsItem118Three() && chosen != 0) {
        if (dataManager_->GetDriverInfo2()) {
            languages->ChangeLanguage(static_cast<WORD>(chosen));
            if (IUIResource* resources = dataManager_->GetUIResource())
                resources->ReloadLanguageModule(dataManager_->GetFilePathManager());
        }
        automaticLanguage_ = 0;
        return;
    }
    if (languages->HasAutoLanguage()) {
        const DWORD selector = ZQLMW::kLMWSelectChoice;
        WORD current = 0;
        DWORD size = sizeof(current);
        const HRESULT hr = languages->GetInformation(ZQLMW::kLMWInfoLanguage, &selector, sizeof(selector), &current,
                                                     &size);
        // A choice that cannot be read counts as automatic.
        automaticLanguage_ = FAILED(hr) || current == kAutomaticLanguage ? 1 : 0;
    }
    WORD language = 0;
    if (SUCCEEDED(languages->GetLanguageId(&language)))
        engine->SetIntValue(UIItem::LanguageChoice, language, nullptr, 0);
}

int CUIProcManagerCommon::IsItem118Three()
{
    UICore::CUICore* engine = Engine();
    LONG value = 0;
    // Requires S_OK exactly, so another success code, such as S_FALSE, counts as no.
    return engine && engine->GetIntValue(UIItem::LanguageMode, &value, nullptr, nullptr, 0) == S_OK &&
                   value == static_cast<LONG>(kLanguageModeThree)
               ? 1
               : 0;
}

// The entry is matched by address, and removing it frees it, so the caller's pointer is dead
// afterwards. A pointer that is not in the list changes nothing.
void CUIProcManagerCommon::FreePresetEntry(const SPresetEntry* entry)
{
    std::erase_if(presets_, [entry](const std::unique_ptr<SPresetEntry>& held) { return held.get() == entry; });
}

} // namespace UIProc
