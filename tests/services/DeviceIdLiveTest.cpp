/*
 * Checks how CZQMSBIDI reads a printer's device ID live, first through up to three bidi schemas
 * and then through the status monitor's library, and how an ID found this way reaches printer data
 * and the settings store. The fixture loads a library that registers the bidi classes and plants
 * answers as files under the scoped system root. The libraries log their calls there too, so a
 * test can compare the ID returned with the exact traffic that produced it. The registered classes
 * must exist before a bidi query and be revoked before their library is freed.
 */
#include "services/ZQMSBIDI.h"

#include "formats/BidiSpl.h"
#include "platform/Com.h"
#include "platform/Module.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "tests/services/StatusMonitorFixture.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using CommuUtil::CZQMSBIDI;

namespace {

constexpr char16_t kDeviceIdLivePrinter[] = u"Office";
// These three schemas are asked in this order; the expected counts of 2 and 3 further down depend
// on it.
constexpr char kFirstSchema[] = "\\Printer.ORVIX_SCHEMA:GetDeviceID";
constexpr char kSecondSchema[] = "\\Printer.DeviceInfo:IEEE1284DeviceId";
constexpr char kThirdSchema[] = "\\Printer.ORVIXSCHEMA.PrinterMetaData.DeviceID1:DeviceID";

using RegisterFn = HRESULT (*)();
using RevokeFn = void (*)();

// Turns a schema into a file name by replacing every character that is not a letter or digit:
// "\Printer.DeviceInfo:IEEE1284DeviceId" becomes "_Printer_DeviceInfo_IEEE1284DeviceId".
std::string SchemaFile(const std::string& schema)
{
    std::string name;
    // The cast to unsigned char is needed because isalnum is undefined for negative char values.
    for (char c : schema)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Gives the raw code units without a terminator, so the 10 characters of "MFG:ORVIX;" become 20
// bytes.
std::string Utf16Bytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

class DeviceIdLiveTest : public zq::test::StatusMonitorFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because printer_ and folder_, used below, belong to it.
        StatusMonitorFixture::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        const auto server = zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqbidispl.so");
        server_ = LoadLibraryW(server.c_str());
        ASSERT_NE(nullptr, server_);
        // Without this registration the bidi query finds no class to create and no bind is logged,
        // as the last test shows.
        RegisterFn registerClasses = nullptr;
        ASSERT_TRUE(zq::BindProc(server_, "ZqRegisterBidiClasses", registerClasses));
        ASSERT_EQ(S_OK, registerClasses());
        const auto library = zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so");
        // The store is initialised before its address goes to bidi_, which reads and writes it as
        // the second cache.
        ASSERT_EQ(S_OK, store_.Initialize(kAUDFModeLibrary, nullptr, library.c_str()));
        ASSERT_TRUE(bidi_.Initialize(printer_, zq::test::kTestDriverName, kDeviceIdLivePrinter, &store_));
        // The copy's name matches ZQSTMCOM.DLL in the record that UseMonitor writes; until that
        // record exists the library is not used.
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqstmstatus.so", zq::MapWindowsPath(folder_) / "libZQSTMCOM.so");
    }
    void TearDown() override
    {
        // SetUp may have stopped at an assertion before the library was loaded. The classes are
        // revoked first because their code lives in the library that FreeLibrary lets go.
        if (server_ != nullptr) {
            RevokeFn revoke = nullptr;
            if (zq::BindProc(server_, "ZqRevokeBidiClasses", revoke))
                revoke();
            FreeLibrary(server_);
        }
        CoUninitialize();
        StatusMonitorFixture::TearDown();
    }
    static void PutBidi(const std::string& name, const std::string& bytes)
    {
        zq::test::WriteFileBytes(zq::SystemRoot() / "bidispl" / name, bytes);
    }
    // The type is stored as decimal text and the data byte for byte, so the caller must encode
    // text to suit the type: UTF-16 for strings, single bytes for blobs.
    static void Answer(const char* schema, BIDI_TYPE type, const std::string& bytes)
    {
        PutBidi(SchemaFile(schema) + ".type", std::to_string(type));
        PutBidi(SchemaFile(schema) + ".data", bytes);
    }
    // A missing log reads as an empty string, so comparing with "" proves that the library was not
    // called. The log grows until a test removes it.
    static std::string Calls(const char* folder)
    {
        const auto file = zq::SystemRoot() / folder / "calls";
        return fs::exists(file) ? zq::test::ReadFileBytes(file) : std::string();
    }
    // The record's last line names the monitor library, and the deviceid file holds what that
    // library answers. An empty deviceId gives a monitor that has no ID to offer.
    void UseMonitor(const std::string& deviceId)
    {
        PutInfo("kind3", "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\n"
                         "ZQSTMCOM.DLL\n");
        zq::test::WriteFileBytes(zq::SystemRoot() / "stmstatus" / "deviceid", deviceId);
    }
    std::u16string PrinterData()
    {
        WCHAR text[300] = {};
        DWORD type = 0, needed = 0;
        // The size passed is 598 of the 600 bytes, so the zeroed last character still ends the
        // text if the value fills the rest.
        if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZQ_DEVSTR"), &type, reinterpret_cast<LPBYTE>(text),
                            sizeof(text) - sizeof(WCHAR), &needed) != ERROR_SUCCESS)
            return u"<none>";
        return text;
    }
    std::u16string StoreValue()
    {
        WCHAR text[300] = {};
        // One character less than the array, for the same reason as in PrinterData.
        DWORD chars = 299;
        if (!store_.QueryStringValue(kAUDFPrinterRoot, zq::test::kTestDriverName, kDeviceIdLivePrinter, u"ZQ_DEVSTR",
                                     text, &chars))
            return u"<none>";
        return text;
    }
    // A live read in mode 1 into a 260-character buffer.
    std::pair<BOOL, std::u16string> ReadLive()
    {
        WCHAR buffer[260] = {};
        DWORD length = 260;
        const BOOL answer = bidi_.GetDeviceID(printer_, buffer, &length, CommuUtil::kDeviceIdLiveQuery);
        // The buffer becomes a string up to its first zero, so a cleared buffer compares equal to
        // u"".
        return {answer, buffer};
    }

    HMODULE server_ = nullptr;
    // Declared before bidi_, so it is destroyed after the object that was given its address.
    AUDF::CAUDFController store_;
    CZQMSBIDI bidi_;
};

} // namespace

