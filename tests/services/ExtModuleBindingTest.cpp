/*
 * Checks three helpers around the printer: binding a module's exports into SExtModuleAPI, reading
 * a job record, and telling local printers from remote or client ones. The binding tests load real
 * libraries that take their answers from files in the system root and append their calls to a log,
 * which shows how far a binding got. A successful binding must be released, and a failed one must
 * leave module and context null. The printer tests fill PRINTER_INFO_2W by hand, so they need no
 * installed printer.
 */
#include "services/ExtModuleAPI.h"

#include "platform/Identity.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/ClientSidePrinter.h"
#include "services/JobInfo.h"
#include "standins/StandinFiles.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Builds the full library path, because BindExtModule refuses a bare name.
std::u16string ExtModuleBindingLibrary(const char* name)
{
    return zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/lib" + name + ".so");
}

// Returns an empty string while no log exists, which means that the module has not been called.
std::string ExtModuleBindingCalls()
{
    const auto file = zq::SystemRoot() / "extmodule" / "calls";
    return std::filesystem::exists(file) ? zq::test::ReadFileBytes(file) : std::string();
}

} // namespace

// The two job exports are optional: a library without them still binds and leaves these pointers
// null, so a caller must test them before use. The third library is refused before its init runs,
// hence its empty log.
TEST(ExtModuleBindingTest, RequiredExportsDecideTheBinding)
{
    const struct {
        const char* library;
        bool binds;
        bool jobExports;
        const char* calls; // what the library saw
    } cases[] = {
        {"zqextmodule", true, true, "init Office 7\nrelease\n"},
        {"zqextmodulenojobs", true, false, "init Office 7\nrelease\n"},
        {"zqextmodulenoset", false, false, ""},
    };
    for (const auto& c : cases) {
        zq::test::ScopedSystemRoot root;
        SExtModuleAPI api;
        const std::u16string path = ExtModuleBindingLibrary(c.library);
        EXPECT_EQ(c.binds ? TRUE : FALSE, BindExtModule(&api, u"Office", 7, path.c_str())) << c.library;
        if (c.binds) {
            EXPECT_NE(nullptr, api.module);
            EXPECT_NE(nullptr, api.context);
            EXPECT_NE(nullptr, api.SetStructValue);
            EXPECT_EQ(c.jobExports, api.DeletePrintJobs != nullptr) << c.library;
            EXPECT_EQ(c.jobExports, api.PrintJobsExists != nullptr) << c.library;
            DWORD value = 0;
            // No values file has been written in this root, so a bound module has nothing to
            // return.
            EXPECT_FALSE(api.GetDWORDValue(api.context, 10, 0, &value)) << "no value stored";
            ReleaseExtModule(&api);
        }
        // Holds on both paths: a failed binding leaves the fields null, and ReleaseExtModule sets
        // them back to null.
        EXPECT_EQ(nullptr, api.module) << c.library;
        EXPECT_EQ(nullptr, api.context) << c.library;
        EXPECT_EQ(c.calls, ExtModuleBindingCalls()) << c.library;
    }
}

TEST(ExtModuleBindingTest, NoContextNoPathNoBinding)
{
    zq::test::ScopedSystemRoot root;
    SExtModuleAPI api;
    EXPECT_FALSE(BindExtModule(&api, u"Office", 0, nullptr));
    // A bare name would be looked for along a search path.
    EXPECT_FALSE(BindExtModule(&api, u"Office", 0, u"zqextmodule.dll"));
    EXPECT_FALSE(BindExtModule(&api, u"Office", 0, u"C:\\Missing\\TELMU.DLL"));
    EXPECT_FALSE(BindExtModule(nullptr, u"Office", 0, ExtModuleBindingLibrary("zqextmodule").c_str()));
    // This file makes the library refuse its own init. The init call is therefore logged, but no
    // release follows, and the module must not stay in api.
    zq::test::WriteFileBytes(zq::SystemRoot() / "extmodule" / "refuse", "");
    EXPECT_FALSE(BindExtModule(&api, u"Office", 3, ExtModuleBindingLibrary("zqextmodule").c_str()));
    EXPECT_EQ(nullptr, api.module);
    EXPECT_EQ("init Office 3\n", ExtModuleBindingCalls());
    ReleaseExtModule(&api); // an empty binding is left as it is
    EXPECT_EQ("init Office 3\n", ExtModuleBindingCalls());
}

