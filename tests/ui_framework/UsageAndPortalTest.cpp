// The UI manager's services outside the settings: usage counters in the
// settings store, the web-portal address module, the language list and
// context help.
#include <filesystem>
#include <fstream>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/AUDFController.h"
#include "services/ZQMLManager.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/StandinJournal.h"
#include "ui/framework/AppletLog.h"

using namespace zq::test;

namespace {

// SetIdentity writes the device's USBID here, and the usage log has to find it before it counts.
constexpr char16_t kIdentityKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver\\Office";
// The last two parts are the model name, INI string 16 from SetUp, and the identity USB001 that
// the tests set. If either changes, this path must follow, or Counter looks in a key that is not
// written.
constexpr char16_t kCounterKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\Log\\ORVIX Test Model\\USB001";

class UsageAndPortalTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the sub-manager, then Open, which binds it. The store
        // is handed to the data manager only once it is initialised.
        FrameworkFixture::SetUp();
        // Its answers are the string id of the context-help menu item.
        AddSubManager(kMenuTextId);
        ASSERT_TRUE(Open(DialogModelSections()));
        const std::u16string library = zq::Utf8ToWide(BuiltModule("zqaudf").string());
        // The store works through the separately built module zqaudf, so the path to that library
        // is passed in.
        ASSERT_EQ(store.Initialize(kAUDFModeLibrary, printer, library.c_str()), S_OK);
        data->store = &store;
        framePaths.SetIniString(16, u"ORVIX Test Model");
    }
    void SetIdentity(const std::u16string& usbId)
    {
        // The length counts the terminating null character, so an empty identity is still stored,
        // as a text of length 1.
        ASSERT_TRUE(store.SetStringAt(kIdentityKey, u"USBID", usbId.c_str(), static_cast<DWORD>(usbId.size() + 1)));
    }
    // The counter of the event, -1 when there is none.
    long long Counter(const char16_t* eventName)
    {
        // A missing counter gives -1, which keeps it apart from a counter that exists with the
        // value 0.
        DWORD value = 0;
        return store.QueryDWORDAt(kCounterKey, eventName, &value) ? static_cast<long long>(value) : -1;
    }
    static void WritePortal(const std::string& url)
    {
        std::filesystem::create_directories(zq::SystemRoot() / "portal");
        std::ofstream(zq::SystemRoot() / "portal" / "url") << url;
    }

    // The context-help test expects this string id to come out as the menu text "What's This?".
    static constexpr WORD kMenuTextId = 6000;
    // The settings store of the machine is written by an administrator.
    ScopedEnv administrator{"ZQ_USER", "SYSTEM"};
    // Declared after the administrator setting, so it is created under that setting and destroyed
    // before the setting is undone.
    AUDF::CAUDFController store;
};

} // namespace

TEST_F(UsageAndPortalTest, FirstCountWritesOneAndLaterCountsAddOne)
{
    SetIdentity(u"USB001");
    UIProc::CAppletLog log(data);
    // CountEvent answers 1 for success, not the new count: the third call still gives 1 although
    // the counter then stands at 3.
    EXPECT_EQ(log.CountEvent(u"OpenDriverUI"), 1);
    EXPECT_EQ(Counter(u"OpenDriverUI"), 1);
    EXPECT_EQ(log.CountEvent(u"OpenDriverUI"), 1);
    EXPECT_EQ(log.CountEvent(u"OpenDriverUI"), 1);
    EXPECT_EQ(Counter(u"OpenDriverUI"), 3);
    EXPECT_EQ(Counter(u"HelpClick"), -1) << "each event has its own counter";
    // Goes through the manager instead of a log made here, and has to end up under the same key.
    manager->LogEvent(u"HelpClick");
    EXPECT_EQ(Counter(u"HelpClick"), 1) << "the UI manager counts through its usage log";
}

TEST_F(UsageAndPortalTest, WithoutADeviceIdentityNothingIsCounted)
{
    UIProc::CAppletLog log(data);
    EXPECT_EQ(log.CountEvent(u"OpenDriverUI"), 0);
    SetIdentity(u"");
    EXPECT_EQ(log.CountEvent(u"OpenDriverUI"), 0) << "an empty identity";
    // -1 and not 0: the refused calls have not even created the counter.
    EXPECT_EQ(Counter(u"OpenDriverUI"), -1);
    // The identity is valid again from the next line on, so the absent store is the one remaining
    // reason for the 0. SetIdentity still works because it writes to the store member directly.
    data->store = nullptr;
    SetIdentity(u"USB001");
    EXPECT_EQ(log.CountEvent(u"OpenDriverUI"), 0) << "no settings store";
    // A log without a data manager has neither identity nor store and answers 0 as well.
    EXPECT_EQ(UIProc::CAppletLog(nullptr).CountEvent(u"OpenDriverUI"), 0);
}

