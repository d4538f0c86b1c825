// The port configuration UI library driven as the spooler's port UI and an
// administrator would: loaded by path, entered through its MONITORUI table,
// its dialog answered by a script, the monitor answered by a stand-in that
// the platform's Xcv calls reach. The same dialog against the real monitor is
// in PortConfigMonitorTest.cpp.
#include "tests/portui/FakeSpooler.h"

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

namespace zq::test {
namespace {

// Dialog scripts are registered under this resource id, so it has to match the dialog the library
// opens.
constexpr WORD kPortConfigDialogDialog = 300;
constexpr int kPortConfigDialogCancel = 301, kPortConfigDialogOk = 302, kPortConfigDialogUseDomain = 303,
              kPortConfigDialogDomain = 304, kPortConfigDialogDomainLabel = 306;
constexpr int kPortConfigDialogHost = 1002, kPortConfigDialogScheme = 1003, kPortConfigDialogAddress = 1006,
              kAddressLabel = 1007;
const std::u16string kPortConfigDialogCaption = u"Configuration of Orvix Quillon port";

std::u16string PortConfigDialogText(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }
bool PortConfigDialogEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// Reads the control's own style bit. IsWindowVisible would also depend on the parent, and so could
// not tell a hidden control from one in a dialog not yet shown.
bool Visible(HWND dialog, int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
bool PortConfigDialogReadOnly(HWND dialog, int id)
{
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
}

// The fields of the sent structure are fixed arrays, so the caller passes the capacity and the
// text ends at the first null or at that limit.
std::u16string PortConfigDialogField(const WCHAR* field, std::size_t units)
{
    std::size_t n = 0;
    while (n < units && field[n])
        ++n;
    return std::u16string(field, n);
}

// Gives each test a fresh fake port and a newly loaded library. A failed assertion in SetUp skips
// the test body but still runs TearDown, which therefore checks library_ before closing it.
class PortConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset comes first because Install enters portName in the port list and SetUpPort fills
        // the values that Reset would wipe.
        Spooler().Reset();
        Spooler().Install();
        Spooler().SetUpPort(u"http://print.example:8080/QuillonWeb");
        // Scripts and recorded boxes outlive a single test, so leftovers would otherwise answer
        // this test's dialog or add to its box counts.
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        // Fixes the language to US English, since most tests compare against English texts.
        SetThreadUILanguage(0x0409);
        // RTLD_NOW resolves the symbols at load time, so an unresolved function fails here instead
        // of in the middle of a dialog.
        library_ = dlopen(ZQ_BUILD_LIB_DIR "/libzqcpui.so", RTLD_NOW);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto init = reinterpret_cast<MONITORUI* (*)()>(dlsym(library_, "InitializePrintMonitorUI"));
        ASSERT_NE(init, nullptr);
        ui_ = init();
        ASSERT_NE(ui_, nullptr);
    }
    void TearDown() override
    {
        zq::RegisterXcvProvider(kFakeMonitorName, {});
        zq::ui::ClearScripts();
        // Zero hands the choice of language back to the system, undoing what SetUp or a language
        // test selected.
        SetThreadUILanguage(0);
        // The table in ui_ was obtained from this library and must not be used after the close.
        if (library_)
            dlclose(library_);
    }

    // Opens the dialog for the port with the script standing in for the user.
    BOOL Configure(std::function<void(HWND)> script, HWND parent = nullptr)
    {
        // The script has to be in place before the call, because the dialog runs inside
        // pfnConfigurePortUI and the result is known only once it closes. Each script therefore
        // ends by pressing OK or Cancel.
        zq::ui::SetDialogScript(kPortConfigDialogDialog, [script](HWND dialog) { script(dialog); });
        return ui_->pfnConfigurePortUI(nullptr, parent, Spooler().portName.c_str());
    }

    std::vector<zq::ui::MessageBoxRecord> Boxes() const { return zq::ui::ShownMessageBoxes(); }