// Follows values from the files through the bound functions and back into the call log. The order
// of the calls matters, because the log is compared as a whole at the end.
TEST(ExtModuleBindingTest, TheCoreModuleAnswersFromItsFiles)
{
    namespace files = zq::standin::extmodule;
    zq::test::ScopedSystemRoot root;
    const auto folder = zq::SystemRoot() / files::kFolder;
    // Zero-filled, with two marked bytes at offsets 24 and 152, so the copy can be checked at
    // known positions.
    std::string record(files::kPrinterRecordSize, '\0');
    record[24] = 'Q';
    record[152] = 0x19;
    zq::test::WriteFileBytes(folder / files::kRecord, record);
    // One line per value, the ID first: ID 17 has the value 300, and ID 10 is absent until it is
    // set below.
    zq::test::WriteFileBytes(folder / files::kValues, "17 300\n");
    zq::test::WriteFileBytes(folder / files::kModelChanged, "1");
    zq::test::WriteFileBytes(folder / files::kUpdateInfo, "-5");
    zq::test::WriteFileBytes(folder / files::kJobs, "1");

    SExtModuleAPI api;
    ASSERT_TRUE(BindExtModule(&api, u"Office", 2, ExtModuleBindingLibrary("zqextmodule").c_str()));
    unsigned char buffer[files::kPrinterRecordSize + 8] = {};
    // In and out: it passes the buffer's size, 8 bytes more than the record, and comes back as the
    // record's size.
    DWORD size = sizeof buffer;
    ASSERT_TRUE(api.GetStructValue(api.context, files::kPrinterRecordId, 0, buffer, &size));
    EXPECT_EQ(files::kPrinterRecordSize, size);
    EXPECT_EQ('Q', buffer[24]);
    EXPECT_EQ(0x19, buffer[152]);
    size = 100; // a short buffer is filled only as far as it reaches
    EXPECT_TRUE(api.GetStructValue(api.context, files::kPrinterRecordId, 0, buffer, &size));
    EXPECT_EQ(100u, size);
    // Set again because the short read left 100 in it; the call must fail for its ID and not for
    // its size.
    size = sizeof buffer;
    EXPECT_FALSE(api.GetStructValue(api.context, 12, 0, buffer, &size)) << "only the printer record";

    DWORD value = 0;
    ASSERT_TRUE(api.GetDWORDValue(api.context, 17, 0, &value));
    EXPECT_EQ(300u, value);
    EXPECT_FALSE(api.GetDWORDValue(api.context, 10, 0, &value));
    // Stored for the read that follows and logged in decimal, so 0x29 appears as 41.
    EXPECT_TRUE(api.SetDWORDValue(api.context, 10, 0, 0x29));
    ASSERT_TRUE(api.GetDWORDValue(api.context, 10, 0, &value));
    EXPECT_EQ(0x29u, value);
    EXPECT_EQ(1, api.CheckModelNameHasChanged(api.context));
    // The result comes from the file written above, and the flags are logged in hexadecimal, as
    // sixteen f digits.
    EXPECT_EQ(-5, api.UpdatePrinterInfo(api.context, ~0ULL, 0));
    // The first number is logged in hexadecimal and the second in decimal: 88 becomes 58, while 64
    // stays 64.
    EXPECT_TRUE(api.UpdateCFGXFile(api.context, 88, 64));
    EXPECT_TRUE(api.PrintJobsExists(api.context));
    EXPECT_TRUE(api.DeletePrintJobs(api.context));
    EXPECT_TRUE(api.SetStringValueW(api.context, 10, 0, u""));
    ReleaseExtModule(&api);
    // The getters and PrintJobsExists leave no line, so the log holds only the other calls,
    // between init and release.
    EXPECT_EQ("init Office 2\nsetdword 10 41\ncheck\nupdateinfo ffffffffffffffff\nupdatecfgx 58 64\n"
              "deletejobs\nsetstring 10 \"\"\nrelease\n",
              ExtModuleBindingCalls());
}

TEST(JobInfoTest, ReadsTheJobRecordWithTheSizeProtocol)
{
    zq::test::ScopedSystemRoot root;
    HANDLE printer = zq::test::InstallTestPrinter();
    ASSERT_NE(nullptr, printer);
    DOC_INFO_1W doc{};
    doc.pDocName = const_cast<LPWSTR>(u"Quarterly report");
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(0u, job);

    // The pointer must be null on entry. The second call below finds a record in it and is
    // refused, so a record still owned by the caller cannot be overwritten and lost.
    JOB_INFO_2W* record = nullptr;
    ASSERT_EQ(S_OK, GetJobInfo2(printer, job, &record));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(job, record->JobId);
    EXPECT_EQ(u"Quarterly report", std::u16string(record->pDocument));
    EXPECT_EQ(E_INVALIDARG, GetJobInfo2(printer, job, &record)) << "a record already present";
    // The caller owns the record and gives it back here.
    FreeJobInfo2(record);

    JOB_INFO_2W* none = nullptr;
    EXPECT_EQ(E_INVALIDARG, GetJobInfo2(nullptr, job, &none));
    EXPECT_EQ(E_INVALIDARG, GetJobInfo2(printer, job, nullptr));
    // No job has this number, so the spooler call fails and the pointer stays null.
    EXPECT_EQ(E_FAIL, GetJobInfo2(printer, job + 100, &none));
    EXPECT_EQ(nullptr, none);
    EndDocPrinter(printer);
    ClosePrinter(printer);
}