TEST_F(UsageAndPortalTest, PortalAddressComesFromTheSecondExportWithThePrinterName)
{
    // The line break at the end of the file does not belong to the address and must not show up in
    // the result.
    WritePortal("https://portal.example/support?p=1\n");
    WCHAR url[260] = {};
    EXPECT_EQ(manager->OpenPortalUrl(3, url), 1);
    EXPECT_EQ(std::u16string(url), u"https://portal.example/support?p=1");
    // The journal proves two things: the second export received the number 3 and the printer name
    // Office, and the address was given back to the module after it had been copied.
    const std::vector<std::string> expected = {"url2 3 Office CLK=0", "free https://portal.example/support?p=1"};
    EXPECT_EQ(StandinJournal("portal"), expected);
}

TEST_F(UsageAndPortalTest, PortalAddressFallsBackToTheFirstExportWithTheModelName)
{
    // Entry 14 is the portal module. This one offers the first export alone, so the manager has to
    // fall back to it.
    FolderPaths older{dir.path(), [] {
                          auto files = FrameworkFiles();
                          files[14] = BuiltModule("zqportalurl1").string();
                          return files;
                      }()};
    // A separate path manager does not inherit the string that SetUp gave to framePaths, so the
    // model name is set again.
    older.SetIniString(16, u"ORVIX Test Model");
    data->paths = &older;
    WritePortal("https://portal.example/m");
    // The buffer is optional. The journal below shows that the address is fetched and freed even
    // when it is copied nowhere.
    EXPECT_EQ(manager->OpenPortalUrl(9, nullptr), 1) << "an address without a buffer to copy it to";
    const std::vector<std::string> expected = {"url 9 ORVIX Test Model CLK=0", "free https://portal.example/m"};
    EXPECT_EQ(StandinJournal("portal"), expected);
}

TEST_F(UsageAndPortalTest, PortalFailuresLeaveTheBufferAndFreeWhatWasGiven)
{
    // The text lets the checks below tell an unchanged buffer from one that was emptied or written
    // to.
    WCHAR url[260] = u"untouched";
    EXPECT_EQ(manager->OpenPortalUrl(1, url), 0) << "the module gives no address";
    EXPECT_EQ(std::u16string(url), u"untouched");

    WritePortal("https://portal.example/zero");
    std::ofstream(zq::SystemRoot() / "portal" / "count") << 0;
    EXPECT_EQ(manager->OpenPortalUrl(1, url), 0) << "a count of 0 reports no address";
    EXPECT_EQ(std::u16string(url), u"untouched");
    EXPECT_EQ(StandinJournal("portal").back(), "free https://portal.example/zero")
        << "the address it handed out all the same is given back";
    // Removed so that the failures that follow can only come from their own causes.
    std::filesystem::remove(zq::SystemRoot() / "portal" / "count");

    data->hasPrinterInfo = false;
    EXPECT_EQ(manager->OpenPortalUrl(1, url), 0) << "the second export needs the printer's name";
    data->hasPrinterInfo = true;

    // The module's path leads nowhere, so loading it fails before either export could be called.
    FolderPaths noModule{dir.path(), [] {
                             auto files = FrameworkFiles();
                             files[14] = "missing/portal.so";
                             return files;
                         }()};
    data->paths = &noModule;
    EXPECT_EQ(manager->OpenPortalUrl(1, url), 0);
    // Has the first export alone and, unlike the path manager of the fallback test, no INI string
    // 16 for the model name.
    FolderPaths noModel{dir.path(), [] {
                            auto files = FrameworkFiles();
                            files[14] = BuiltModule("zqportalurl1").string();
                            return files;
                        }()};
    data->paths = &noModel;
    EXPECT_EQ(manager->OpenPortalUrl(1, url), 0) << "the first export needs the model name";
    EXPECT_EQ(std::u16string(url), u"untouched");
}

