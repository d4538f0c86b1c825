// The status monitor as the sub-managers see it: whether the monitor can be
// used (function 222) and the support address that the monitor's
// communication library answers for monitor kinds 3 and 4.
#include <filesystem>
#include <string>

#include "platform/Bitness.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/STMCtrlManager.h"
#include "tests/ui_productline/ProductLineFixture.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// Counted in characters and not in bytes, with the terminator included.
constexpr DWORD kAddressChars = 260;
constexpr char kAddress[] = "https://support.orvix.example/driver?model=ZQ100";

// The test printer's driver folder holds the INI file, the language module,
// the monitor-information stand-in and, under the name the record gives,
// the communication-library stand-in.
class MonitorAndSupportTest : public ProductLineFixture {
protected:
    void SetUp() override
    {
        ProductLineFixture::SetUp();
        ASSERT_NE(printer, nullptr);
        ASSERT_NO_FATAL_FAILURE(InstallMonitorStandins());
    }
    static fs::path Folder(const char* name) { return StandinFolder(name); }
    // Stores the switch where the monitor code reads it: 0 leaves monitoring on, 1 turns it off.
    void SetMonitorSwitch(DWORD value)
    {
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof(value)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
};

} // namespace

// The address comes from the communication library only when the information library reports a
// monitor; the files that the library leaves behind show whether it was called and whether its
// answer was given back.
TEST_F(MonitorAndSupportTest, TheSupportAddressIsTheLibrarysForMonitorKindsThreeAndFour)
{
    const struct {
        const char* name;
        int variant; // 0: the information library knows no monitor
        bool answered;
    } cases[] = {{"kind 3", 1, true}, {"kind 4", 2, true}, {"no monitor", 0, false}};
    Put("stmcomm", "support_url", std::string(kAddress) + "\n");
    for (const auto& c : cases) {
        // Traces of the row before must go first, or the row without a monitor would find an old
        // call and an old release.
        fs::remove(Folder("stminfo") / "kind3");
        fs::remove(Folder("stmcomm") / "last_url_call");
        fs::remove(Folder("stmcomm") / "url_freed");
        if (c.variant != 0)
            Put("stminfo", "kind3", InkMonitorRecord(c.variant));
        ASSERT_TRUE(OpenLine(1)) << c.name;
        WCHAR address[kAddressChars] = {};
        // The 2 and the 7 must turn up unchanged in the recorded call, "Office|2|7". They differ,
        // so swapped arguments would be noticed.
        EXPECT_EQ(manager->GetSupportUrl(2, 7, address, kAddressChars), c.answered ? 1 : 0) << c.name;
        // Without an answer the zeroed buffer must still read as empty.
        EXPECT_EQ(zq::WideToUtf8(address), c.answered ? kAddress : "") << c.name;
        EXPECT_EQ(Read("stmcomm", "last_url_call"), c.answered ? "Office|2|7" : "<none>") << c.name;
        EXPECT_EQ(Read("stmcomm", "url_freed"), c.answered ? "1" : "<none>") << c.name;
        package.reset();
    }
}

TEST_F(MonitorAndSupportTest, TheAddressIsCutToTheBufferAndAlwaysGivenBack)
{
    Put("stminfo", "kind3", InkMonitorRecord(1));
    Put("stmcomm", "support_url", kAddress);
    ASSERT_TRUE(OpenLine(1));
    // One element longer than the capacity passed below, so the last one can show a write past the
    // end.
    WCHAR shortBuffer[9];
    std::fill(std::begin(shortBuffer), std::end(shortBuffer), u'#');
    EXPECT_EQ(manager->GetSupportUrl(0, 0, shortBuffer, 8), 1);
    // A capacity of 8 leaves room for seven characters and the terminator. The call still answers
    // 1, so the caller is not told of the cut.
    EXPECT_EQ(std::u16string(shortBuffer), u"https:/");
    EXPECT_EQ(shortBuffer[8], u'#') << "nothing is written past the capacity";

    fs::remove(Folder("stmcomm") / "support_url");
    WCHAR address[kAddressChars] = {};
    EXPECT_EQ(manager->GetSupportUrl(0, 0, address, kAddressChars), 0) << "the library has no address";
    // The count covers both calls of this test: one release after the cut address and one after
    // the failed lookup.
    EXPECT_EQ(Read("stmcomm", "url_freed"), "2") << "the answer pointer goes back even when the call failed";
}

TEST_F(MonitorAndSupportTest, APagePrinterHasNoSupportAddress)
{
    // Record and address are both in place, so only the page line can be the reason for the answer
    // 0, and the library must not even be asked.
    Put("stminfo", "kind3", InkMonitorRecord(1));
    Put("stmcomm", "support_url", kAddress);
    ASSERT_TRUE(OpenLine(2));
    WCHAR address[kAddressChars] = {};
    EXPECT_EQ(manager->GetSupportUrl(0, 0, address, kAddressChars), 0);
    EXPECT_EQ(Read("stmcomm", "last_url_call"), "<none>");
}

TEST_F(MonitorAndSupportTest, BindingDecidesWhetherTheMonitorCanBeUsed)
{
    // Three things decide together: the line, the monitor information and the printer's switch.
    // The fourth row differs from the first only in the switch, and the last shows that an ink
    // record does not help the page line.
    const struct {
        const char* name;
        DWORD line;
        int variant; // 0: no monitor information
        DWORD monitorSwitch;
        DWORD usable;
    } cases[] = {
        {"ink, kind 3", 1, 1, 0, 1},
        {"ink, kind 4", 1, 2, 0, 1},
        {"ink, no information", 1, 0, 0, 0},
        {"ink, switched off", 1, 1, 1, 0},
        {"page, no page information", 2, 1, 0, 0},
    };
    for (const auto& c : cases) {
        fs::remove(Folder("stminfo") / "kind3");
        if (c.variant != 0)
            Put("stminfo", "kind3", InkMonitorRecord(c.variant));
        // Stored before the line opens, because opening it already works out item 222.
        SetMonitorSwitch(c.monitorSwitch);
        ASSERT_TRUE(OpenLine(c.line)) << c.name;
        EXPECT_EQ(data->GetItemValue(222, 0), c.usable) << c.name;
        // Bound again from the other value, so that the answer is not the model's default.
        Select(222, 1 - c.usable);
        // Stored once more after the selection, so that the second binding surely starts from this
        // row's switch.
        SetMonitorSwitch(c.monitorSwitch);
        // Both sub-managers are bound, but only the one that serves the line answers 1. The other
        // must leave item 222 alone, which the check after both calls shows.
        EXPECT_EQ(ink->Initialize(data), c.line == 1 ? 1 : 0) << c.name;
        EXPECT_EQ(page->Initialize(data), c.line == 2 ? 1 : 0) << c.name;
        EXPECT_EQ(data->GetItemValue(222, 0), c.usable) << c.name;
        package.reset();
    }
}