// The host between the leading backslashes and the next one decides. It is compared with this
// computer's name regardless of case; an http address or an empty host does not count as remote.
TEST(ClientSidePrinterTest, RemoteConnectionNames)
{
    zq::test::ScopedSystemRoot root;
    const std::u16string self = zq::ComputerName();
    const struct {
        std::u16string name;
        bool remote;
    } cases[] = {
        {u"Office", false},
        {u"\\\\printhost\\Office", true},
        {u"\\\\" + self + u"\\Office", false},
        {u"\\\\" + zq::WideLower(self) + u"\\Office", false},
        {u"\\\\http://printhost/printers\\Office", false},
        {u"\\\\Http://printhost\\Office", false},
        {u"\\\\\\Office", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.remote, IsRemoteConnectionName(c.name.c_str())) << zq::WideToUtf8(c.name);
    EXPECT_FALSE(IsRemoteConnectionName(nullptr));

    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Office");
    EXPECT_FALSE(IsClientSidePrinter(&info));
    // A terminal-services printer counts when it is local on a client port.
    info.Attributes = PRINTER_ATTRIBUTE_TS;
    info.pPortName = const_cast<LPWSTR>(u"Client:1");
    EXPECT_FALSE(IsClientSidePrinter(&info));
    // Both attributes and a port named like "Client:1" are needed: without LOCAL, or with port
    // TS001, the printer does not count.
    info.Attributes = PRINTER_ATTRIBUTE_TS | PRINTER_ATTRIBUTE_LOCAL;
    EXPECT_TRUE(IsClientSidePrinter(&info));
    info.pPortName = const_cast<LPWSTR>(u"TS001");
    EXPECT_FALSE(IsClientSidePrinter(&info));
    // With no attributes set, a remote connection name is enough by itself.
    info.Attributes = 0;
    info.pPrinterName = const_cast<LPWSTR>(u"\\\\printhost\\Office");
    EXPECT_TRUE(IsClientSidePrinter(&info));
    EXPECT_FALSE(IsClientSidePrinter(nullptr));
}

TEST(ClientSidePrinterTest, ClientsOfAnotherServer)
{
    zq::test::ScopedSystemRoot root;
    const std::u16string self = u"\\\\" + zq::WideLower(zq::ComputerName()) + u"\\Office";
    // For a remote name, the server and the network attribute decide together. A network printer
    // counts when its server is absent or matches the name's host in any case; with the server
    // "other" the same name counts only without the network attribute.
    const struct {
        const char16_t* name;
        const char16_t* server;
        DWORD attributes;
        const char16_t* port;
        bool client;
    } cases[] = {
        {u"Office", nullptr, 0, u"FILE:", false},
        {u"Office", nullptr, PRINTER_ATTRIBUTE_TS | PRINTER_ATTRIBUTE_LOCAL, u"Client:2", true},
        {self.c_str(), nullptr, 0, u"FILE:", false},
        {u"\\\\http://host\\Office", nullptr, 0, u"FILE:", false},
        {u"\\\\printhost\\Office", nullptr, PRINTER_ATTRIBUTE_NETWORK, u"FILE:", true},
        {u"\\\\printhost\\Office", u"\\\\PRINTHOST", PRINTER_ATTRIBUTE_NETWORK, u"FILE:", true},
        {u"\\\\printhost\\Office", u"\\\\other", 0, u"FILE:", true},
        {u"\\\\printhost\\Office", u"\\\\other", PRINTER_ATTRIBUTE_NETWORK, u"FILE:", false},
    };
    for (const auto& c : cases) {
        // Zeroed for every case, so no field carries over; the strings stay owned by the table.
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(c.name);
        info.pServerName = const_cast<LPWSTR>(c.server);
        info.Attributes = c.attributes;
        info.pPortName = const_cast<LPWSTR>(c.port);
        EXPECT_EQ(c.client, IsClientOfOtherServer(&info)) << zq::WideToUtf8(c.name);
    }
    EXPECT_FALSE(IsClientOfOtherServer(nullptr));
}
