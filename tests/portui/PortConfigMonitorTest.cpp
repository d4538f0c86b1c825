// The port configuration dialog in front of the real port monitor: what the
// administrator enters reaches the port's values through ConfigCommandOK,
// what the dialog refuses never reaches the monitor.
#include "tests/portui/MonitorPort.h"

#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/ui/UiDriver.h"
#include "portui/MonitorUi.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace zq::test {
namespace {

// The numbers have to match the dialog the library opens. SetDialogScript finds the dialog by 300,
// and the helpers and scripts below find its controls by these ids.
constexpr WORD kPortConfigMonitorDialog = 300;
constexpr int kPortConfigMonitorCancel = 301, kPortConfigMonitorOk = 302, kPortConfigMonitorUseDomain = 303,
              kPortConfigMonitorDomain = 304, kPortConfigMonitorDomainLabel = 306, kLoginUser = 1001,
              kPortConfigMonitorHost = 1002, kPortConfigMonitorScheme = 1003, kUserLabel = 1005,
              kPortConfigMonitorAddress = 1006;
// Caption and warnings are compared character for character, which is why SetUp fixes the thread's
// language to US English before a dialog opens.
const std::u16string kPortConfigMonitorCaption = u"Configuration of Orvix Quillon port";
const std::u16string kUrlWarning = u"Enter the URL in Server URL.";
const std::u16string kDomainWarning = u"The domain is invalid. Enter again.";
const std::u16string kAddressWarning = u"IP Address is invalid. Enter again.";

// Labels of at most 63 characters joined by dots to the given length.
std::u16string Labels(std::size_t length)
{
    std::u16string domain;
    // Each pass adds one label of up to 63 characters, with a dot in front of it from the second
    // pass on. Labels(255) grows 63, 127, 191, 255: four full labels and three dots.
    while (domain.size() < length) {
        if (!domain.empty())
            domain += u'.';
        // The dot is already counted in domain.size() here, so the last label is shortened by it
        // and the result does not overrun the length.
        domain.append(std::min<std::size_t>(63, length - domain.size()), u'd');
    }
    return domain;
}

std::u16string PortConfigMonitorText(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }
bool PortConfigMonitorEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool PortConfigMonitorReadOnly(HWND dialog, int id)
{
    // Read-only is a style bit of the edit control and is separate from being enabled. The dialog
    // locks its host box this way but disables the scheme list, so the tests need both helpers.
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
}

// Runs the UI library against a port in a temporary system root. A test calls AddPort to create
// QP1, then Configure, which leaves a script to act as the user while the dialog is open and
// returns the library's result. Stored then reads back what the port holds. Tests that need other
// starting values for the same port call port_->Write between dialogs.
class PortConfigMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // The root comes first because both the library and the port made by AddPort are used on
        // top of it. A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(zq::InitSystemRoot(root_.path(), error)) << error;
        // Scripts and recorded message boxes belong to the UI driver, not to the fixture, so
        // anything an earlier test left would otherwise count in this one.
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        SetThreadUILanguage(0x0409);
        // RTLD_NOW resolves the library's functions at load time, so an unresolved one fails here
        // with a dlerror text instead of in the middle of a dialog.
        library_ = dlopen(ZQ_BUILD_LIB_DIR "/libzqcpui.so", RTLD_NOW);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto init = reinterpret_cast<InitializePrintMonitorUIFn>(dlsym(library_, "InitializePrintMonitorUI"));
        ASSERT_NE(init, nullptr);
        // The table's function pointers lead into the library, so ui_ may be used only until
        // TearDown closes it.
        ui_ = init();
        ASSERT_NE(ui_, nullptr);
    }
    void TearDown() override
    {
        // A script may have captured locals of the test body by reference, and those are gone by
        // now, so it must not stay registered.
        zq::ui::ClearScripts();
        SetThreadUILanguage(0);
        // The port is destroyed while the library is still loaded. Left to the fixture's
        // destructor, it would go only after dlclose.
        port_.reset();
        // library_ is null when SetUp stopped before or at dlopen.
        if (library_)
            dlclose(library_);
    }

    void AddPort(const PortValues& values)
    {
        // Configure and the delete calls use the same literal name, so a change here has to be
        // made there too.
        port_ = std::make_unique<MonitorPort>(u"QP1", values);
        ASSERT_TRUE(port_->ready()) << port_->error();
    }

    BOOL Configure(std::function<void(HWND)> script)
    {
        // The script has to be registered before the call below, because it runs inside that call.
        // Whatever it writes to captured variables can therefore be read as soon as Configure
        // returns. Scripts that work on an open dialog finish by pressing OK or Cancel to end it.
        zq::ui::SetDialogScript(kPortConfigMonitorDialog, [script](HWND dialog) { script(dialog); });
        return ui_->pfnConfigurePortUI(nullptr, nullptr, u"QP1");
    }

    // The marker tells a value that does not exist from one stored as an empty string, which a
    // test may expect.
    std::u16string Stored(const char16_t* name) const { return port_->Value(name).value_or(u"<missing>"); }

    // Declared first, so it is built before the other members and destroyed after them.
    ScopedSystemRoot root_;
    // SYSTEM passes the library's administrator check. It is also the user name the dialog shows
    // when the port has no login id.
    ScopedEnv admin_{"ZQ_USER", "SYSTEM"};
    std::unique_ptr<MonitorPort> port_;
    void* library_ = nullptr;
    MONITORUI* ui_ = nullptr;
};

