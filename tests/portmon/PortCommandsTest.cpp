// Ports through the monitor's entry table: enumeration, opening and the Xcv
// commands that add, configure, query and delete them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/Monitor.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

// Gives each test its own monitor harness with PORT1 already configured, plus wrappers that send
// Xcv commands through the entry table. The handle's object name picks the port that
// ConfigCommandOK and the Get queries work on, while AddPort and DeletePort take the port name
// from their input.
class PortCommandsTest : public ::testing::Test {
protected:
    // Keeps the handle in the fixture so that a test never closes it itself. The name is not
    // checked against the ports here: the tests open "", and PORT2 before that port exists.
    HANDLE OpenXcv(const char16_t* object, ACCESS_MASK access = SERVER_ACCESS_ADMINISTER)
    {
        HANDLE xcv = nullptr;
        EXPECT_TRUE(monitor.table->pfnXcvOpenPort(monitor.monitor, object, access, &xcv));
        handles.push_back(xcv);
        return xcv;
    }

    // The output size sent is the vector's size, so a test picks the buffer size by sizing the
    // vector, and reads the wanted size back from needed.
    DWORD Command(HANDLE xcv, const char16_t* name, const void* input, DWORD inputBytes, std::vector<BYTE>* output,
                  DWORD* needed)
    {
        // A command without input still gets a valid pointer, with a size of 0.
        BYTE dummy = 0;
        BYTE* in = inputBytes ? static_cast<BYTE*>(const_cast<void*>(input)) : &dummy;
        return monitor.table->pfnXcvDataPort(xcv, name, in, inputBytes, output->data(),
                                             static_cast<DWORD>(output->size()), needed);
    }

    // Sends the name with its terminator, counted in bytes: PORT2 is 5 units plus the zero, so 12
    // bytes.
    DWORD NameCommand(HANDLE xcv, const char16_t* command, const std::u16string& name)
    {
        std::vector<BYTE> out(4);
        DWORD needed = 0;
        return Command(xcv, command, name.c_str(), static_cast<DWORD>((name.size() + 1) * 2), &out, &needed);
    }

    // Changes the value only on success, so after a failure the caller still sees its old text.
    // The default of 520 bytes is the smallest buffer GetServerURL accepts, as
    // OutputSizesAreChecked shows.
    DWORD Query(HANDLE xcv, const char16_t* command, std::u16string* value, DWORD outputBytes = 520)
    {
        std::vector<BYTE> out(outputBytes);
        DWORD needed = 0;
        const DWORD status = Command(xcv, command, nullptr, 0, &out, &needed);
        lastNeeded = needed;
        if (status == 0)
            *value = reinterpret_cast<const char16_t*>(out.data());
        return status;
    }

    // The texts are copied without their terminators; the zeros of the fresh block end them.
    // Nothing checks the lengths here, so each text must be shorter than its field.
    DWORD Configure(HANDLE xcv, const std::u16string& url, const std::u16string& domain, const std::u16string& address)
    {
        _SConfigCommandData block{};
        std::memcpy(block.serverUrl, url.c_str(), url.size() * 2);
        std::memcpy(block.domain, domain.c_str(), domain.size() * 2);
        std::memcpy(block.deviceAddress, address.c_str(), address.size() * 2);
        std::vector<BYTE> out(4);
        DWORD needed = 0;
        return Command(xcv, u"ConfigCommandOK", &block, sizeof(block), &out, &needed);
    }

    ~PortCommandsTest() override
    {
        // This body runs before the members are destroyed, so the handles close while the monitor
        // and its table still exist.
        for (HANDLE h : handles)
            monitor.table->pfnXcvClosePort(h);
    }

    MonitorHarness monitor{"http://127.0.0.1:9/QuillonWeb"};
    std::vector<HANDLE> handles;
    DWORD lastNeeded = 0;
};

