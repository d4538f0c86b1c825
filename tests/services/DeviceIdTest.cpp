/*
 * Checks the cached side of CZQMSBIDI: which of the two caches wins, how a result is cut to the
 * caller's buffer, and how the FID field is searched for a feature token. Each test gets a fresh
 * system root, printer and settings store, and puts IDs straight into printer data or the store.
 * Neither bidi classes nor a monitor record are set up, so mode 1 finds no live source here.
 * Printer data is looked at first; a hit in the store is written back to it.
 */
#include "services/ZQMSBIDI.h"

#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using CommuUtil::CZQMSBIDI;

namespace {

constexpr WCHAR kDeviceIdPrinter[] = u"Office";

class DeviceIdTest : public testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(nullptr, printer_);
        const auto library = zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so");
        ASSERT_EQ(S_OK, store_.Initialize(kAUDFModeLibrary, nullptr, library.c_str()));
        // Needs the printer handle and an initialised store, so it comes last. The assertions stop
        // SetUp as soon as one of them is missing.
        ASSERT_TRUE(bidi_.Initialize(printer_, zq::test::kTestDriverName, kDeviceIdPrinter, &store_));
    }
    void TearDown() override
    {
        // SetUp may have failed before a printer was opened, and TearDown still runs then.
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    // The size is in bytes and includes the terminator: "MFG:ORVIX;" has 10 characters, so (10 +
    // 1) * 2 = 22 bytes.
    void PutPrinterData(const std::u16string& id)
    {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZQ_DEVSTR"), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(id.c_str())),
                                  static_cast<DWORD>((id.size() + 1) * sizeof(WCHAR))));
    }
    // Here the size counts characters, not bytes, again with the terminator: 11 for the same text.
    void PutStore(const std::u16string& id)
    {
        ASSERT_TRUE(store_.SetStringValue(kAUDFPrinterRoot, zq::test::kTestDriverName, kDeviceIdPrinter, u"ZQ_DEVSTR",
                                          id.c_str(), static_cast<DWORD>(id.size() + 1)));
    }
    std::u16string PrinterData()
    {
        WCHAR text[300] = {};
        DWORD type = 0, needed = 0;
        // Two bytes are held back from the size, so the zeroed array always ends the text.
        if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZQ_DEVSTR"), &type, reinterpret_cast<LPBYTE>(text),
                            sizeof(text) - sizeof(WCHAR), &needed) != ERROR_SUCCESS)
            return u"<none>";
        return text;
    }

    // First member, so it is destroyed last, after the store and the bidi object that work inside
    // this root.
    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
    AUDF::CAUDFController store_;
    CZQMSBIDI bidi_;
};

} // namespace

TEST_F(DeviceIdTest, SizeQueryAndBadLengths)
{
    DWORD length = 7;
    // A null buffer asks for the size: the 7 is ignored and replaced by 260, even though no ID is
    // cached yet.
    EXPECT_TRUE(bidi_.GetDeviceID(printer_, nullptr, &length, 0));
    EXPECT_EQ(260u, length);
    WCHAR buffer[300] = {};
    EXPECT_FALSE(bidi_.GetDeviceID(printer_, buffer, nullptr, 0));
    PutPrinterData(u"MFG:ORVIX;");
    // An ID is stored by now, so the refusal comes from the length alone: 261 is over the limit
    // and 260 is still accepted.
    length = 261;
    EXPECT_FALSE(bidi_.GetDeviceID(printer_, buffer, &length, 0));
    length = 260;
    EXPECT_TRUE(bidi_.GetDeviceID(printer_, buffer, &length, 0));
    EXPECT_EQ(u"MFG:ORVIX;", std::u16string(buffer));
}

// The store holds a different ID, so the result also shows which cache was used. A length of 6
// leaves five characters and the terminator: "MFG:O".
TEST_F(DeviceIdTest, PrinterDataComesFirstAndIsCutToTheBuffer)
{
    PutPrinterData(u"MFG:ORVIX;FID:DPN;");
    PutStore(u"MFG:OTHER;");
    WCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    DWORD length = 6;
    ASSERT_TRUE(bidi_.GetDeviceID(printer_, buffer, &length, 0));
    EXPECT_EQ(u"MFG:O", std::u16string(buffer));
    EXPECT_EQ(u'#', buffer[6]) << "nothing written past the length";
}