TEST_F(PortConfigMonitorTest, ValidValuesAreStoredInThePortValues)
{
    // The host box shows only the part between the scheme and the fixed path /QuillonWeb, here
    // "old:80".
    AddPort({.url = u"http://old:80/QuillonWeb", .domain = u"old.example", .address = u"10.0.0.1"});
    BOOL result = Configure([](HWND dialog) {
        // The dialog opens with what the monitor answers.
        EXPECT_EQ(PortConfigMonitorText(dialog, kPortConfigMonitorHost), u"old:80");
        EXPECT_EQ(PortConfigMonitorText(dialog, kPortConfigMonitorDomain), u"old.example");
        EXPECT_EQ(PortConfigMonitorText(dialog, kPortConfigMonitorAddress), u"10.0.0.1");
        // Entry 1 of the list is https. The port starts with http, so the stored URL proves that
        // the selection was used.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, kPortConfigMonitorScheme), 1));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigMonitorHost), u"srv_2.example.com:8443"));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigMonitorDomain), u"sales.corp-1.example"));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigMonitorAddress), u"192.168.0.255"));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorOk)));
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
    // The URL is put together again from the selected scheme, the host box and the fixed path.
    EXPECT_EQ(Stored(u"URL1"), u"https://srv_2.example.com:8443/QuillonWeb");
    EXPECT_EQ(Stored(u"DomainName"), u"sales.corp-1.example");
    EXPECT_EQ(Stored(u"DeviceAddress"), u"192.168.0.255");
    // Values the dialog only shows are left as the installation wrote them.
    EXPECT_EQ(Stored(u"AllowChangeURL"), u"1");
    EXPECT_EQ(Stored(u"LoginMode"), u"0");
}

TEST_F(PortConfigMonitorTest, UntickedDomainIsStoredAsNoDomainAndAMissingAddressStaysMissing)
{
    // No address is given, so the dialog keeps the address box hidden and OK must not demand an
    // entry in it.
    AddPort({.url = u"https://h:8443/QuillonWeb", .domain = u"corp.example"});
    BOOL result = Configure([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPortConfigMonitorUseDomain), BST_CHECKED);
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, kPortConfigMonitorAddress), GWL_STYLE) & WS_VISIBLE, 0);
        // The box starts ticked because the port has a domain, so one click unticks it.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorUseDomain)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorOk)));
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(Stored(u"DomainName"), u"$Local");
    // The value exists but is empty. If it did not exist, Stored would return "<missing>".
    EXPECT_EQ(Stored(u"DeviceAddress"), u"");
    EXPECT_EQ(Stored(u"URL1"), u"https://h:8443/QuillonWeb");
}

