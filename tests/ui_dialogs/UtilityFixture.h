// The utility dialog (2350) over the framework's fixture: a product line that
// names the dialog's update buttons, the language combo's automatic text and
// the chord dialogs; the path manager names the programs and modules a test
// gives it; the language module stand-in answers from the languages a test
// writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/ZQMLManager.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "ui/dialogs/FeatureDialogFactories.h"

namespace zq::test {

inline constexpr WORD kUtilityDialog = 2350;
inline constexpr int kDownloadButton = 2351;
inline constexpr int kNavigatorButton = 2352;
inline constexpr int kBuildInfoButton = 2353;
inline constexpr int kLanguageCombo = 2354;
inline constexpr int kLanguageLabel = 2355;
inline constexpr int kSupportButton = 2356;
inline constexpr int kExtendedButton = 2357;
inline constexpr int kRemoteLogButton = 2358;
inline constexpr int kDestinationButton = 2359;
inline constexpr int kRetryButton = 2361;
inline constexpr int kQueueButton = 2362;
inline constexpr WORD kFirstChordDialog = 2370;
inline constexpr WORD kSecondChordDialog = 2380;

class UtilityIdsSubManager : public TestSubManager {
public:
    UtilityIdsSubManager() : TestSubManager(1, nullptr) {}
    void GetLineIdsC(UIProc::IdRecord record) override
    {
        Write(record, {kDownloadButton, kNavigatorButton, kBuildInfoButton});
    }
    void GetLanguageComboIds(UIProc::IdRecord record) override { Write(record, {0, 0, 2390}); }
    // No line's portal address: the web-portal module answers.
    int GetSupportUrl(DWORD, DWORD, LPWSTR, DWORD) override { return 0; }
    void GetPrinterInfoListIds(UIProc::IdRecord record) override { Write(record, {10256}); }
    void GetExtendedSettingsDialogIds(UIProc::IdRecord record) override
    {
        Write(record, {kFirstChordDialog, kSecondChordDialog});
    }

private:
    static void Write(UIProc::IdRecord record, std::initializer_list<int> ids)
    {
        std::size_t i = 0;
        for (int id : ids) {
            if (i < record.size())
                record[i++] = static_cast<WORD>(id);
        }
    }
};

// The utility dialog's nodes, the chord dialogs and the messages the buttons
// show.
inline std::string UtilityStyleTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="2350"/></DO>
  <DE><PS DI="2350"/></DE>
  <DI>
    <DG DI="2350">
      <CL CL="2351" T="213"/>
      <CL CL="2352" T="213"/>
      <CL CL="2353" T="480"/>
      <CL f="114" CL="2354" T="214" BC="2355"/>
      <CL CL="2356" T="215"/>
      <CL CL="2357" T="483"/>
      <CL CL="2358" T="360"/>
      <CL CL="2359" T="359"/>
      <CL CL="2361" T="304"/>
      <CL CL="2362" T="212"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="2365"><CL CL="2366" T="311"/><CL CL="2" T="18"/></DG>
    <DG DI="2370"><CL CL="2" T="18"/></DG>
    <DG DI="2380"><CL CL="2" T="18"/></DG>
  </DI>
  <MI>
    <MG m="32" CI="2391" TI="2392" BT="0" c="-2"/>
    <MG m="33" CI="2391" TI="2393" BT="5" c="-3"/>
    <MG m="58" CI="2391" TI="2394" BT="0" c="-2"/>
    <MG m="79" CI="2391" TI="2395" BT="0" c="-4"/>
  </MI>
</s>)";
}

// The language choice (114), the language mode (118) and the UI entries the
// extended-settings chords read.
inline std::string UtilitySections(const std::string& uiItems = "", LONG language = 0, LONG mode = 0)
{
    return "<i><u>" + uiItems + "</u></i><f>" + IntFunction(114, 0, 0xFFFF, language) + IntFunction(118, 0, 9, mode) +
           "</f>";
}

class UtilityFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        UIProc::InstallFeatureDialogFactories();
        WriteStyle(UtilityStyleTemplate());
    }
    void TearDown() override
    {
        zq::ui::ReleaseAllKeys();
        FrameworkFixture::TearDown();
    }

    // Opens the model with the utility product line; the path manager then
    // names the files of the ids given (relative to the fixture's folder,
    // or absolute).
    bool OpenUtility(const std::string& sections, std::map<FileUtil::FilePathId, std::string> files = {},
                     WCHAR region = 0)
    {
        pendingSubManagers.push_back(std::make_unique<UtilityIdsSubManager>());
        if (!Open(sections, region))
            return false;
        auto names = FrameworkFiles();
        names.insert(files.begin(), files.end());
        paths = std::make_unique<FolderPaths>(dir.path(), names);
        data->paths = paths.get();
        return true;
    }
    // The language module stand-in reads ZQLMW.DAT beside the driver INI file.
    void UseLanguages(const std::string& languages)
    {
        const std::filesystem::path folder = zq::MapWindowsPath(std::u16string_view(u"C:\\Driver"));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "ZQLMW.DAT") << "[Languages]\n" << languages << "\n";
        std::ofstream(folder / "ZQDRV.INI") << "[CommonDrvInfo]\nLMWModule=ZQLMW.DLL\n";
        std::filesystem::copy_file(BuiltModule("zqlmw"), folder / "libZQLMW.so",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(ml.SetDriver(u"ORVIX Universal Driver", u"C:\\Driver\\ZQDRV.INI"), S_OK);
        data->languages = &ml;
        manager->BuildLanguageList();
    }
    // Runs the utility dialog with the script; the dialog is cancelled after it.
    void RunUtility(const std::function<void(HWND)>& script)
    {
        zq::ui::SetDialogScript(kUtilityDialog, [&](HWND dialog) {
            script(dialog);
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        manager->RunDialog(nullptr, package.get(), kUtilityDialog);
    }
    // Runs the utility dialog, lets the script act and ends it with OK.
    void RunUtilityWithOK(const std::function<void(HWND)>& script)
    {
        zq::ui::SetDialogScript(kUtilityDialog, [&](HWND dialog) {
            script(dialog);
            zq::ui::ClickButton(GetDlgItem(dialog, IDOK));
        });
        manager->RunDialog(nullptr, package.get(), kUtilityDialog);
    }
    LONG IntValue(DWORD fid)
    {
        LONG value = 0;
        engine->GetIntValue(fid, &value, nullptr, nullptr, 0);
        return value;
    }

    std::unique_ptr<FolderPaths> paths;
    ZQLMW::CZQMLManager ml;
};

} // namespace zq::test