// The first look at printer data proves it was empty, so the ID found there afterwards can only
// have come from the read.
TEST_F(DeviceIdTest, StoreValueIsCopiedIntoPrinterData)
{
    PutStore(u"MFG:ORVIX;FID:DPN;");
    EXPECT_EQ(u"<none>", PrinterData());
    WCHAR buffer[260] = {};
    DWORD length = 260;
    ASSERT_TRUE(bidi_.GetDeviceID(printer_, buffer, &length, 0));
    EXPECT_EQ(u"MFG:ORVIX;FID:DPN;", std::u16string(buffer));
    EXPECT_EQ(u"MFG:ORVIX;FID:DPN;", PrinterData());
    EXPECT_TRUE(bidi_.HasFidToken(u"DP"));
}

TEST_F(DeviceIdTest, EmptyCachesAnswerZeroInEitherMode)
{
    // Starts with a character in the buffer so that clearing it on failure can be seen.
    WCHAR buffer[260] = {u'x'};
    DWORD length = 260;
    EXPECT_FALSE(bidi_.GetDeviceID(printer_, buffer, &length, 0));
    EXPECT_EQ(0, buffer[0]) << "the buffer is cleared";
    EXPECT_FALSE(bidi_.GetDeviceID(printer_, buffer, &length, 1));
    EXPECT_FALSE(bidi_.HasDeviceFeature(0));
    std::vector<zq::SpoolJob> jobs;
    zq::ListSpoolJobs(kDeviceIdPrinter, jobs);
    EXPECT_TRUE(jobs.empty()) << "no printer traffic";
}

// A token counts only inside the FID field, which ends at its semicolon or at the end of the text.
// For "DP" the next character must be N, with no further letter behind it, so DPN matches while
// DPNX does not.
TEST_F(DeviceIdTest, FidTokenRules)
{
    const struct {
        const char16_t* id;
        bool present;
    } cases[] = {
        {u"MFG:ORVIX;FID:DPN;CMD:X;", true},
        {u"MFG:ORVIX;FID:DPN,RPN,FXN;", true},
        {u"FID:AAN,DPN", true},              // no closing semicolon
        {u"MFG:ORVIX;FID:DPNX,RPN;", false}, // N followed by another letter
        {u"MFG:ORVIX;FID:DPY,RPN;", false},  // DP not followed by N
        {u"MFG:ORVIX;FID:DP;", false},
        {u"MFG:ORVIX;FID:RPN;CMD:DPN;", false}, // only behind the closing semicolon
        {u"MFG:ORVIX;CMD:DPN;", false},         // no FID field
    };
    for (const auto& c : cases) {
        // Overwrites the previous case's ID; as printer data comes first, both checks see this
        // one.
        PutPrinterData(c.id);
        EXPECT_EQ(c.present, bidi_.HasDeviceFeature(0) != FALSE) << zq::WideToUtf8(c.id);
        EXPECT_EQ(c.present, bidi_.HasFidToken(u"DP") != FALSE) << zq::WideToUtf8(c.id);
    }
}

TEST_F(DeviceIdTest, InitializeNeedsEverything)
{
    // Each call leaves out one argument and must fail. After four failures the object still has to
    // answer its queries with FALSE.
    CZQMSBIDI other;
    EXPECT_FALSE(other.Initialize(nullptr, zq::test::kTestDriverName, kDeviceIdPrinter, &store_));
    EXPECT_FALSE(other.Initialize(printer_, nullptr, kDeviceIdPrinter, &store_));
    EXPECT_FALSE(other.Initialize(printer_, zq::test::kTestDriverName, nullptr, &store_));
    EXPECT_FALSE(other.Initialize(printer_, zq::test::kTestDriverName, kDeviceIdPrinter, nullptr));
    EXPECT_FALSE(other.HasFidToken(u"DP"));
    EXPECT_FALSE(other.HasDeviceFeature(0));
}