    // Members are built before SetUp and destroyed after TearDown, so the system root and the
    // administrator identity cover the whole life of the library.
    ScopedSystemRoot root_;
    ScopedEnv admin_{"ZQ_USER", "SYSTEM"};
    void* library_ = nullptr;
    MONITORUI* ui_ = nullptr;
};

TEST_F(PortConfigDialogTest, TableDescribesTheLibrary)
{
    EXPECT_EQ(ui_->dwMonitorUISize, sizeof(MONITORUI));
    // Starts as a non-null marker, so the null check below proves that the call wrote to the
    // pointer.
    PWSTR name = reinterpret_cast<PWSTR>(0x1);
    EXPECT_TRUE(ui_->pfnAddPortUI(nullptr, nullptr, u"monitor", &name));
    EXPECT_EQ(name, nullptr);
    // Adding a port through the UI table succeeds without sending the monitor a single command.
    EXPECT_TRUE(Spooler().commands.empty());
}

TEST_F(PortConfigDialogTest, InitialisationShowsThePortValues)
{
    Spooler().SetUpPort(u"https://srv-01.example.com:8443/QuillonWeb", u"1", u"corp.example", u"192.168.10.20");
    BOOL result = Configure([](HWND dialog) {
        EXPECT_EQ(zq::ui::WindowText(dialog), kPortConfigDialogCaption);
        EXPECT_EQ(SendDlgItemMessageW(dialog, kPortConfigDialogScheme, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogScheme), u"https://");
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogHost), u"srv-01.example.com:8443");
        // AllowChangeURL is 1 here, so both parts of the URL can be edited.
        EXPECT_TRUE(PortConfigDialogEnabled(dialog, kPortConfigDialogScheme));
        EXPECT_FALSE(PortConfigDialogReadOnly(dialog, kPortConfigDialogHost));
        // A stored domain ticks the box and fills the field.
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPortConfigDialogUseDomain), BST_CHECKED);
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogDomain), u"corp.example");
        // The address controls are shown because the port has a stored address; with an empty one
        // they are hidden, as a later test checks.
        EXPECT_TRUE(Visible(dialog, kPortConfigDialogAddress));
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogAddress), u"192.168.10.20");
        EXPECT_EQ(PortConfigDialogText(dialog, kAddressLabel), u"IP Address:");
        EXPECT_EQ(PortConfigDialogText(dialog, 1004), u"Server URL:");
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogUseDomain), u"Specify the domain");
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogOk), u"OK");
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogCancel), u"Cancel");
        zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogCancel));
    });
    // Cancelling counts as a failure with its own error code, which lets the caller tell it from a
    // real error.
    EXPECT_FALSE(result);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
    // The port is opened exactly once, under its bare name, although several values are queried.
    EXPECT_EQ(Spooler().openedNames, std::vector<std::u16string>{u"QPORT1"});
    EXPECT_EQ(Spooler().openHandles, 0) << "the handle is closed";
    EXPECT_FALSE(Spooler().lastConfig.has_value());
}