TEST_F(DeviceIdLiveTest, FirstSchemaWithTextAnswersAndFillsBothCaches)
{
    // The FID field holds DPN followed by a comma, which is what makes the DP check below succeed.
    const std::u16string id = u"MFG:ORVIX;MDL:IJ 500;FID:DPN,XN;";
    Answer(kFirstSchema, BIDI_STRING, Utf16Bytes(id));
    const auto [answer, text] = ReadLive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(id, text);
    EXPECT_EQ("bind Office 2\nget " + std::string(kFirstSchema) + "\nunbind\n", Calls("bidispl"));
    EXPECT_EQ(id, PrinterData());
    EXPECT_EQ(id, StoreValue());
    EXPECT_TRUE(bidi_.HasFidToken(u"DP"));
    // The next read comes from the cache, without printer traffic.
    fs::remove(zq::SystemRoot() / "bidispl" / "calls");
    WCHAR buffer[260] = {};
    DWORD length = 260;
    EXPECT_TRUE(bidi_.GetDeviceID(printer_, buffer, &length, CommuUtil::kDeviceIdCachesOnly));
    EXPECT_EQ(id, std::u16string(buffer));
    EXPECT_EQ("", Calls("bidispl"));
}

// Just one schema has an answer in each case. A schema without one lets the query go on, so an
// answer at the third schema means three gets.
TEST_F(DeviceIdLiveTest, SchemasAreAskedInOrderUntilOneAnswers)
{
    const struct {
        const char* schema;
        BIDI_TYPE type;
        std::string bytes;
        std::u16string expected;
        int schemasAsked;
    } cases[] = {
        {kSecondSchema, BIDI_BLOB, "MFG:ORVIX;FID:XN;", u"MFG:ORVIX;FID:XN;", 2},
        {kThirdSchema, BIDI_TEXT, Utf16Bytes(u"MFG:ORVIX;CMD:X;"), u"MFG:ORVIX;CMD:X;", 3},
        // Windows-1252 bytes of a blob are converted.
        {kSecondSchema, BIDI_BLOB, "MFG:ORVIX;MDL:Caf\xE9;", u"MFG:ORVIX;MDL:Caf\u00E9;", 2},
    };
    for (const auto& c : cases) {
        // Removes the previous case's answers along with its log, so the count below starts from
        // nothing.
        fs::remove_all(zq::SystemRoot() / "bidispl");
        Answer(c.schema, c.type, c.bytes);
        WCHAR buffer[260] = {};
        EXPECT_TRUE(bidi_.QueryDeviceIdByBidi(buffer, 260)) << c.schema;
        EXPECT_EQ(c.expected, std::u16string(buffer));
        const std::string calls = Calls("bidispl");
        int asked = 0;
        // Every schema asked leaves one line starting with "get "; the search resumes one
        // character after the last hit.
        for (size_t at = calls.find("get "); at != std::string::npos; at = calls.find("get ", at + 1))
            ++asked;
        EXPECT_EQ(c.schemasAsked, asked) << calls;
    }
}

// Unlike a missing answer, an unusable one ends the query. The second schema holds a good ID, so
// going on to it would show up as TRUE and as a second get.
TEST_F(DeviceIdLiveTest, AnUnusableFirstAnswerEndsTheBidiQuery)
{
    const struct {
        const char* name;
        BIDI_TYPE type;
        std::string bytes;
        // The 18 characters of the text take 36 bytes against a length of 20, and the 18-byte blob
        // at length 18 leaves no room for a terminator.
        DWORD length;
    } cases[] = {
        {"a number", BIDI_INT, std::string(4, '\1'), 260},
        {"text too long for the buffer", BIDI_STRING, Utf16Bytes(u"MFG:ORVIX;FID:DPN;"), 20},
        {"a blob too long", BIDI_BLOB, "MFG:ORVIX;FID:DPN;", 18},
        {"an empty text", BIDI_STRING, "", 260},
    };
    for (const auto& c : cases) {
        fs::remove_all(zq::SystemRoot() / "bidispl");
        Answer(kFirstSchema, c.type, c.bytes);
        Answer(kSecondSchema, BIDI_STRING, Utf16Bytes(u"MFG:ORVIX;"));
        WCHAR buffer[260] = {};
        EXPECT_FALSE(bidi_.QueryDeviceIdByBidi(buffer, c.length)) << c.name;
        EXPECT_EQ("bind Office 2\nget " + std::string(kFirstSchema) + "\nunbind\n", Calls("bidispl")) << c.name;
    }
}