TEST_F(PortConfigMonitorTest, InvalidEntriesShowTheirWarningAndStoreNothing)
{
    // Each case spoils one control and leaves the other two at the port's valid values, so the
    // warning can only come from the control named here.
    struct Case {
        int control;
        std::u16string text;
        std::u16string warning;
    };
    // Several entries lie just past a limit whose last good value is in the accepted cases below:
    // 129 characters of host against 128, a domain label of 64 against 63, ports 0 and 65536
    // against 1 and 65535.
    const Case cases[] = {
        {kPortConfigMonitorHost, u"", kUrlWarning},
        {kPortConfigMonitorHost, std::u16string(129, u'h'), kUrlWarning},
        {kPortConfigMonitorHost, u"print.example:", kUrlWarning},
        {kPortConfigMonitorHost, u"print.example.", kUrlWarning},
        {kPortConfigMonitorHost, u"print example", kUrlWarning},
        {kPortConfigMonitorHost, u"server/x", kUrlWarning},
        {kPortConfigMonitorHost, u"s\u00e9rver", kUrlWarning},
        // One past either end of a port number (the ends are taken below).
        {kPortConfigMonitorHost, u"print.example:0", kUrlWarning},
        {kPortConfigMonitorHost, u"print.example:65536", kUrlWarning},
        // '::' stands for one group at least: eight groups beside it, or six
        // and an IPv4 address (two), are one too many.
        {kPortConfigMonitorHost, u"[1:2:3:4::5:6:7:8]", kUrlWarning},
        {kPortConfigMonitorHost, u"[1:2:3:4:5:6::7.8.9.10]:8080", kUrlWarning},
        {kPortConfigMonitorDomain, u"", kDomainWarning},
        {kPortConfigMonitorDomain, std::u16string(64, u'd'), kDomainWarning},
        {kPortConfigMonitorDomain, u"-corp.example", kDomainWarning},
        {kPortConfigMonitorDomain, u"corp..example", kDomainWarning},
        {kPortConfigMonitorDomain, Labels(256), kDomainWarning},
        {kPortConfigMonitorAddress, u"", kAddressWarning},
        {kPortConfigMonitorAddress, u"10.0.0.01", kAddressWarning},
        {kPortConfigMonitorAddress, u"10.0.256.1", kAddressWarning},
        {kPortConfigMonitorAddress, u"10.0.0", kAddressWarning},
    };
    // The address has to be set here: without one the dialog hides that box, and the address cases
    // could not be tried.
    AddPort({.url = u"http://print.example:8080/QuillonWeb", .domain = u"corp.example", .address = u"10.0.0.1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text));
        // The driver keeps adding to its list of boxes, and the check for exactly one box is meant
        // per case.
        zq::ui::ClearMessageBoxes();
        bool stayedOpen = false;
        BOOL result = Configure([&](HWND dialog) {
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, c.control), c.text));
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorOk)));
            // Read before Cancel is pressed, since afterwards the dialog is closed whether or not
            // OK was refused.
            stayedOpen = IsWindowVisible(dialog) != FALSE;
            // A failed OK leaves the entry for the administrator to correct.
            EXPECT_EQ(PortConfigMonitorText(dialog, c.control),
                      c.text.substr(0, c.control == kPortConfigMonitorAddress ? 15 : c.text.size()));
            // Ends the dialog that the refused OK left open. This is where the FALSE result and
            // ERROR_CANCELLED come from.
            zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorCancel));
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
        EXPECT_TRUE(stayedOpen);
        const auto& boxes = zq::ui::ShownMessageBoxes();
        // One refused OK gives one warning. The ASSERT also protects the boxes[0] accesses that
        // follow.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.warning);
        EXPECT_EQ(boxes[0].caption, kPortConfigMonitorCaption);
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
        // All three values are checked, not just the one the case touched. This also ensures that
        // the next case starts from the same valid port.
        EXPECT_EQ(Stored(u"URL1"), u"http://print.example:8080/QuillonWeb");
        EXPECT_EQ(Stored(u"DomainName"), u"corp.example");
        EXPECT_EQ(Stored(u"DeviceAddress"), u"10.0.0.1");
    }
}

TEST_F(PortConfigMonitorTest, LongestAndUnusualAcceptedEntriesAreStored)
{
    struct Case {
        std::u16string host;
        std::u16string domain;
        std::u16string address;
    };
    const Case cases[] = {
        {std::u16string(128, u'h'), Labels(63), u"0.0.0.0"},
        {u"h", Labels(255), u"255.255.255.255"},
        {u"a_b-c.d:1", u"a", u"1.2.3.4"},
        {u"h:65535", u"a", u"1.2.3.4"},
        {u"[1:2:3:4:5:6:7::]", u"a", u"1.2.3.4"},
        {u"[::2:3:4:5:6:7:8]:8443", u"a", u"1.2.3.4"},
        {u"[1:2:3:4:5::6.7.8.9]", u"a", u"1.2.3.4"},
    };
    AddPort({.url = u"http://print.example:8080/QuillonWeb", .domain = u"corp.example", .address = u"10.0.0.1"});
    // Every round stores its values, so the next dialog opens with those of the round before. The
    // last cases share domain and address and differ in the host.
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.host) + " / " + std::to_string(c.domain.size()));
        zq::ui::ClearMessageBoxes();
        BOOL result = Configure([&](HWND dialog) {
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigMonitorHost), c.host));
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigMonitorDomain), c.domain));
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigMonitorAddress), c.address));
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorOk)));
        });
        EXPECT_TRUE(result);
        EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
        // The scripts leave the scheme list alone, so http from the starting URL is kept. The
        // brackets of an IPv6 host are stored as typed.
        EXPECT_EQ(Stored(u"URL1"), u"http://" + c.host + u"/QuillonWeb");
        EXPECT_EQ(Stored(u"DomainName"), c.domain);
        EXPECT_EQ(Stored(u"DeviceAddress"), c.address);
    }
}