TEST_F(PortConfigDialogTest, ValidValuesReachTheMonitor)
{
    // Each starting value differs from what the script enters, so a field that was sent unchanged
    // would be noticed.
    Spooler().SetUpPort(u"http://old:80/QuillonWeb", u"1", u"old.example", u"10.0.0.1");
    BOOL result = Configure([](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, kPortConfigDialogScheme), 1));
        // The entries probe the edges of validation: an underscore and a port number in the host,
        // a hyphen and a digit in the domain, and an all-zero address.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigDialogHost), u"srv_2.example.com:8443"));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigDialogDomain), u"sales.corp-1.example"));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigDialogAddress), u"0.0.0.0"));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogOk)));
    });
    EXPECT_TRUE(result);
    // Success also leaves the last error at zero, so no stale code from an inner call remains.
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(Boxes().empty());
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(Spooler().lastConfig.has_value());
    const _SConfigCommandData& sent = *Spooler().lastConfig;
    // The URL is put together again from the chosen scheme, the host text and the fixed
    // /QuillonWeb path.
    EXPECT_EQ(PortConfigDialogField(sent.serverUrl, 260), u"https://srv_2.example.com:8443/QuillonWeb");
    EXPECT_EQ(PortConfigDialogField(sent.domain, 260), u"sales.corp-1.example");
    EXPECT_EQ(PortConfigDialogField(sent.deviceAddress, 16), u"0.0.0.0");
    // Everything after each text is zero.
    const auto* raw = reinterpret_cast<const BYTE*>(&sent);
    // The URL has 41 units: 8 for the scheme, 17 for the host name, 5 for the port and 11 for the
    // path. Its terminator fills bytes 82 and 83, so the loop runs from byte 84 to byte 519, the
    // end of the 260-unit field. A changed URL above needs a new length here.
    for (std::size_t i = (41 + 1) * 2; i < 520; ++i)
        ASSERT_EQ(raw[i], 0) << "byte " << i;
    EXPECT_EQ(Spooler().values[u"URL1"], u"https://srv_2.example.com:8443/QuillonWeb");
    EXPECT_EQ(Spooler().openHandles, 0);
}

TEST_F(PortConfigDialogTest, ClearingTheDomainBoxSendsNoDomainAndHiddenAddressSendsNone)
{
    // The domain makes the box start ticked, so the click below clears it. The empty address is
    // what hides the address controls.
    Spooler().SetUpPort(u"http://h/QuillonWeb", u"1", u"corp.example", u"");
    BOOL result = Configure([](HWND dialog) {
        EXPECT_FALSE(Visible(dialog, kPortConfigDialogAddress));
        EXPECT_FALSE(Visible(dialog, kAddressLabel));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogUseDomain)));
        EXPECT_FALSE(PortConfigDialogEnabled(dialog, kPortConfigDialogDomain));
        EXPECT_FALSE(PortConfigDialogEnabled(dialog, kPortConfigDialogDomainLabel));
        // Clearing the box only disables the field and keeps its text, so the empty domain checked
        // below must come from the state of the box.
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogDomain), u"corp.example");
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogOk)));
    });
    EXPECT_TRUE(result);
    ASSERT_TRUE(Spooler().lastConfig.has_value());
    EXPECT_EQ(PortConfigDialogField(Spooler().lastConfig->domain, 260), u"");
    EXPECT_EQ(PortConfigDialogField(Spooler().lastConfig->deviceAddress, 16), u"");
    // The fake turns the empty domain it received into $Local, which shows that the command was
    // carried out and not just recorded.
    EXPECT_EQ(Spooler().values[u"DomainName"], u"$Local");
    EXPECT_EQ(Spooler().values[u"DeviceAddress"], u"") << "the monitor keeps the stored address";
}

TEST_F(PortConfigDialogTest, RefusedConfigurationShowsTheSystemTextAndKeepsTheDialog)
{
    // The refusal is answered before the fake looks at the input, so the port values stay as they
    // were.
    Spooler().refuse[u"ConfigCommandOK"] = ERROR_ACCESS_DENIED;
    BOOL result = Configure([](HWND dialog) {
        // The error box is raised during this click, and the dialog must still be open afterwards
        // so that the user can correct the entry or cancel.
        zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogOk));
        EXPECT_TRUE(IsWindowVisible(dialog));
        zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogCancel));
    });
    EXPECT_FALSE(result);
    // The count is a fatal check, since the lines below index the first box.
    ASSERT_EQ(Boxes().size(), 1u);
    // The line break at the end belongs to the system message and is shown unaltered.
    EXPECT_EQ(Boxes()[0].text, u"Access is denied.\r\n");
    EXPECT_EQ(Boxes()[0].caption, u"Orvix Quillon Port");
    EXPECT_EQ(Boxes()[0].type, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(PortConfigDialogTest, FailedQueryDuringInitialisationShowsItsErrorAndStops)
{
    // A missing entry makes the fake answer GetDomainName with ERROR_FILE_NOT_FOUND.
    Spooler().values.erase(u"DomainName");
    BOOL result = Configure([](HWND dialog) {
        // Filled up to the failing step: URL shown, address step not reached.
        EXPECT_EQ(PortConfigDialogText(dialog, kPortConfigDialogHost), u"print.example:8080");
        EXPECT_EQ(PortConfigDialogText(dialog, kAddressLabel), u"IP Address:");
        // SetUp stores an empty address, which would have hidden this control. That it is still
        // visible shows that filling stopped before the address step.
        EXPECT_TRUE(Visible(dialog, kPortConfigDialogAddress));
        zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogCancel));
    });
    EXPECT_FALSE(result);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"The system cannot find the file specified.\r\n");
    // Commands are logged even when they fail, so a count of zero means the query was never sent.
    EXPECT_EQ(std::count(Spooler().commands.begin(), Spooler().commands.end(), u"GetDeviceAddress"), 0);
}

