// The ink and page sub-managers over the dialog framework's fixture: a model
// whose function 158 names the printer's line, with the functions the
// sub-managers read; resources that answer the quality-text strings and a
// few icons of the two icon groups; and the product lines' factory tables
// restored after each test.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/Bitness.h"
#include "platform/SystemRoot.h"
#include "services/STMCtrlManager.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "ui/productline/ProductLineFactories.h"
#include "ui/productline/UIProcManagerInk.h"
#include "ui/productline/UIProcManagerPage.h"

namespace zq::test {

// The UI resources of the fixture with some strings, element names and
// icons of the test's choosing in front; everything else comes from the
// fixture's resources.
class OverlayResources : public IUIResource {
public:
    explicit OverlayResources(IUIResource* base) : base_(base) {}

    std::map<UINT, std::u16string> strings;
    std::map<std::pair<DWORD, DWORD>, std::u16string> elementNames;
    // Icon ids of the groups mapped to icons the resource module holds.
    std::map<UINT, UINT> icons;

    HMODULE GetStringModule() override { return base_->GetStringModule(); }
    HMODULE GetImageModule() override { return base_->GetImageModule(); }
    BOOL GetString(UINT id, LPWSTR buffer, DWORD capacity) override { return base_->GetString(id, buffer, capacity); }
    BOOL LoadString(UINT id, std::u16string& text) override
    {
        const auto it = strings.find(id);
        if (it == strings.end())
            return FALSE;
        text = it->second;
        return TRUE;
    }
    BOOL GetFunctionName(DWORD functionId, std::u16string& text) override
    {
        return base_->GetFunctionName(functionId, text);
    }
    BOOL GetElementName(DWORD functionId, DWORD eid, std::u16string& text) override
    {
        const auto it = elementNames.find({functionId, eid});
        if (it == elementNames.end())
            return FALSE;
        text = it->second;
        return TRUE;
    }
    BOOL GetElementSubText(DWORD functionId, DWORD eid, std::u16string& text) override
    {
        return base_->GetElementSubText(functionId, eid, text);
    }
    BOOL GetPTString(UINT id, std::u16string& text) override { return base_->GetPTString(id, text); }
    HBITMAP GetBitmap(UINT id) override { return base_->GetBitmap(id); }
    HANDLE GetImage(UINT id, UINT type, int width, int height, UINT flags) override
    {
        ++imageLoads;
        const auto it = icons.find(id);
        return it == icons.end() ? nullptr : base_->GetImage(it->second, type, width, height, flags);
    }
    BOOL GetColor(UINT id, COLORREF* colour) override { return base_->GetColor(id, colour); }
    HRSRC FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language) override
    {
        return base_->FindResourceItem(name, type, language);
    }
    HGLOBAL LoadResourceItem(HRSRC resource, LPCWSTR type) override { return base_->LoadResourceItem(resource, type); }
    HGLOBAL FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type) override
    {
        return base_->FindAndLoadResourceItem(name, type);
    }
    DWORD GetResourceItemSize(HRSRC resource, LPCWSTR type) override
    {
        return base_->GetResourceItemSize(resource, type);
    }
    BOOL GetSeparator(std::u16string& text) override { return base_->GetSeparator(text); }
    HFONT CreateDefaultUIFont(HDC dc, LONG weight, BYTE underline) override
    {
        return base_->CreateDefaultUIFont(dc, weight, underline);
    }
    HFONT CreateUIFont(HDC dc, UINT sizeId, UINT faceId, LONG weight, BYTE underline) override
    {
        return base_->CreateUIFont(dc, sizeId, faceId, weight, underline);
    }
    BOOL ReloadLanguageModule(IFilePath* paths) override { return base_->ReloadLanguageModule(paths); }
    BOOL GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text) override
    {
        return base_->GetElementUnitName(functionId, eid, text);
    }

    int imageLoads = 0;

private:
    IUIResource* base_;
};

// The fixture's data manager with items the test declares available.
class ProductLineData : public TestUIDataManager {
public:
    BOOL IsItemAvailable(DWORD id) override
    {
        return available.count(id) ? TRUE : TestUIDataManager::IsItemAvailable(id);
    }
    std::set<DWORD> available;
};

// A list function of the elements; the first one listed is the default.
inline std::string ListFunction(DWORD functionId, std::initializer_list<std::pair<DWORD, DWORD>> elements)
{
    std::string text = "<F f=\"" + std::to_string(functionId) + "\" t=\"0\">";
    bool first = true;
    for (const auto& [eid, flag] : elements) {
        text += "<E e=\"" + std::to_string(eid) + "\"" + (first ? " D=\"t\"" : "");
        if (flag)
            text += " F=\"" + std::to_string(flag) + "\"";
        text += "/>";
        first = false;
    }
    return text + "</F>";
}

inline constexpr DWORD kMarkedMedia = 0x2000000;
inline constexpr DWORD kReportsPaper = 0x2000;