TEST_F(PortConfigMonitorTest, UrlBoxesFollowAllowChangeUrl)
{
    struct Case {
        std::u16string allow;
        bool editable;
    };
    AddPort({.url = u"https://h:8443/QuillonWeb"});
    // Only the exact text "1" unlocks the boxes. "01" is not read as a number, and an empty value
    // counts as no.
    for (const Case& c : {Case{u"1", true}, Case{u"0", false}, Case{u"", false}, Case{u"01", false}}) {
        SCOPED_TRACE("allow '" + WideToUtf8(c.allow) + "'");
        // The port stays the same and only its values are rewritten; 0 is the success code.
        ASSERT_EQ(port_->Write({.url = u"https://h:8443/QuillonWeb", .allowChange = c.allow}), 0u);
        Configure([&](HWND dialog) {
            EXPECT_EQ(SendDlgItemMessageW(dialog, kPortConfigMonitorScheme, CB_GETCURSEL, 0, 0), 1);
            EXPECT_EQ(PortConfigMonitorText(dialog, kPortConfigMonitorHost), u"h:8443");
            EXPECT_EQ(PortConfigMonitorEnabled(dialog, kPortConfigMonitorScheme), c.editable);
            EXPECT_EQ(!PortConfigMonitorReadOnly(dialog, kPortConfigMonitorHost), c.editable);
            // Typing into a read-only host box changes nothing.
            zq::ui::TypeText(GetDlgItem(dialog, kPortConfigMonitorHost), u"x");
            // Both sides are booleans: the text must differ from "h:8443" exactly when the box is
            // editable.
            EXPECT_EQ(PortConfigMonitorText(dialog, kPortConfigMonitorHost) != u"h:8443", c.editable);
            zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorCancel));
        });
    }
}

TEST_F(PortConfigMonitorTest, StoredUrlWithoutTheFixedPathLeavesTheBoxesEmpty)
{
    AddPort({.url = u"http://server:80"});
    // The first URL lacks the fixed path, the second is empty, and the third has the path but a
    // scheme that is not in the list. All three have to end the same way.
    for (std::u16string url : {u"http://server:80", u"", u"ftp://server/QuillonWeb"}) {
        SCOPED_TRACE(WideToUtf8(url));
        ASSERT_EQ(port_->Write({.url = url}), 0u);
        zq::ui::ClearMessageBoxes();
        Configure([](HWND dialog) {
            // CB_ERR means that no entry is selected.
            EXPECT_EQ(SendDlgItemMessageW(dialog, kPortConfigMonitorScheme, CB_GETCURSEL, 0, 0), CB_ERR);
            EXPECT_EQ(PortConfigMonitorText(dialog, kPortConfigMonitorHost), u"");
            EXPECT_FALSE(PortConfigMonitorEnabled(dialog, kPortConfigMonitorScheme));
            EXPECT_TRUE(PortConfigMonitorReadOnly(dialog, kPortConfigMonitorHost));
            // Both boxes are locked and empty, so OK can only end in the URL warning, and the
            // stored URL survives although the dialog could not show it.
            zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorOk));
            EXPECT_TRUE(IsWindowVisible(dialog));
            zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorCancel));
        });
        ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, kUrlWarning);
        EXPECT_EQ(Stored(u"URL1"), url);
    }
}

TEST_F(PortConfigMonitorTest, LoginUserFollowsLoginModeAndLoginId)
{
    struct Case {
        std::u16string mode;
        std::u16string id;
        std::u16string shown;
        std::u16string label;
    };
    // Only the exact mode "1" shows the prompt text, even with an id stored. "01" falls through to
    // the stored id. With mode "0" and no id the current user appears, SYSTEM from admin_, under
    // the longer label.
    const Case cases[] = {
        {u"1", u"someone", u"Prompt user at each print job", u"User ID:"},
        {u"01", u"someone", u"someone", u"User ID:"},
        {u"0", u"", u"SYSTEM", u"User ID(Windows logon name):"},
    };
    AddPort({.url = u"http://h/QuillonWeb"});
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + WideToUtf8(c.mode));
        ASSERT_EQ(port_->Write({.url = u"http://h/QuillonWeb", .loginMode = c.mode, .loginId = c.id}), 0u);
        Configure([&](HWND dialog) {
            EXPECT_EQ(PortConfigMonitorText(dialog, kLoginUser), c.shown);
            EXPECT_EQ(PortConfigMonitorText(dialog, kUserLabel), c.label);
            zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorCancel));
        });
    }
}