// A send that fails is not treated like a missing answer: the ready second schema stays unasked,
// yet the printer is still unbound.
TEST_F(DeviceIdLiveTest, AFailedSendStopsTheSearch)
{
    PutBidi(SchemaFile(kFirstSchema) + ".fail", "");
    Answer(kSecondSchema, BIDI_STRING, Utf16Bytes(u"MFG:ORVIX;"));
    WCHAR buffer[260] = {};
    EXPECT_FALSE(bidi_.QueryDeviceIdByBidi(buffer, 260));
    EXPECT_EQ("bind Office 2\nget " + std::string(kFirstSchema) + "\nunbind\n", Calls("bidispl"));
    // With the bind refused no schema can be asked at all, so the query fails at once.
    PutBidi("bind_refused", "");
    EXPECT_FALSE(bidi_.QueryDeviceIdByBidi(buffer, 260));
}

// A refused bind only ends the bidi part; the live read then turns to the monitor library, calling
// it twice for one read, and fills both caches as a bidi answer would.
TEST_F(DeviceIdLiveTest, MonitorLibraryAnswersWhenTheSpoolerCannot)
{
    PutBidi("bind_refused", "");
    UseMonitor("MFG:ORVIX;FID:DPN;");
    const auto [answer, text] = ReadLive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(u"MFG:ORVIX;FID:DPN;", text);
    EXPECT_EQ("PrGetDeviceID|Office\nPrGetDeviceID|Office\n", Calls("stmstatus"));
    EXPECT_EQ(u"MFG:ORVIX;FID:DPN;", PrinterData());
    EXPECT_EQ(u"MFG:ORVIX;FID:DPN;", StoreValue());
}

// The case without a monitor must come first, because the record written by UseMonitor stays for
// the later ones. An ID of 260 characters cannot fit a 260-character buffer with its terminator.
TEST_F(DeviceIdLiveTest, NoSourceMeansNoDeviceIdAndNoCacheWritten)
{
    const struct {
        const char* name;
        bool monitor;
        std::string monitorId;
    } cases[] = {
        {"no bidi answer and no monitor", false, ""},
        {"monitor device ID too long", true, std::string(260, 'M')},
        {"monitor without device ID", true, ""},
    };
    for (const auto& c : cases) {
        if (c.monitor)
            UseMonitor(c.monitorId);
        const auto [answer, text] = ReadLive();
        EXPECT_FALSE(answer) << c.name;
        EXPECT_EQ(u"", text) << c.name;
        EXPECT_EQ(u"<none>", PrinterData()) << c.name;
        EXPECT_EQ(u"<none>", StoreValue()) << c.name;
        EXPECT_FALSE(bidi_.HasFidToken(u"DP")) << c.name;
    }
}

// Both live sources hold a usable ID, so the empty logs prove that mode 0 did not ask, not that
// nothing could answer.
TEST_F(DeviceIdLiveTest, CachesOnlyModeNeverAsksThePrinter)
{
    Answer(kFirstSchema, BIDI_STRING, Utf16Bytes(u"MFG:ORVIX;FID:DPN;"));
    UseMonitor("MFG:ORVIX;FID:DPN;");
    WCHAR buffer[260] = {};
    DWORD length = 260;
    EXPECT_FALSE(bidi_.GetDeviceID(printer_, buffer, &length, CommuUtil::kDeviceIdCachesOnly));
    EXPECT_FALSE(bidi_.HasDeviceFeature(CommuUtil::kDeviceIdCachesOnly));
    EXPECT_EQ("", Calls("bidispl"));
    EXPECT_EQ("", Calls("stmstatus"));
    // Mode 1 through the feature check asks, and the answer carries DP.
    EXPECT_TRUE(bidi_.HasDeviceFeature(CommuUtil::kDeviceIdLiveQuery));
}

TEST_F(DeviceIdLiveTest, WithoutTheSpoolerClassesTheMonitorStillAnswers)
{
    // TearDown calls the same export again, so revoking must tolerate a second call.
    RevokeFn revoke = nullptr;
    ASSERT_TRUE(zq::BindProc(server_, "ZqRevokeBidiClasses", revoke));
    revoke();
    UseMonitor("MFG:ORVIX;");
    const auto [answer, text] = ReadLive();
    EXPECT_TRUE(answer);
    EXPECT_EQ(u"MFG:ORVIX;", text);
    EXPECT_EQ("", Calls("bidispl"));
}
