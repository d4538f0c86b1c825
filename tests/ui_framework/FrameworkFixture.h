// The dialog framework over one printer without the data manager hub: a test
// data manager over an engine on a small model, a style template, the full
// UI resources of a resource module of the tests, a path manager that names
// the help and portal stand-ins, and a UI information read from the model;
// a test package that owns it and a UI manager; and test sub-managers that
// answer as a product line and make the tests' controls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datamgr/UIInfoInk.h"
#include "platform/WideString.h"
#include "platform/ui/UiDriver.h"
#include "services/AUDFController.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "tests/datamgr/MessageFixture.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResourceUniv.h"
#include "uires/UIStyleTemplateManager.h"

namespace zq::test {

// The help module stand-in and the resource file it needs.
inline std::string HelpModulePath() { return BuiltModule("zqhelpm").string(); }

inline std::string DialogStyleTemplate()
{
    std::ifstream in(std::filesystem::path(ZQ_TEST_DATA_DIR) / "ui" / "UIDIALOG.XML", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The engine's and the style template's files, the tests' resource module
// as the string and the image module, the help module and its resources,
// and the portal module.
inline std::map<FileUtil::FilePathId, std::string> FrameworkFiles()
{
    auto files = UIFiles();
    files[6] = BuiltModule("zquidialogres").string();
    files[7] = BuiltModule("zquidialogres").string();
    files[45] = HelpModulePath();
    files[46] = "help/ZQHELPRES.DAT";
    files[14] = BuiltModule("zqportal").string();
    return files;
}

// The part of the data manager the framework reads, over the fixture's
// pieces. Items of the model are read and set through the engine; whether
// an item is available follows the engine's states and the UI information.
class TestUIDataManager : public UIProc::IUIDataManager {
public:
    UICore::CUICore* GetUICore() override { return engine; }
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return hasPrinterInfo ? &printerInfo : nullptr; }
    IUIResource* GetUIResource() override { return uiResource; }
    IUIResource* GetLightUIResource() override { return uiResource; }
    UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() override { return templates; }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override { return &logPrinter; }
    DWORD GetItemValue(DWORD id, DWORD) override
    {
        if (!engine)
            return 0;
        if (engine->GetFunctionType(id) == UICore::FunctionValueType::Integer) {
            LONG value = 0;
            engine->GetIntValue(id, &value, nullptr, nullptr, 0);
            return static_cast<DWORD>(value);
        }
        DWORD eid = 0;
        engine->GetCurrentElementId(id, &eid, 0);
        return eid;
    }
    BOOL IsItemAvailable(DWORD id) override
    {
        if (unavailable.count(id))
            return FALSE;
        if (!engine || !uiInfo)
            return TRUE;
        if (id <= 500 || (id >= 801 && id <= 1199)) {
            const LONG state = engine->GetFunctionState(UICore::CNodeDataAccessor::Function(id));
            return state != UICore::NodeState::Hidden && state != UICore::NodeState::NotFound;
        }
        DWORD state = 0;
        if (!uiInfo->GetSubFunctionState(id, &state) || state == 0 || state == 1)
            return FALSE;
        return IsItemEnabledByIni(id);
    }
    IFilePath* GetFilePathManager() override { return paths; }
    WCHAR GetRegionCode() override { return region; }
    const DRIVER_INFO_2W* GetDriverInfo2() override { return hasDriverInfo ? &driverInfo : nullptr; }
    ZQLMW::CZQMLManager* GetMLManager() override { return languages; }
    IAUDFCtrl* GetAUDFController() override { return store; }
    DataMgr::CUIInfoCommon* GetUIInfo() override { return uiInfo; }
    DWORD GetCallerKind() override { return callerKind; }
    BOOL SetItemValue(DWORD id, DWORD value, DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD) override
    {
        if (!engine)
            return FALSE;
        ++setCalls;
        if (engine->GetFunctionType(id) == UICore::FunctionValueType::Integer)
            return engine->SetIntValue(id, static_cast<LONG>(value), messages, 0) >= 0;
        return engine->SetCurrentElement(id, value, messages, 0, 0, 0, 1, nullptr, 0, 0) >= 0;
    }
    BOOL IsItemEnabledByIni(DWORD id) override { return offByIni.count(id) ? FALSE : TRUE; }
    BOOL IsNetworkPrinter() override { return network ? TRUE : FALSE; }

    UICore::CUICore* engine = nullptr;
    PRINTER_INFO_2W printerInfo{};
    bool hasPrinterInfo = true;
    DRIVER_INFO_2W driverInfo{};
    bool hasDriverInfo = true;
    IUIResource* uiResource = nullptr;
    UIRes::CUIStyleTemplateManager* templates = nullptr;
    TestLogPrinter logPrinter;
    IFilePath* paths = nullptr;
    WCHAR region = 0;
    ZQLMW::CZQMLManager* languages = nullptr;
    IAUDFCtrl* store = nullptr;
    DataMgr::CUIInfoCommon* uiInfo = nullptr;
    DWORD callerKind = UIProc::CallerKind::DocumentSheets;
    bool network = false;
    std::set<DWORD> offByIni;
    std::set<DWORD> unavailable;
    int setCalls = 0;
};

// The settings store the usage log counts in, with the printer's identity
// (its model name and USB id) under which the counters are kept; the user is
// an administrator, who may write them.
struct UsageLog {
    static constexpr char16_t kIdentityKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver\\Office";
    static constexpr char16_t kCounterKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\Log\\ORVIX Test Model\\USB7";

    void Attach(HANDLE printer, TestUIDataManager& data, FolderPaths& paths)
    {
        const std::u16string library = zq::Utf8ToWide(BuiltModule("zqaudf").string());
        ASSERT_EQ(store.Initialize(kAUDFModeLibrary, printer, library.c_str()), S_OK);
        data.store = &store;
        paths.SetIniString(16, u"ORVIX Test Model");
        ASSERT_TRUE(store.SetStringAt(kIdentityKey, u"USBID", u"USB7", 5));
    }
    // -1 when the event was never counted.
    long long Count(const char16_t* eventName)
    {
        DWORD value = 0;
        return store.QueryDWORDAt(kCounterKey, eventName, &value) ? static_cast<long long>(value) : -1;
    }

    ScopedEnv administrator{"ZQ_USER", "SYSTEM"};
    AUDF::CAUDFController store;
};

// A package that holds what the test made.
class TestPackage : public UIProc::CUIDataPackageCommon {
public:
    TestPackage(std::unique_ptr<UIProc::IUIDataManager> data, std::unique_ptr<UIProc::CUIProcManagerCommon> manager)
    {
        Fill(std::move(data), std::move(manager));
    }
    int Initialize(HANDLE, LPCWSTR, DWORD, DWORD) override { return 0; }
};

// A product-line sub-manager of the tests: it answers as its line only
// while that line is active, counts what it was asked and makes controls
// and dialogs with the makers a test gives it.
class TestSubManager : public UIProc::CUIProcManagerComponent {
public:
    using ControlMaker = std::function<std::unique_ptr<UIProc::CComCtrl>(
        UIProc::CDialogCommon*, UIProc::CUIDataPackageCommon*, UIRes::CUSTControlInfo*)>;
    using DialogMaker = std::function<std::unique_ptr<UIProc::CDialogCommon>(
        DWORD, UIProc::CUIDataPackageCommon*, UIRes::CUSTInfoBase*, UIProc::CDialogCommon*)>;

    // tag: a number this sub-manager writes into records and answers with.
    TestSubManager(WORD tag, const bool* lineActive) : tag_(tag), active_(lineActive) {}

    std::map<std::string, int> calls;
    ControlMaker makeControl;
    DialogMaker makeDialog;
    UIProc::IUIDataManager* boundTo = nullptr;

    int Initialize(UIProc::IUIDataManager* data) override
    {
        boundTo = data;
        return Count("Initialize", 1);
    }
    UINT GetContextHelpTextID() override { return Answer("GetContextHelpTextID"); }
    DWORD GetHelpType() override { return Answer("GetHelpType"); }
    std::unique_ptr<UIProc::CComCtrl> CreateControl(UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                                                    UIRes::CUSTControlInfo* node) override
    {
        Count("CreateControl", 0);
        return makeControl ? makeControl(dialog, p, node) : nullptr;
    }
    std::unique_ptr<UIProc::CDialogCommon> CreateDialog(DWORD id, UIProc::CUIDataPackageCommon* p,
                                                        UIRes::CUSTInfoBase* opener,
                                                        UIProc::CDialogCommon* parent) override
    {
        Count("CreateDialog", 0);
        return makeDialog ? makeDialog(id, p, opener, parent) : nullptr;
    }
    std::unique_ptr<UIProc::CPropertySheetCommon> CreatePropertySheetPage(PFNCOMPROPSHEET callback, HANDLE sheet,
                                                                          WORD id,
                                                                          UIProc::CUIDataPackageCommon* p) override
    {
        Count("CreatePropertySheetPage", 0);
        return Active() ? std::make_unique<TaggedPage>(callback, sheet, id, p, tag_) : nullptr;
    }
    UINT GetCustomMessageDialogID() override { return Answer("GetCustomMessageDialogID"); }
    void GetCustomMessageDialogIds(std::span<DWORD> record) override
    {
        Count("GetCustomMessageDialogIds", 0);
        if (Active() && !record.empty())
            record[0] += tag_;
    }
    int GetSupportUrl(DWORD, DWORD, LPWSTR, DWORD) override { return static_cast<int>(Answer("GetSupportUrl")); }
    HIMAGELIST GetImageList(double) override
    {
        Count("GetImageList", 0);
        return Active() ? reinterpret_cast<HIMAGELIST>(static_cast<std::uintptr_t>(tag_)) : nullptr;
    }
    int GetImageListFirstCount() override { return static_cast<int>(Answer("GetImageListFirstCount")); }
    int GetImageListSecondCount() override { return static_cast<int>(Answer("GetImageListSecondCount")); }
    void GetCurrentSettingsImageIds(UIProc::IdRecord r) override { Fill("GetCurrentSettingsImageIds", r); }
    void GetPreviewImageIds(UIProc::IdRecord r) override { Fill("GetPreviewImageIds", r); }
    void GetPreviewLayoutTable(UIProc::IdRecord r) override { Fill("GetPreviewLayoutTable", r); }
    void GetColorAdjustDialogIds(UIProc::IdRecord r) override { Fill("GetColorAdjustDialogIds", r); }
    void GetQualityIconIds(UIProc::IdRecord r) override { Fill("GetQualityIconIds", r); }
    int IsFixedQualityIcon() override { return static_cast<int>(Answer("IsFixedQualityIcon")); }
    int IsCurrentMediaMarked() override { return static_cast<int>(Answer("IsCurrentMediaMarked")); }
    void GetDirectionIconIds(UIProc::IdRecord r) override { Fill("GetDirectionIconIds", r); }
    UINT GetColorPreviewBitmapID(DWORD) override { return Answer("GetColorPreviewBitmapID"); }
    void GetColorPreviewImageIds(UIProc::IdRecord r) override { Fill("GetColorPreviewImageIds", r); }
    void GetColorCircleImageIds(UIProc::IdRecord r) override { Fill("GetColorCircleImageIds", r); }
    void GetLineIdsA(UIProc::IdRecord r) override { Fill("GetLineIdsA", r); }
    void GetBindingMarginIds(UIProc::IdRecord r) override { Fill("GetBindingMarginIds", r); }
    void GetNupOrderIds(UIProc::IdRecord r) override { Fill("GetNupOrderIds", r); }
    void GetStampDialogIds(UIProc::IdRecord r, DWORD) override { Fill("GetStampDialogIds", r); }
    void GetPresetIds(UIProc::IdRecord r) override { Fill("GetPresetIds", r); }
    void GetOutputSettingsIds(UIProc::IdRecord r) override { Fill("GetOutputSettingsIds", r); }
    void GetPaperSizeIds(UIProc::IdRecord r) override { Fill("GetPaperSizeIds", r); }
    void GetLineIdsB(UIProc::IdRecord r) override { Fill("GetLineIdsB", r); }
    void GetLanguageComboIds(UIProc::IdRecord r) override { Fill("GetLanguageComboIds", r); }
    void GetPageOrderIconIds(UIProc::IdRecord r) override { Fill("GetPageOrderIconIds", r); }
    void GetSortIconIds(UIProc::IdRecord r) override { Fill("GetSortIconIds", r); }
    void GetFinishingPreviewIds(UIProc::IdRecord r) override { Fill("GetFinishingPreviewIds", r); }
    void GetLineIdsC(UIProc::IdRecord r) override { Fill("GetLineIdsC", r); }
    void GetPaperSourceIds(UIProc::IdRecord r) override { Fill("GetPaperSourceIds", r); }
    void GetQualityNameTable(UIProc::IdRecord r) override { Fill("GetQualityNameTable", r); }
    void GetQualityText(std::u16string& text, DWORD) override
    {
        Count("GetQualityText", 0);
        if (Active())
            text += u"Q" + std::u16string(1, static_cast<char16_t>(u'0' + tag_ % 10));
    }
    void GetDuplexIds(UIProc::IdRecord r) override { Fill("GetDuplexIds", r); }
    void GetExtendedSettingsDialogIds(UIProc::IdRecord r) override { Fill("GetExtendedSettingsDialogIds", r); }
    void GetCurrentSettingsIds(UIProc::IdRecord r) override { Fill("GetCurrentSettingsIds", r); }
    void GetPrinterInfoListIds(UIProc::IdRecord r) override { Fill("GetPrinterInfoListIds", r); }
    void GetPrinterInfoIds(UIProc::IdRecord r) override { Fill("GetPrinterInfoIds", r); }
    int NeedsPaperSourceCheck(UIProc::CPropertySheetCommon*, DWORD, DWORD) override
    {
        return static_cast<int>(Answer("NeedsPaperSourceCheck"));
    }
    UINT GetPaperSourceInfoDialogID() override { return Answer("GetPaperSourceInfoDialogID"); }
    UINT GetPaperAlertDialogID() override { return Answer("GetPaperAlertDialogID"); }
    void OnSettingsReset() override { Count("OnSettingsReset", 0); }

    // The page a sub-manager makes for its own line.
    class TaggedPage : public UIProc::CPropertySheetCommon {
    public:
        TaggedPage(PFNCOMPROPSHEET callback, HANDLE sheet, WORD id, UIProc::CUIDataPackageCommon* p, WORD tag)
            : CPropertySheetCommon(callback, sheet, id, p), tag(tag)
        {
        }
        WORD tag;
    };

private:
    bool Active() const { return !active_ || *active_; }
    int Count(const std::string& name, int result)
    {
        ++calls[name];
        return result;
    }
    DWORD Answer(const std::string& name)
    {
        Count(name, 0);
        return Active() ? tag_ : 0;
    }
    // Adds the tag, so that a record filled twice shows it.
    void Fill(const std::string& name, UIProc::IdRecord record)
    {
        Count(name, 0);
        if (!Active())
            return;
        for (WORD& id : record)
            id = static_cast<WORD>(id + tag_);
    }

    WORD tag_;
    const bool* active_;
};

// The model of the dialog tests: the colour check box (40) and the functions
// of the nested dialogs (41 to 43); colour on conflicts with paper 45 = 1,
// which gives way and raises messages 700 and 701; UI items 611 (shown) and
// 612 (hidden); administrator access (110) and the change flags (119).
inline std::string DialogModelSections()
{
    std::string functions;
    for (int fid : {40, 41, 42, 43})
        functions += "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>";
    return "<i><u><J i=\"611\"/><J i=\"612\" S=\"f\"/></u></i><f>" + functions +
           "<F f=\"45\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>"
           "<F f=\"110\" t=\"0\"><E e=\"0\"/><E e=\"1\" D=\"t\"/></F>" +
           IntFunction(119, 0, 0x7FFFFFFF, 0) +
           "</f><p><P F=\"0x0\" m=\"700\" sm=\"701\"><E f=\"40\" e=\"1\"/><E f=\"45\" e=\"1\"/></P></p>"
           "<y><F f=\"40\"/><F f=\"45\"/></y>";
}

// An engine on a small model, the printer, the fixture's style template
// (UIDIALOG.XML unless a test writes another) with its resources, the UI
// information of the model and a UI manager bound to all of it.
class FrameworkFixture : public UIResourcesFixture {
protected:
    void SetUp() override
    {
        UIResourcesFixture::SetUp();
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        const std::filesystem::path help = framePaths.File("help/ZQHELPRES.DAT");
        std::filesystem::create_directories(help.parent_path());
        std::ofstream(help) << "help resources";
        WriteStyle(DialogStyleTemplate());
    }
    void TearDown() override
    {
        package.reset();
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        UIResourcesFixture::TearDown();
    }
    // The compiled image of an earlier template goes with it.
    void WriteStyle(const std::string& xml)
    {
        std::ofstream(framePaths.File("ZQUSTX.XML"), std::ios::binary | std::ios::trunc) << xml;
        std::filesystem::remove(framePaths.File("cache/ZQUSTB.BIN"));
    }

    // Loads the model sections and binds everything; false with a test
    // failure when a piece cannot be made.
    bool Open(const std::string& sections, WCHAR region = 0)
    {
        EXPECT_EQ(OpenSections(sections, engineOptions), S_OK);
        if (!engine)
            return false;
        if (!templates.Initialize(printer, &framePaths, engine.get(), region) ||
            !resources.Initialize(&templates, &framePaths) || !uiInfo.BindAndLoad(engine.get())) {
            ADD_FAILURE() << "the fixture's pieces cannot be made";
            return false;
        }
        std::unique_ptr<TestUIDataManager> owned = MakeDataManager();
        data = owned.get();
        data->engine = engine.get();
        data->printerInfo.pPrinterName = const_cast<LPWSTR>(u"Office");
        data->printerInfo.pDriverName = const_cast<LPWSTR>(u"ORVIX Universal Driver");
        data->driverInfo.pName = const_cast<LPWSTR>(u"ORVIX Universal Driver");
        data->uiResource = &resources;
        data->templates = &templates;
        data->paths = &framePaths;
        data->region = region;
        data->uiInfo = &uiInfo;
        auto owningManager = std::make_unique<UIProc::CUIProcManagerCommon>(mayChange);
        manager = owningManager.get();
        for (auto& sub : pendingSubManagers)
            manager->AddSubManager(std::move(sub));
        pendingSubManagers.clear();
        package = std::make_unique<TestPackage>(std::move(owned), std::move(owningManager));
        return manager->Initialize(data) == 1;
    }
    // The data manager Open binds; a fixture may offer more through its own.
    virtual std::unique_ptr<TestUIDataManager> MakeDataManager() { return std::make_unique<TestUIDataManager>(); }
    // Registered before Open binds the manager; the manager owns it.
    TestSubManager* AddSubManager(WORD tag, const bool* lineActive = nullptr)
    {
        auto sub = std::make_unique<TestSubManager>(tag, lineActive);
        TestSubManager* raw = sub.get();
        pendingSubManagers.push_back(std::move(sub));
        return raw;
    }

    DWORD mayChange = 1;
    // How Open initialises the engine (a test that stores user data gives
    // the printer and the user files).
    EngineOpenOptions engineOptions;
    FolderPaths framePaths{dir.path(), FrameworkFiles()};
    UIRes::CUIStyleTemplateManager templates;
    UIRes::CUIResourceUniv resources;
    DataMgr::CUIInfoInk uiInfo;
    std::vector<std::unique_ptr<TestSubManager>> pendingSubManagers;
    std::unique_ptr<TestPackage> package;
    TestUIDataManager* data = nullptr;
    UIProc::CUIProcManagerCommon* manager = nullptr;
};

} // namespace zq::test