TEST_F(PortConfigMonitorTest, PortWithoutDomainStartsWithTheDomainBoxDisabled)
{
    // "$Local" is how the monitor stores "no domain".
    AddPort({.url = u"http://h/QuillonWeb", .domain = u"$Local"});
    Configure([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPortConfigMonitorUseDomain), BST_UNCHECKED);
        EXPECT_EQ(PortConfigMonitorText(dialog, kPortConfigMonitorDomain), u"");
        EXPECT_FALSE(PortConfigMonitorEnabled(dialog, kPortConfigMonitorDomain));
        EXPECT_FALSE(PortConfigMonitorEnabled(dialog, kPortConfigMonitorDomainLabel));
        // Ticking the box has to enable the label together with the edit box.
        zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorUseDomain));
        EXPECT_TRUE(PortConfigMonitorEnabled(dialog, kPortConfigMonitorDomain));
        EXPECT_TRUE(PortConfigMonitorEnabled(dialog, kPortConfigMonitorDomainLabel));
        zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorCancel));
    });
}

TEST_F(PortConfigMonitorTest, EscapeDoesNotCloseAndCancelStoresNothing)
{
    AddPort({.url = u"http://h/QuillonWeb", .domain = u"corp.example"});
    BOOL result = Configure([](HWND dialog) {
        // An unsaved change is made first, so that the check at the end shows Cancel dropping it.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kPortConfigMonitorDomain), u"other.example"));
        zq::ui::PressKey(dialog, VK_ESCAPE);
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_TRUE(IsWindowVisible(dialog));
        // A dialog turns Escape into this IDCANCEL command. Sending it directly tests the handler
        // without the key press. The dialog's own Cancel button has id 301, so only that one
        // closes it.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindowVisible(dialog));
        zq::ui::ClickButton(GetDlgItem(dialog, kPortConfigMonitorCancel));
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
    EXPECT_EQ(Stored(u"DomainName"), u"corp.example");
}

TEST_F(PortConfigMonitorTest, NonAdministratorIsRefusedBeforeTheDialog)
{
    AddPort({.url = u"http://print.example:8080/QuillonWeb", .domain = u"corp.example"});
    // Set after AddPort, so the port is still created as SYSTEM. As a local it is undone before
    // the fixture's admin_, which keeps the restores in reverse order.
    ScopedEnv user("ZQ_USER", "alice");
    bool shown = false;
    BOOL result = Configure([&](HWND) { shown = true; });
    EXPECT_FALSE(result);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(shown);
    // Deleting is subject to the same check as configuring. That URL1 can still be read below
    // shows the port was not removed.
    EXPECT_EQ(ui_->pfnDeletePortUI(nullptr, nullptr, u"QP1"), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Stored(u"URL1"), u"http://print.example:8080/QuillonWeb");
    EXPECT_EQ(Stored(u"DomainName"), u"corp.example");
}

TEST_F(PortConfigMonitorTest, UnknownPortFailsWithoutADialog)
{
    AddPort({.url = u"http://print.example:8080/QuillonWeb"});
    bool shown = false;
    // Registered directly because Configure always opens QP1. The script would run only if a
    // dialog appeared.
    zq::ui::SetDialogScript(kPortConfigMonitorDialog, [&](HWND) { shown = true; });
    EXPECT_FALSE(ui_->pfnConfigurePortUI(nullptr, nullptr, u"NOSUCHPORT"));
    // Only failure with some error code is required; which code it is stays open.
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(shown);
}

TEST_F(PortConfigMonitorTest, DeletePortRemovesThePort)
{
    AddPort({.url = u"http://print.example:8080/QuillonWeb"});
    EXPECT_TRUE(ui_->pfnDeletePortUI(nullptr, nullptr, u"QP1"));
    // Value is asked directly because the absence itself is the result. The MonitorPort object
    // outlives the deleted port and is released in TearDown.
    EXPECT_FALSE(port_->Value(u"URL1").has_value());
}

} // namespace
} // namespace zq::test