TEST_F(PortCommandsTest, AddConfigureQueryAndDeleteAPort)
{
    // The handle is opened before the port exists; the commands after AddPort find PORT2 through
    // it all the same.
    HANDLE xcv = OpenXcv(u"PORT2");
    EXPECT_EQ(NameCommand(xcv, u"AddPort", u"PORT2"), 0u);
    EXPECT_TRUE(monitor.registry.KeyExists(u"Ports\\PORT2"));
    EXPECT_NE(monitor.OpenPort(u"port2"), nullptr);

    EXPECT_EQ(Configure(xcv, u"https://print.example:8443/QuillonWeb", u"", u"10.0.0.7"), 0u);
    // An empty domain is stored as $Local, and GetDomainName turns it back into an empty text
    // below.
    EXPECT_EQ(monitor.registry.GetString(u"Ports\\PORT2", u"DomainName"), u"$Local");
    std::u16string value;
    EXPECT_EQ(Query(xcv, u"GetServerURL", &value), 0u);
    EXPECT_EQ(value, u"https://print.example:8443/QuillonWeb");
    EXPECT_EQ(Query(xcv, u"GetDomainName", &value), 0u);
    EXPECT_EQ(value, u"");
    EXPECT_EQ(Query(xcv, u"GetDeviceAddress", &value), 0u);
    EXPECT_EQ(value, u"10.0.0.7");

    // An empty address leaves the stored one; a domain is stored as given.
    EXPECT_EQ(Configure(xcv, u"http://h/QuillonWeb", u"CORP", u""), 0u);
    EXPECT_EQ(monitor.registry.GetString(u"Ports\\PORT2", u"DeviceAddress"), u"10.0.0.7");
    EXPECT_EQ(Query(xcv, u"GetDomainName", &value), 0u);
    EXPECT_EQ(value, u"CORP");
    // Values nothing wrote are missing.
    EXPECT_EQ(Query(xcv, u"GetLoginMode", &value), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The name differs in case from the one added, yet it removes the same key and entry. The
    // second delete then finds nothing.
    EXPECT_EQ(NameCommand(xcv, u"DeletePort", u"port2"), 0u);
    EXPECT_FALSE(monitor.registry.KeyExists(u"Ports\\PORT2"));
    EXPECT_EQ(monitor.OpenPort(u"PORT2"), nullptr);
    EXPECT_EQ(NameCommand(xcv, u"DeletePort", u"PORT2"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PortCommandsTest, AddPortRefusesBadNamesAndDuplicates)
{
    HANDLE xcv = OpenXcv(u"");
    const std::u16string name = u"NEWPORT";
    std::vector<BYTE> out(4);
    DWORD needed = 0;
    // Here the 14 bytes are the seven letters without a terminator, which is refused rather than
    // read past the end.
    EXPECT_EQ(Command(xcv, u"AddPort", name.c_str(), static_cast<DWORD>(name.size() * 2), &out, &needed),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // An odd size of 7 bytes would cut the fourth letter in half.
    EXPECT_EQ(Command(xcv, u"AddPort", name.c_str(), 7, &out, &needed), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(NameCommand(xcv, u"AddPort", u""), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // PORT1 comes from the harness; a name that differs only in case is a duplicate.
    EXPECT_EQ(NameCommand(xcv, u"AddPort", u"port1"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Ports the spooler lists for others count as taken too, again without regard to case.
    monitor.spooler.otherPorts = {u"LPT1:"};
    EXPECT_EQ(NameCommand(xcv, u"AddPort", u"lpt1:"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // 248 units is one too many and 247 is the longest name accepted. The key check between the
    // two shows that a refused name leaves nothing behind in the registry.
    EXPECT_EQ(NameCommand(xcv, u"AddPort", std::u16string(248, u'P')), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_FALSE(monitor.registry.KeyExists(u"Ports\\" + std::u16string(248, u'P')));
    EXPECT_EQ(NameCommand(xcv, u"AddPort", std::u16string(247, u'P')), 0u);
    // The limit counts UTF-16 units, whoever sends the name: a character
    // beyond the Basic Multilingual Plane counts two.
    const std::u16string pair = u"\U0001F600";
    ASSERT_EQ(pair.size(), 2u);
    // 246 letters and the pair make 248 units and are refused; with 245 letters the sum is 247 and
    // passes.
    EXPECT_EQ(NameCommand(xcv, u"AddPort", std::u16string(246, u'Q') + pair), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_FALSE(monitor.registry.KeyExists(u"Ports\\" + std::u16string(246, u'Q') + pair));
    EXPECT_EQ(NameCommand(xcv, u"AddPort", std::u16string(245, u'Q') + pair), 0u);
}

TEST_F(PortCommandsTest, AddPortTakesOnlyNamesAPrinterCouldHave)
{
    HANDLE xcv = OpenXcv(u"");
    // Covers path separators, the comma, the two dot names, control characters from both ranges
    // and DEL, half a surrogate pair, and white space at either end, including the no-break and
    // the ideographic space.
    const std::u16string refused[] = {u"../../../tmp/evil", u"a/b", u"a\\b", u"a,b", u".", u"..", u"tab\there",
                                      u"del\u007F", u"c1\u0085x", u"c1\u009F",
                                      std::u16string(u"lone") + char16_t(0xD800),
                                      // Kept as given, these would be ports beside PORT1.
                                      u" PORT1", u"PORT1 ", u"\u00A0PORT1", u"PORT1\u3000"};
    for (const std::u16string& name : refused) {
        EXPECT_EQ(NameCommand(xcv, u"AddPort", name), static_cast<DWORD>(ERROR_INVALID_NAME)) << zq::WideToUtf8(name);
        EXPECT_FALSE(monitor.registry.KeyExists(u"Ports\\" + name)) << zq::WideToUtf8(name);
    }
    // These sit just outside the refused set: three dots, spaces inside a name, a no-break space
    // in the middle, and ~ and U+00A1, which lie next to refused characters.
    for (const std::u16string name : {u"...", u"Q-1 .x", u"Drucker \u00e4", u"a\u00A0b", u"~\u00A1"})
        EXPECT_EQ(NameCommand(xcv, u"AddPort", name), 0u) << zq::WideToUtf8(name);
}

// The monitor stores the three texts as they come: checking them is the
// sender's (the port's dialog, add-port, configure-port). An empty URL is
// written too, and so are texts no job could reach.
TEST_F(PortCommandsTest, ConfigCommandOKStoresTheTextsAsTheyCome)
{
    HANDLE xcv = OpenXcv(u"PORT1");
    // The longest URL the block holds: 259 units.
    const std::u16string longest = u"http://" + std::u16string(241, u'h') + u"/QuillonWeb";
    // The scheme takes 7 units, the host 241 and the path 11, which makes 259. The assertion keeps
    // the case on the limit if one of the texts is edited.
    ASSERT_EQ(longest.size(), 259u);
    for (const std::u16string& url :
         {std::u16string(u""), std::u16string(u"ftp://h/QuillonWeb"),
          std::u16string(u"http://[fe80::1%25eth0]/QuillonWeb"), std::u16string(u"http://127.0.0.1:99999/QuillonWeb"),
          std::u16string(u"http://a b/QuillonWeb"), std::u16string(u"http://h/QuillonWeb"), longest}) {
        // The domain holds a space and a slash to show that it is not checked either.
        EXPECT_EQ(Configure(xcv, url, u"a b/c", u""), 0u) << zq::WideToUtf8(url);
        EXPECT_EQ(monitor.registry.GetString(u"Ports\\PORT1", u"URL1"), url);
        EXPECT_EQ(monitor.registry.GetString(u"Ports\\PORT1", u"DomainName"), u"a b/c");
    }
    // Starts with a text that no query returns, so the last check passes only if the query really
    // delivered an empty one.
    std::u16string value = u"unset";
    ASSERT_EQ(Configure(xcv, u"", u"", u""), 0u);
    EXPECT_EQ(Query(xcv, u"GetServerURL", &value), 0u);
    EXPECT_EQ(value, u"") << "an empty URL is stored as an empty text";
}

TEST_F(PortCommandsTest, ConfigurationCommandsNeedAdministerAccess)
{
    // With enumerate access the three changing commands are refused, and the key checks below show
    // that they were refused before anything was written or removed.
    HANDLE xcv = OpenXcv(u"PORT1", SERVER_ACCESS_ENUMERATE);
    EXPECT_EQ(NameCommand(xcv, u"AddPort", u"PORT9"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(NameCommand(xcv, u"DeletePort", u"PORT1"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Configure(xcv, u"http://x/QuillonWeb", u"", u""), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(monitor.registry.KeyExists(u"Ports\\PORT1"));
    EXPECT_FALSE(monitor.registry.KeyExists(u"Ports\\PORT9"));
    std::u16string value;
    EXPECT_EQ(Query(xcv, u"GetServerURL", &value), 0u); // queries need no right
}

TEST_F(PortCommandsTest, ConfigCommandOKChecksTheBlock)
{
    HANDLE xcv = OpenXcv(u"PORT1");
    _SConfigCommandData block{};
    std::vector<BYTE> out(4);
    DWORD needed = 0;
    // Two bytes short: the block must have its full size, even though the missing part would be
    // zeros.
    EXPECT_EQ(Command(xcv, u"ConfigCommandOK", &block, sizeof(block) - 2, &out, &needed),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Fills the address to its last unit, leaving no room for a terminator. The block is refused
    // as a whole and the address the harness stored stays.
    for (auto& c : block.deviceAddress)
        c = u'9';
    EXPECT_EQ(Command(xcv, u"ConfigCommandOK", &block, sizeof(block), &out, &needed),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(monitor.registry.GetString(u"Ports\\PORT1", u"DeviceAddress"), u"192.0.2.10");
    // The handle's object name must match a port exactly.
    HANDLE other = OpenXcv(u"port1");
    // Opening the handle succeeded; the mismatch shows when a command needs the port. This differs
    // from OpenPort and DeletePort, which ignore case.
    EXPECT_EQ(Configure(other, u"http://x/QuillonWeb", u"", u""), 1359u);
    std::u16string value;
    EXPECT_EQ(Query(other, u"GetServerURL", &value), 1359u);
}

TEST_F(PortCommandsTest, OutputSizesAreChecked)
{
    HANDLE xcv = OpenXcv(u"PORT1");
    std::u16string value;
    // One byte below the limit. The whole 520 bytes are asked for although the stored URL is far
    // shorter.
    EXPECT_EQ(Query(xcv, u"GetServerURL", &value, 519), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(lastNeeded, 520u);
    // zqcpui.dll has 10 letters, so with the terminator it needs 22 bytes; 21 fails and 22 is
    // enough.
    EXPECT_EQ(Query(xcv, u"MonitorUI", &value, 21), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(lastNeeded, 22u);
    EXPECT_EQ(Query(xcv, u"MonitorUI", &value, 22), 0u);
    EXPECT_EQ(value, u"zqcpui.dll");
    // Command names are matched with case, unlike port names.
    EXPECT_EQ(Query(xcv, u"monitorui", &value), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    const std::u16string name = u"PORT1";
    std::vector<BYTE> small(3), out(4);
    DWORD needed = 0;
    // The answer is a DWORD, so 3 bytes are too few. The 12 input bytes are PORT1 with its
    // terminator.
    EXPECT_EQ(Command(xcv, u"PortExists", name.c_str(), 12, &small, &needed),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(Command(xcv, u"PortExists", name.c_str(), 12, &out, &needed), 0u);
    DWORD exists = 0;
    // Copied out because a byte vector should not be read through a DWORD pointer.
    std::memcpy(&exists, out.data(), 4);
    EXPECT_EQ(exists, 1u);
}

TEST_F(PortCommandsTest, DeletePortRefusesARunningJobAndReportsRegistryFailures)
{
    HANDLE xcv = OpenXcv(u"");
    // An open job keeps its port: the delete answers busy and the port can still be opened.
    ASSERT_TRUE(monitor.StartDoc());
    EXPECT_EQ(NameCommand(xcv, u"DeletePort", u"PORT1"), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_NE(monitor.OpenPort(u"PORT1"), nullptr);
    monitor.EndDoc();

    // The registry now refuses to delete keys. The monitor must then keep its own entry as well,
    // so that list and registry agree and the delete can be repeated once the registry works
    // again.
    monitor.registry.FailDeletes(true);
    EXPECT_EQ(NameCommand(xcv, u"DeletePort", u"PORT1"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_NE(monitor.OpenPort(u"PORT1"), nullptr);
    monitor.registry.FailDeletes(false);
    EXPECT_EQ(NameCommand(xcv, u"DeletePort", u"PORT1"), 0u);
    EXPECT_EQ(monitor.OpenPort(u"PORT1"), nullptr);
}

TEST_F(PortCommandsTest, ValueQueriesDoNotCreateMissingKeys)
{
    HANDLE xcv = OpenXcv(u"PORT1");
    std::u16string value;
    // Proves that the query works while the key exists, so the later failure comes from the
    // removed key alone.
    ASSERT_EQ(Query(xcv, u"GetServerURL", &value), 0u);
    EXPECT_EQ(value, Utf8ToWide("http://127.0.0.1:9/QuillonWeb"));
    // A port entry whose key vanished under it: reading does not bring it back.
    monitor.registry.RemoveKey(u"Ports", u"PORT1");
    EXPECT_EQ(Query(xcv, u"GetServerURL", &value), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(monitor.registry.KeyExists(u"Ports\\PORT1"));
}

TEST_F(PortCommandsTest, ValuesOfAnotherTypeReadAsEmptyText)
{
    HANDLE xcv = OpenXcv(u"PORT1");
    // GetUserID reads the value LoginID. A DWORD there is no error: the query succeeds with an
    // empty text.
    monitor.registry.SetDword(u"Ports\\PORT1", u"LoginID", 5);
    std::u16string value = u"unchanged";
    ASSERT_EQ(Query(xcv, u"GetUserID", &value), 0u);
    EXPECT_EQ(value, u"");
    // With its terminator this is 262 units or 524 bytes, more than the 520 a URL query handles,
    // so it fails instead of returning a shortened URL.
    const std::u16string longUrl(261, u'u');
    monitor.registry.SetString(u"Ports\\PORT1", u"URL1", longUrl);
    EXPECT_EQ(Query(xcv, u"GetServerURL", &value), static_cast<DWORD>(ERROR_MORE_DATA));
}

TEST_F(PortCommandsTest, EnumPortsSizesAndPacksRecords)
{
    DWORD needed = 0, returned = 0;
    // A null buffer of size 0 asks for the size: the call fails, but needed is filled in.
    EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The 12 bytes are PORT1 with its terminator; sizeof counts the terminators of the two
    // literals.
    const DWORD expected = sizeof(PORT_INFO_2W) + 12 + sizeof(u"Orvix_Quillon") + sizeof(u"Orvix Quillon Port");
    EXPECT_EQ(needed, expected);
    EXPECT_EQ(returned, 0u);
    // A null buffer that claims to hold a byte is a wrong argument, not a question for the size.
    EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 2, nullptr, 1, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 3, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));

    std::vector<BYTE> buffer(expected);
    ASSERT_TRUE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 2, buffer.data(), expected, &needed, &returned));
    EXPECT_EQ(returned, 1u);
    const auto* info = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
    EXPECT_EQ(std::u16string(info->pPortName), u"PORT1");
    EXPECT_EQ(std::u16string(info->pMonitorName), u"Orvix_Quillon");
    EXPECT_EQ(std::u16string(info->pDescription), u"Orvix Quillon Port");
    EXPECT_EQ(info->fPortType, 3u);
    // The port name ends exactly at the end of the buffer and the description starts right behind
    // the record, so the size reported above has no slack.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(info->pPortName) + 12, buffer.data() + expected);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(info->pDescription), buffer.data() + sizeof(PORT_INFO_2W));
}

TEST_F(PortCommandsTest, OpenPortIgnoresCaseAndReadPortFails)
{
    // Both spellings give the same handle, so they reach one entry and not two.
    EXPECT_EQ(monitor.OpenPort(u"port1"), monitor.OpenPort(u"PORT1"));
    EXPECT_EQ(monitor.OpenPort(u"NOPE"), nullptr);
    BYTE b = 0;
    DWORD read = 0;
    EXPECT_FALSE(monitor.table->pfnReadPort(monitor.port, &b, 1, &read));
    EXPECT_TRUE(monitor.table->pfnClosePort(monitor.port));
}

TEST(MonitorInitTest, NullArgumentsFail)
{
    // Starts non-null so that the null first argument is the one being refused.
    HANDLE monitor = reinterpret_cast<HANDLE>(1);
    // Clears the error so that a code left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(InitializePrintMonitor2Impl(nullptr, &monitor), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
} // namespace zq::test