TEST_F(UsageAndPortalTest, ContextHelpShowsTheMenuThenTheTopicAndCounts)
{
    // Without an identity the help topic would still be the subject of the test, but the HelpClick
    // counter at the end could not be written.
    SetIdentity(u"USB001");
    zq::ui::ClearMenus();
    // Queued before the call because the menu waits for a choice; 1 picks the help entry, and only
    // then is the topic shown.
    zq::ui::QueueMenuChoice(1);
    HWND owner = CreateWindowExW(0, u"Static", u"owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    manager->ShowContextHelp(owner, 0x1234);
    DestroyWindow(owner);
    ASSERT_EQ(zq::ui::ShownMenus().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMenus()[0].items[0].text, u"What's This?");
    const std::vector<std::string> journal = StandinJournal("helpmodule");
    // The second entry is the call that shows the topic; the first is left unchecked beyond its
    // presence.
    ASSERT_EQ(journal.size(), 2u);
    // The help id 0x1234 appears as 34120000, since the journal lists the bytes in memory order,
    // lowest first. Only the first 23 characters are compared, so whatever follows is left open.
    EXPECT_EQ(journal[1].substr(0, 23), "show 1 2000000034120000");
    EXPECT_EQ(Counter(u"HelpClick"), 1);
}

namespace {

class LanguageListTest : public FrameworkFixture {
protected:
    // The language module stand-in reads ZQLMW.DAT beside the driver INI file.
    void WriteLanguages(const std::string& languages)
    {
        const std::filesystem::path folder = zq::MapWindowsPath(std::u16string_view(u"C:\\Driver"));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "ZQLMW.DAT") << "[Languages]\n" << languages << "\n";
        // The INI file names the module as a DLL, while the file copied next to it is libZQLMW.so.
        // The two names have to correspond for the module to be found.
        std::ofstream(folder / "ZQDRV.INI") << "[CommonDrvInfo]\nLMWModule=ZQLMW.DLL\n";
        std::filesystem::copy_file(BuiltModule("zqlmw"), folder / "libZQLMW.so",
                                   std::filesystem::copy_options::overwrite_existing);
        // Comes last because the INI file, the language data and the module all have to be in
        // place by then.
        ASSERT_EQ(ml.SetDriver(u"ORVIX Universal Driver", u"C:\\Driver\\ZQDRV.INI"), S_OK);
    }
    // Function 114 holds the chosen language and function 118 the mode that decides whether that
    // choice is kept.
    std::string Sections(LONG mode, LONG chosen)
    {
        return "<f>" + IntFunction(114, 0, 0xFFFF, chosen) + IntFunction(118, 0, 9, mode) + "</f>";
    }
    std::vector<WORD> List()
    {
        std::vector<WORD> list;
        manager->GetLanguageList(list);
        return list;
    }
    // Asks the engine directly, so the check does not depend on what the UI manager remembers.
    LONG Chosen()
    {
        LONG value = 0;
        engine->GetIntValue(114, &value, nullptr, nullptr, 0);
        return value;
    }

    ZQLMW::CZQMLManager ml;
};

} // namespace

TEST_F(LanguageListTest, AutomaticEntryComesFirstAndTheModuleLanguageIsChosen)
{
    ASSERT_TRUE(Open(Sections(0, 0)));
    WriteLanguages("List=1033,1031\nAuto=1\nDefault=1031");
    // Attached only after WriteLanguages has pointed the language manager at its driver files.
    data->languages = &ml;
    manager->BuildLanguageList();
    // With Auto=1 the entry 0x7FFF is put in front; the module's languages follow in the order of
    // its List line.
    EXPECT_EQ(List(), (std::vector<WORD>{0x7FFF, 1033, 1031}));
    EXPECT_EQ(manager->IsAutomaticLanguage(), 0u) << "the module names its language";
}

TEST_F(LanguageListTest, WithoutTheAutomaticEntryTheListIsTheModulesAndAutomaticStaysOff)
{
    ASSERT_TRUE(Open(Sections(0, 0)));
    WriteLanguages("List=1041,1033\nAuto=0");
    data->languages = &ml;
    manager->BuildLanguageList();
    // No 0x7FFF, and 1041 stays ahead of 1033: the list is taken over as it is and not sorted.
    EXPECT_EQ(List(), (std::vector<WORD>{1041, 1033}));
    EXPECT_EQ(manager->IsAutomaticLanguage(), 0u);
}

TEST_F(LanguageListTest, ModeThreeKeepsTheChosenLanguage)
{
    ASSERT_TRUE(Open(Sections(3, 1031)));
    WriteLanguages("List=1033,1031\nAuto=1");
    data->languages = &ml;
    // Confirms that the mode from Sections reaches the manager, since the rest of the test depends
    // on it.
    EXPECT_EQ(manager->IsItem118Three(), 1);
    manager->BuildLanguageList();
    EXPECT_EQ(Chosen(), 1031) << "not replaced by the module's";
    EXPECT_EQ(manager->IsAutomaticLanguage(), 0u);
    // Rebuilding without a language manager must neither empty the earlier list nor append to it,
    // so the same three entries remain.
    data->languages = nullptr;
    manager->BuildLanguageList();
    EXPECT_EQ(List(), (std::vector<WORD>{0x7FFF, 1033, 1031})) << "without a language manager nothing changes";
}