// The functions the sub-managers read: the line (158, absent for 0), the
// media (1, the default one marked), resolution 0 (3), quality mode 2 (5),
// colour mode 2 (6), `reporting` paper sources that report their paper out
// of three (7), 82 at 1, 95 at 6, quiet mode 2 (210) and the monitor (222).
inline std::string ProductLineFunctions(DWORD line, int reporting = 2)
{
    std::string f;
    if (line != 0) {
        f += "<F f=\"158\" t=\"0\">";
        for (DWORD e : {1u, 2u, 3u})
            f += "<E e=\"" + std::to_string(e) + "\"" + (e == line ? " D=\"t\"" : "") + "/>";
        f += "</F>";
    }
    f += ListFunction(1, {{1, kMarkedMedia}, {2, 0}});
    f += ListFunction(3, {{0, 0}, {1, 0}});
    f += ListFunction(5, {{2, 0}, {1, 0}});
    f += ListFunction(6, {{2, 0}, {1, 0}});
    f += ListFunction(7, {{3, 0}, {1, reporting > 0 ? kReportsPaper : 0}, {2, reporting > 1 ? kReportsPaper : 0}});
    f += ListFunction(82, {{1, 0}, {0, 0}});
    f += ListFunction(95, {{6, 0}, {0, 0}, {10, 0}});
    f += ListFunction(210, {{2, 0}, {0, 0}, {1, 0}});
    f += ListFunction(222, {{1, 0}, {0, 0}});
    return f;
}

// The sections of the dialog tests with the product-line functions added.
inline std::string ProductLineSections(DWORD line, int reporting = 2)
{
    std::string sections = DialogModelSections();
    sections.replace(sections.find("<f>"), 3, "<f>" + ProductLineFunctions(line, reporting));
    return sections;
}

// The information library's kind-3 record: pointers 1-6, the variant
// (1 gives monitor kind 3, 2 kind 4), pointer 7 and the communication
// library (pointer 8).
inline std::string InkMonitorRecord(int variant)
{
    return "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n" + std::to_string(variant) +
           "\nunused\nZQSTMCOM.DLL\n";
}

class ProductLineFixture : public FrameworkFixture {
protected:
    void TearDown() override
    {
        UIProc::InkLineFactories() = savedInk_;
        UIProc::PageLineFactories() = savedPage_;
        FrameworkFixture::TearDown();
    }

    // Opens the model of the line with both sub-managers registered, ink
    // first, over the fixture's data manager, whose resources are the
    // overlay; false with a failure when something cannot be made.
    bool OpenLine(DWORD line, int reporting = 2) { return OpenLineSections(ProductLineSections(line, reporting)); }
    // The same over model sections of the test's own.
    bool OpenLineSections(const std::string& sections)
    {
        if (!Open(sections))
            return false;
        overlay = std::make_unique<OverlayResources>(&resources);
        data->uiResource = overlay.get();
        data->logPrinter.capsCommon = kMarkedMedia;
        auto inkOwned = std::make_unique<UIProc::CUIProcManagerInk>();
        auto pageOwned = std::make_unique<UIProc::CUIProcManagerPage>();
        ink = inkOwned.get();
        page = pageOwned.get();
        manager->AddSubManager(std::move(inkOwned));
        manager->AddSubManager(std::move(pageOwned));
        ink->Initialize(data);
        page->Initialize(data);
        return true;
    }
    // The printer's driver folder gets the INI file, the language module, the
    // monitor-information stand-in and, under the name the information record
    // gives, the communication-library stand-in; their data folders are made.
    // The driver folder is given back in `driverFolder` when asked.
    void InstallMonitorStandins(std::filesystem::path* driverFolder = nullptr)
    {
        namespace fs = std::filesystem;
        CommuUtil::CSTMCtrlManager probe;
        ASSERT_TRUE(probe.Initialize(printer));
        const fs::path host = zq::MapWindowsPath(probe.DriverFolder());
        fs::create_directories(host);
        const fs::path data(ZQ_SAMPLE_DRIVER_DIR);
        const auto copy = fs::copy_options::overwrite_existing;
        fs::copy_file(data / "ZQDRV.INI", host / "ZQDRV.INI", copy);
        fs::copy_file(data / "ZQLMW.DAT", host / "ZQLMW.DAT", copy);
        fs::copy_file(BuiltModule("zqlmw"), host / "libZQLMW.so", copy);
        fs::copy_file(BuiltModule("zqstminfo"), host / zq::ForBuild<std::string>("libZQSTM32.so", "libZQSTM64.so"),
                      copy);
        fs::copy_file(BuiltModule("zqstmcomm"), host / "ZQSTMCOM.DLL", copy);
        fs::create_directories(StandinFolder("stminfo"));
        fs::create_directories(StandinFolder("stmcomm"));
        if (driverFolder)
            *driverFolder = host;
    }
    static std::filesystem::path StandinFolder(const char* name) { return zq::SystemRoot() / name; }
    static void Put(const char* folder, const char* name, const std::string& text)
    {
        WriteFileBytes(StandinFolder(folder) / name, text);
    }
    // The file's bytes, "<none>" when it does not exist.
    static std::string Read(const char* folder, const char* name)
    {
        const std::filesystem::path file = StandinFolder(folder) / name;
        return std::filesystem::exists(file) ? ReadFileBytes(file) : std::string("<none>");
    }

    // Selects an element through the engine, as a control would.
    void Select(DWORD functionId, DWORD eid)
    {
        ASSERT_TRUE(data->SetItemValue(functionId, eid, 0, nullptr, 0, 0, 0)) << functionId << ":" << eid;
    }

    std::unique_ptr<OverlayResources> overlay;
    UIProc::CUIProcManagerInk* ink = nullptr;
    UIProc::CUIProcManagerPage* page = nullptr;

private:
    UIProc::CProductLineFactories savedInk_ = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage_ = UIProc::PageLineFactories();
};

} // namespace zq::test