TEST_F(PortConfigDialogTest, RefusedQueryReportsItsStatus)
{
    // Here the query fails through a refusal and not through a missing value. The dialog reports
    // the status once and does not go on to GetUserID.
    Spooler().refuse[u"GetLoginMode"] = ERROR_ACCESS_DENIED;
    Configure([](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogCancel)); });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"Access is denied.\r\n");
    EXPECT_EQ(std::count(Spooler().commands.begin(), Spooler().commands.end(), u"GetUserID"), 0);
}

// A null parent window is accepted, as Configure relies on, but a non-null handle must name an
// existing window.
TEST_F(PortConfigDialogTest, ArgumentsAreCheckedBeforeAnythingOpens)
{
    EXPECT_FALSE(ui_->pfnConfigurePortUI(nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HWND stale = reinterpret_cast<HWND>(0x7777);
    EXPECT_FALSE(ui_->pfnConfigurePortUI(nullptr, stale, u"QPORT1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Both arguments are bad in this call, and the window error is the one reported, so the window
    // is checked before the port name.
    EXPECT_FALSE(ui_->pfnDeletePortUI(nullptr, stale, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(ui_->pfnDeletePortUI(nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The provider logs each open, so an empty list shows that all four calls were turned away
    // beforehand.
    EXPECT_TRUE(Spooler().openedNames.empty());
}

TEST_F(PortConfigDialogTest, RemoteServerNameFormsTheXcvName)
{
    // This machine named as the server reaches the same port; another server
    // is not one this spooler serves.
    const std::u16string self = u"\\\\" + zq::ComputerName();
    // The script is set directly because Configure passes no server name.
    zq::ui::SetDialogScript(kPortConfigDialogDialog,
                            [](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogCancel)); });
    EXPECT_FALSE(ui_->pfnConfigurePortUI(self.c_str(), nullptr, u"QPORT1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
    // The script is still registered, but the open fails first. The single entry in openedNames
    // below comes from the call that named this machine.
    EXPECT_FALSE(ui_->pfnConfigurePortUI(u"\\\\printsrv", nullptr, u"QPORT1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(Spooler().openedNames, std::vector<std::u16string>{u"QPORT1"});
}

TEST_F(PortConfigDialogTest, DeletePortReportsTheMonitorsAnswer)
{
    EXPECT_TRUE(ui_->pfnDeletePortUI(nullptr, nullptr, u"QPORT1"));
    // The fake strips the terminator by its byte count, so an exact match also confirms that the
    // library sent the size with the terminator included.
    EXPECT_EQ(Spooler().deletedPort, u"QPORT1");

    Spooler().refuse[u"DeletePort"] = ERROR_FILE_NOT_FOUND;
    // The monitor's status becomes the last error unchanged, and deleting shows no message box of
    // its own.
    EXPECT_FALSE(ui_->pfnDeletePortUI(nullptr, nullptr, u"QPORT1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A monitor answering busy is a refusal like any other: no box.
    Spooler().refuse[u"DeletePort"] = ERROR_BUSY;
    EXPECT_FALSE(ui_->pfnDeletePortUI(nullptr, nullptr, u"QPORT1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_TRUE(Boxes().empty());
    // Covers the successful call and both refusals: the handle is closed on each path.
    EXPECT_EQ(Spooler().openHandles, 0);

    // Replaces the administrator for the rest of this scope. The fake is still set to answer
    // DeletePort with ERROR_BUSY before it checks access, so ERROR_ACCESS_DENIED shows that the
    // call failed before the command reached it.
    ScopedEnv user("ZQ_USER", "alice");
    EXPECT_FALSE(ui_->pfnDeletePortUI(nullptr, nullptr, u"QPORT1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(PortConfigDialogTest, TextsFollowTheThreadLanguage)
{
    struct Case {
        LANGID language;
        std::u16string caption;
    };
    // A language without its own table falls back by primary language, the low 10 bits of the id.
    // 0x0C07 and 0x0407 both give 0x07, so Austrian German gets the German texts, and 0x0816
    // shares 0x16 with the 0x0416 table. 0x0804 must find the 0x0004 table and not 0x0404, which
    // has the same primary language.
    const Case cases[] = {{0x0407, u"Konfiguration des Orvix Quillon-Anschlusses"},
                          {0x0C07, u"Konfiguration des Orvix Quillon-Anschlusses"}, // German (Austria)
                          {0x0804, u"Orvix Quillon 端口配置"},                      // Simplified Chinese
                          {0x0816, u"Configuração da porta Orvix Quillon"},         // Portuguese (Portugal)
                          {0x040F, kPortConfigDialogCaption}};                      // no table: English
    for (const Case& c : cases) {
        SetThreadUILanguage(c.language);
        // Capturing the case by reference works because the dialog opens and closes within this
        // call.
        Configure([&](HWND dialog) {
            EXPECT_EQ(zq::ui::WindowText(dialog), c.caption) << std::hex << c.language;
            zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigDialogCancel));
        });
    }
}

TEST_F(PortConfigDialogTest, EveryStringTableIsComplete)
{
    // One entry for each language block the library must carry, with zero for the neutral one. A
    // new translation has to be added here to be checked.
    const LANGID languages[] = {0x0000, 0x0409, 0x0004, 0x0404, 0x0405, 0x0406, 0x0413, 0x040B, 0x040C,
                                0x0407, 0x0408, 0x040E, 0x0410, 0x0411, 0x0412, 0x0414, 0x0415, 0x0416,
                                0x0418, 0x0419, 0x041B, 0x0C0A, 0x041D, 0x041F, 0x0422};
    auto module = static_cast<HMODULE>(library_);
    // String resources are stored in blocks of 16, numbered from 1. Id 400 gives 400 / 16 + 1 =
    // 26, and block 26 covers exactly 400 to 415.
    for (LANGID language : languages) {
        // Each table holds its block of ids 400 to 415 in its own language.
        HRSRC block = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(400 / 16 + 1), language);
        ASSERT_NE(block, nullptr) << std::hex << language;
        // Zero would reset the thread language instead of selecting the neutral table, so the
        // strings for that entry are read as US English.
        SetThreadUILanguage(language ? language : 0x0409);
        for (UINT id = 400; id <= 415; ++id) {
            WCHAR text[300] = {};
            // LoadStringW returns the length without the terminator, so zero stands for a missing
            // or an empty string.
            EXPECT_GT(LoadStringW(module, id, text, 300), 0) << std::hex << language << std::dec << " id " << id;
            std::u16string s(text);
            std::size_t inserts = 0;
            // Counts percent signs as a measure of the placeholders. A translation that drops the
            // one in 401 or 412, or brings one into another text, fails the check below.
            for (std::size_t at = s.find(u'%'); at != std::u16string::npos; at = s.find(u'%', at + 1))
                ++inserts;
            EXPECT_EQ(inserts, (id == 401 || id == 412) ? 1u : 0u) << std::hex << language << std::dec << " id " << id;
        }
    }
}

} // namespace
} // namespace zq::test
