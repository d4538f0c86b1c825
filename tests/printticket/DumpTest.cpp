/*
 * Checks the diagnostic files that print ticket operations leave in the temporary folder. Two
 * stored values steer them: the level decides whether the snapshot keyword writes a file, and the
 * counter numbers the files and goes up as it is read. File names and replacement are tested
 * through the plain dump functions, masking of the password and the level through a holder and the
 * snapshot keyword.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/xml/XmlDocument.h"
#include "printticket/Base64.h"
#include "printticket/PageDevmodeSnapshotCommon.h"
#include "printticket/PrintTicketLog.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;
using zq::test::kTestDriverName;
namespace fs = std::filesystem;

namespace {

class DumpTest : public zq::test::PrintTicketFixture {
protected:
    // The folder must exist before Dumps() runs, because directory_iterator throws on a missing
    // path, and one test lists the folder while nothing has been dumped yet.
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        OpenModel();
        fs::create_directories(TempFolder());
    }
    std::vector<fs::path> Dumps()
    {
        std::vector<fs::path> files;
        // Directory iteration has no defined order, so the bare names are sorted before they are
        // compared with a fixed list.
        for (const auto& entry : fs::directory_iterator(TempFolder()))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        return files;
    }
    static bool OwnerOnly(const fs::path& file)
    {
        struct stat st {};
        // Masks off the file type bits and demands exactly 0600: read and write for the owner,
        // nothing for anyone else. A missing file counts as false.
        return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600;
    }
    // Whether the bytes hold the password as UTF-16 or in a Base64 text of a
    // record that holds it.
    static bool HoldsPassword(const std::string& bytes)
    {
        // The size leaves out the terminating null character, so the search does not depend on
        // what follows the password.
        const std::string utf16(reinterpret_cast<const char*>(zq::test::kTestPassword),
                                sizeof(zq::test::kTestPassword) - sizeof(char16_t));
        if (bytes.find(utf16) != std::string::npos)
            return true;
        // This half of the check is tied to record 5, so a test that relies on it has to dump
        // TestRecord(5).
        const std::vector<BYTE> secret = zq::test::TestRecord(5);
        const std::string encoded = zq::WideToUtf8(Base64Encode(secret.data(), secret.size()));
        // The 4 characters of every group that covers the password's bytes.
        const std::size_t first = zq::test::kPasswordOffset / 3 * 4;
        // Base64 turns 3 bytes into 4 characters, so whole-number division finds the group in
        // which the password starts: an offset of 100 would give 100 / 3 * 4 = 132. The 16
        // characters from there stand for 12 bytes.
        return bytes.find(encoded.substr(first, 16)) != std::string::npos;
    }
};

TEST_F(DumpTest, LogValuesAreReadAndTheCounterCountsOn)
{
    DWORD value = 42;
    EXPECT_EQ(ReadPrintTicketLogValue(&store, kTestDriverName, kPrintTicketLogValue, &value), 0);
    EXPECT_EQ(value, 42u) << "untouched when missing";
    SetStoreValue(kPrintTicketLogValue, 2);
    SetStoreValue(kPrintTicketLogCounterValue, 7);
    EXPECT_EQ(ReadPrintTicketLogValue(&store, kTestDriverName, kPrintTicketLogValue, &value), 1);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(StoreValue(kPrintTicketLogValue), 2u) << "only the counter counts";
    // Reading the counter is also a write: 7 is returned and 8 is stored, so two dumps in a row
    // get different numbers.
    EXPECT_EQ(ReadPrintTicketLogValue(&store, kTestDriverName, kPrintTicketLogCounterValue, &value), 1);
    EXPECT_EQ(value, 7u) << "the value before the increment";
    EXPECT_EQ(StoreValue(kPrintTicketLogCounterValue), 8u);
    EXPECT_EQ(ReadPrintTicketLogValue(&store, nullptr, kPrintTicketLogValue, &value), 0);
    EXPECT_EQ(ReadPrintTicketLogValue(&store, kTestDriverName, nullptr, &value), 0);
}

TEST_F(DumpTest, CounterAndServerPrinterNameMakeTheFileNameInTheTemporaryFolder)
{
    SetStoreValue(kPrintTicketLogCounterValue, 7);
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    ASSERT_EQ(
        DumpPrintTicketLogXml(&store, kTestDriverName, u"\\\\srv\\q", ticket.get(), u"ValidatePrintTicket_inPT.xml"),
        S_OK);
    // Counter 7 gives the prefix "7." and each backslash of the printer name becomes a comma, so
    // the name adds no directory to the path.
    const fs::path file = TempFolder() / "7.,,srv,q_ValidatePrintTicket_inPT.xml";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(StoreValue(kPrintTicketLogCounterValue), 8u);
    EXPECT_TRUE(OwnerOnly(file));
    const std::string text = zq::test::ReadFileBytes(file);
    // rfind with start 0 tests the beginning of the text: the declaration, a CR LF, then the root
    // element at once.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<psf:PrintTicket ", 0), 0u) << text;

    // A slash of the name stays in the folder too.
    ASSERT_EQ(DumpPrintTicketLogStream(&store, kTestDriverName, u"a/../../b", reinterpret_cast<const BYTE*>("xy"), 2,
                                       u"Any_inDev.dev"),
              S_OK);
    // Slashes become commas while dots stay, which leaves one plain file name. The prefix is 8
    // because the dump above moved the counter on.
    EXPECT_TRUE(fs::exists(TempFolder() / "8.a,..,..,b_Any_inDev.dev"));
}

TEST_F(DumpTest, WithoutCounterTheNameIsTheBaseNameAndANewDumpReplacesTheOld)
{
    const fs::path file = TempFolder() / "Office_ConvertDevModeToPrintTicket_inDev.dev";
    // The second text is shorter on purpose: written over the first without truncating the file,
    // it would leave "seconddump".
    for (const char* bytes : {"first dump", "second"}) {
        ASSERT_EQ(DumpPrintTicketLogStream(&store, kTestDriverName, u"Office", reinterpret_cast<const BYTE*>(bytes),
                                           static_cast<DWORD>(std::strlen(bytes)),
                                           u"ConvertDevModeToPrintTicket_inDev.dev"),
                  S_OK);
    }
    EXPECT_EQ(zq::test::ReadFileBytes(file), "second");
    EXPECT_EQ(Dumps(), std::vector<fs::path>{file.filename()});
    EXPECT_EQ(
        DumpPrintTicketLogStream(&store, kTestDriverName, nullptr, reinterpret_cast<const BYTE*>("x"), 1, u"x.dev"),
        E_INVALIDARG);
}

TEST_F(DumpTest, DumpsCarryNoPasswordInAnyForm)
{
    const std::vector<BYTE> record = zq::test::TestRecord(5);
    // Shows that the detector does find the password in the unmasked record. Without this, the
    // negative checks below could pass for no reason.
    ASSERT_TRUE(HoldsPassword(std::string(record.begin(), record.end())));
    const std::u16string snapshot = Base64Encode(record.data(), record.size());
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(
        zq::test::Ticket(u"<psf:ParameterInit name=\"ns0000:PageDevmodeSnapshot\"><psf:Value>" + snapshot +
                         u"</psf:Value></psf:ParameterInit>"));
    MakeHolder(ticket.get());
    ASSERT_EQ(holder->DumpTicket(ticket.get(), u"ConvertPrintTicketToDevMode_inPT.xml"), S_OK);
    ASSERT_EQ(holder->DumpDevMode(reinterpret_cast<const DEVMODEW*>(record.data()), static_cast<DWORD>(record.size()),
                                  u"ConvertPrintTicketToDevMode_inDev.dev"),
              S_OK);
    ASSERT_EQ(Dumps().size(), 2u);
    for (const fs::path& name : Dumps()) {
        const std::string bytes = zq::test::ReadFileBytes(TempFolder() / name);
        EXPECT_FALSE(HoldsPassword(bytes)) << name;
        EXPECT_TRUE(OwnerOnly(TempFolder() / name)) << name;
    }
    // The XML dump holds the snapshot of the masked record; the caller's
    // ticket still holds the record as it was.
    zq::xml::XmlDocument dumped;
    const std::string xml = zq::test::ReadFileBytes(TempFolder() / "Office_ConvertPrintTicketToDevMode_inPT.xml");
    ASSERT_TRUE(dumped.loadBytes(xml.data(), xml.size()));
    std::vector<BYTE> masked;
    ASSERT_TRUE(Base64Decode(dumped.selectSingleNode(u"//psf:Value").text(), masked));
    // The expected record differs from the source in the 16 password bytes alone, so masking must
    // leave the rest as it was.
    std::vector<BYTE> expected = record;
    std::fill(expected.begin() + zq::test::kPasswordOffset, expected.begin() + zq::test::kPasswordOffset + 16, 0);
    EXPECT_EQ(masked, expected);
    EXPECT_NE(zq::test::DocumentXml(ticket.get()).find(zq::WideToUtf8(snapshot)), std::string::npos);
}

TEST_F(DumpTest, TheLevelIsReadOncePerHolderAndSnapshotsAreDumpedAboveLevelOne)
{
    SetStoreValue(kPrintTicketLogValue, 1);
    const std::vector<BYTE> record = zq::test::TestRecord(5);
    KeywordExtra extra;
    extra.text = Base64Encode(record.data(), record.size());
    MakeHolder();
    // The holder keeps the level it read first. The store says 2 soon after, but this holder still
    // acts on 1, and its snapshot keyword writes nothing.
    EXPECT_EQ(holder->GetPrintTicketLogLevel(), 1u);
    SetStoreValue(kPrintTicketLogValue, 2);
    EXPECT_EQ(holder->GetPrintTicketLogLevel(), 1u) << "read once per operation";
    CPageDevmodeSnapshotCommon atOne(holder.get());
    ASSERT_EQ(atOne.SetValue(0, &extra), S_OK);
    EXPECT_TRUE(Dumps().empty());

    // It takes a new holder to pick up level 2. atOne was built on the holder replaced here and is
    // not used again.
    MakeHolder();
    CPageDevmodeSnapshotCommon atTwo(holder.get());
    ASSERT_EQ(atTwo.SetValue(0, &extra), S_OK);
    ASSERT_EQ(Dumps(), std::vector<fs::path>{"Office_DevModeSnapshot.dev"});
    EXPECT_FALSE(HoldsPassword(zq::test::ReadFileBytes(TempFolder() / "Office_DevModeSnapshot.dev")));

    // The store still holds 2, so the level 0 comes from the missing printer name.
    parts.info.pPrinterName = nullptr;
    MakeHolder();
    EXPECT_EQ(holder->GetPrintTicketLogLevel(), 0u) << "no printer information, no dumps";
    EXPECT_EQ(holder->DumpTicket(nullptr, u"x.xml"), E_FAIL);
}

} // namespace
