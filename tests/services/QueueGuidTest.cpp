// The queue's GUID is used only in registry form; every other value of
// ZQPQGUID counts as absent.
#include "services/QueueGuid.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

namespace {

// Mixes upper and lower case digits: both are accepted, and the reading tests expect the text back
// in exactly this case.
constexpr char16_t kGuid[] = u"{4B1D0C8A-1234-4ABC-8def-00000000000A}";

// Gives each test a fresh printer without a stored GUID, so a test that needs one must call Store
// first.
class QueueGuidTest : public testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override { ClosePrinter(printer_); }

    // Leaving out the terminator changes just the byte count, not the text. For kGuid, with its 38
    // characters, that means 76 bytes instead of 78.
    void Store(const std::u16string& text, DWORD type = REG_SZ, bool terminated = true)
    {
        const DWORD bytes = static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(char16_t));
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer_, const_cast<LPWSTR>(kQueueGuidValue), type,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), bytes));
    }

    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
};

} // namespace

TEST(QueueGuidFormTest, OnlyTheBracedFormWithHexDigitsPasses)
{
    struct Case {
        const char16_t* text;
        bool valid;
    };
    // Each refused row breaks the form in a different way, so dropping a single check from the
    // function should make one of them pass and fail the test.
    const Case cases[] = {
        {kGuid, true},
        {u"4B1D0C8A-1234-4ABC-8DEF-00000000000A", false},    // no braces
        {u"{4B1D0C8A-1234-4ABC-8DEF-00000000000A", false},   // no closing brace
        {u"{4B1D0C8A-1234-4ABC-8DEF-00000000000A}x", false}, // text after it
        {u"{4B1D0C8A-1234-4ABC-8DEF-00000000000G}", false},  // not hexadecimal
        {u"{4B1D0C8A-1234-4ABC-8DEF000000000000A}", false},  // a dash missing
        {u"{..\\..\\Windows\\System32\\drivers\\x}", false}, // a path of the right length
        {u"", false},
    };
    for (const Case& c : cases) {
        // Narrows the text character by character for the failure message, which works because the
        // rows are plain ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(c.valid, IsRegistryFormGuid(c.text));
    }
    // Null is an accepted input that answers false, so callers may pass a text they did not get.
    EXPECT_FALSE(IsRegistryFormGuid(nullptr));
}

TEST_F(QueueGuidTest, AGuidInRegistryFormIsRead)
{
    Store(kGuid);
    WCHAR buffer[kQueueGuidCapacity] = {};
    ASSERT_TRUE(ReadQueueGuid(printer_, buffer, kQueueGuidCapacity));
    EXPECT_EQ(std::u16string(kGuid), std::u16string(buffer));
}

TEST_F(QueueGuidTest, AGuidStoredWithoutTerminatorIsRead)
{
    // Registry text need not end in a zero, so the reader has to rely on the stored size and not
    // search for a terminator.
    Store(kGuid, REG_SZ, false);
    WCHAR buffer[kQueueGuidCapacity] = {};
    ASSERT_TRUE(ReadQueueGuid(printer_, buffer, kQueueGuidCapacity));
    EXPECT_EQ(std::u16string(kGuid), std::u16string(buffer));
}

TEST_F(QueueGuidTest, AnyOtherValueCountsAsAbsent)
{
    // The last text starts with a complete GUID. It must be refused as a whole and not cut down to
    // its valid beginning.
    for (const std::u16string& text :
         {std::u16string(u"..\\..\\shared"), std::u16string(u"queue1"), std::u16string(kGuid) + u"\\.."}) {
        Store(text);
        // Starts with an 'x' so that the check for an empty buffer proves the failing call cleared
        // it.
        WCHAR buffer[kQueueGuidCapacity] = {u'x'};
        EXPECT_FALSE(ReadQueueGuid(printer_, buffer, kQueueGuidCapacity));
        EXPECT_EQ(0, buffer[0]) << "the buffer is left empty";
    }
}

TEST_F(QueueGuidTest, AMissingValueOrASmallBufferReadsNothing)
{
    WCHAR buffer[kQueueGuidCapacity] = {u'x'};
    // Nothing has been stored yet, so this is the missing value; the later calls run with a valid
    // GUID in place and fail for other reasons.
    EXPECT_FALSE(ReadQueueGuid(printer_, buffer, kQueueGuidCapacity));
    EXPECT_EQ(0, buffer[0]);
    Store(kGuid);
    // Room for the characters alone is not enough, because the terminator needs one more. Callers
    // should size their buffers with kQueueGuidCapacity.
    WCHAR small[kQueueGuidChars] = {};
    EXPECT_FALSE(ReadQueueGuid(printer_, small, kQueueGuidChars));
    EXPECT_FALSE(ReadQueueGuid(nullptr, buffer, kQueueGuidCapacity));
}
