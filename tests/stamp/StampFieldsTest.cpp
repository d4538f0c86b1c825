/*
 * Checks how a stamp's quoted words, such as 'user' or 'date', turn into text, and how the local
 * address for a stamp is chosen. The field tests build a record with TextStamp, give it to a
 * CStampImage in display or print mode, and compare what ExpandText returns. The fixture pins the
 * user name, the time zone and the clock, because computed fields are read from them. The address
 * tests check the choice alone with a table of made-up lists, then compare the real lookup with
 * what the host's own name resolves to.
 */
#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/Clock.h"
#include "platform/Identity.h"
#include "platform/WideString.h"
#include "stamp/StampEnvironment.h"
#include "stamp/StampImage.h"
#include "tests/stamp/StampTestSupport.h"

using namespace Stamp;
using stamptest::TextStamp;

namespace {

// Uses EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a value. After
// a failed expansion the text is still returned, so the caller's comparison reports too.
std::u16string Expand(CStampImage& image)
{
    std::u16string out;
    EXPECT_EQ(image.ExpandText(out, nullptr), 1);
    return out;
}

// The fake clock is global state, so TearDown must clear it or later tests would run at this time.
// The time zone is set to UTC to keep the hour at 13 on machines in other zones.
class StampFields : public ::testing::Test {
protected:
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv user{"ZQ_USER", "alice"};
    zq::test::ScopedEnv tz{"TZ", "UTC"};
    void SetUp() override { zq::SetFakeClock(1772715723000); } // 2026-03-05 13:02:03 UTC
    void TearDown() override { zq::SetFakeClock(std::nullopt); }
};

TEST_F(StampFields, DisplayModeComputesEveryField)
{
    // Display mode has no print job, so 'doc' and 'col' get the fixed texts "Document Name" and 1.
    // Month, day and hour are not padded, and 13:02:03 becomes 1:02:03 PM.
    const SStampSet s = TextStamp(u"by 'user' on 'pc' at 'date' 'time' 'doc' 'col'");
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    EXPECT_EQ(Expand(image), u"by alice on " + zq::ComputerName() + u" at 3/5/2026 1:02:03 PM Document Name 1");
}

TEST_F(StampFields, LanguageChoosesTheDateAndTimeForms)
{
    struct Case {
        WORD language;
        std::u16string expected;
    };
    // The record's language decides the order, separators and padding of the date, and these three
    // use a 24-hour clock.
    for (const Case& c : {Case{0x411, u"2026/03/05 13:02:03"}, Case{0x407, u"05.03.2026 13:02:03"},
                          Case{0x809, u"05/03/2026 13:02:03"}}) {
        SStampSet s = TextStamp(u"'date' 'time'");
        s.languageId = c.language;
        CStampImage image(&s, sizeof(s), kDisplayMode, 0);
        EXPECT_EQ(Expand(image), c.expected) << std::hex << c.language;
    }
    // A language without formats keeps the placeholders.
    SStampSet s = TextStamp(u"'date'");
    s.languageId = 0x0401;
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    EXPECT_EQ(Expand(image), u"'date'");
}

TEST_F(StampFields, OrdinaryStampsDrawTheFirstLineOnly)
{
    const SStampSet plain = TextStamp(u"FIRST\r\nSECOND");
    CStampImage one(&plain, sizeof(plain), kDisplayMode, 0);
    EXPECT_EQ(Expand(one), u"FIRST");
    // The second argument makes this a pattern stamp, which keeps its line break and second line.
    // The plain stamp above is cut at the first CRLF.
    const SStampSet pattern = TextStamp(u"FIRST\r\nSECOND", 2);
    CStampImage two(&pattern, sizeof(pattern), kDisplayMode, 0);
    EXPECT_EQ(Expand(two), u"FIRST\r\nSECOND");
}

TEST_F(StampFields, PrintModeTakesTheJobValuesAndKeepsMissingOnes)
{
    const SStampSet s = TextStamp(u"'user'/'col'/'date'/'doc'");
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    // An empty job value differs from one that is not given: 'user' and 'date' are present but
    // empty, so their placeholders stay, while the count and document are replaced. Both lists
    // feed the same expansion.
    ASSERT_EQ(image.SetSecurityStrings({{FieldUser, u""}, {FieldDate, u""}},
                                       {{FieldCount, u"12"}, {FieldDocument, u"Q3.pdf"}}),
              1);
    EXPECT_EQ(Expand(image), u"'user'/12/'date'/Q3.pdf");
    // The second call replaces the earlier values as a whole: 12 and Q3.pdf are gone. User, date
    // and document are now in neither list and are computed, while the empty count keeps 'col'.
    ASSERT_EQ(image.SetSecurityStrings({{FieldCount, u""}}, {}), 1);
    EXPECT_EQ(Expand(image), u"alice/'col'/3/5/2026/Document Name");
}

TEST_F(StampFields, DocumentAndCountStayAsTypedInCategoryTwo)
{
    SStampSet s = TextStamp(u"'doc' 'col' 'user'");
    // In this category 'doc' and 'col' are left alone even though the job supplies both; 'user'
    // still expands, so the rule covers only these fields.
    s.category = 2;
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    image.SetSecurityStrings({}, {{FieldDocument, u"Q3.pdf"}, {FieldCount, u"4"}});
    EXPECT_EQ(Expand(image), u"'doc' 'col' alice");
}

TEST_F(StampFields, UnknownWordsStayAndRepeatsAreReplaced)
{
    // Two adjacent quoted words are two fields, not an escaped quote, and 'use' shows that a word
    // must match in full, not just begin like a field name.
    const SStampSet s = TextStamp(u"'foo' 'user''user' 'use'");
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    EXPECT_EQ(Expand(image), u"'foo' alicealice 'use'");
    image.SetPreviewText(u"preview 'col'");
    EXPECT_EQ(Expand(image), u"preview 1") << "a preview text replaces the stamp text";
}

TEST_F(StampFields, FieldUsageFlags)
{
    struct Case {
        std::u16string text;
        int identity;
        int count;
    };
    // 'user' and 'ip' raise the identity flag and 'col' the count flag; date, time and document
    // raise neither. The last case gives 0 because an ordinary stamp draws only its first line, so
    // a field on the second is not used.
    for (const Case& c :
         {Case{u"'user'", 1, 0}, Case{u"'ip' 'col'", 1, 1}, Case{u"'col'", 0, 1}, Case{u"'date' 'time' 'doc'", 0, 0},
          Case{u"no fields", 0, 0}, Case{u"first\r\n'user'", 0, 0}}) {
        const SStampSet s = TextStamp(c.text);
        CStampImage image(&s, sizeof(s), kDisplayMode, 0);
        // Neither flag can be -1 in the table, so a value the call fails to write is noticed.
        int identity = -1, count = -1;
        ASSERT_EQ(image.GetFieldUsage(identity, count), 1);
        EXPECT_EQ(identity, c.identity) << zq::WideToUtf8(c.text);
        EXPECT_EQ(count, c.count) << zq::WideToUtf8(c.text);
    }
}

TEST_F(StampFields, ImageWithoutARecordCannotExpand)
{
    // Without a record the expansion returns 0 and also clears the output, so the old "x" cannot
    // be taken for a result.
    CStampImage image(nullptr, 0, kDisplayMode, 0);
    std::u16string out = u"x";
    EXPECT_EQ(image.ExpandText(out, nullptr), 0);
    EXPECT_TRUE(out.empty());
}

// The addresses stand in lookup order, which matters when several qualify; v4 and v6 say which
// families may be chosen.
struct AddressCase {
    std::vector<HostAddress> addresses;
    bool v4;
    bool v6;
    std::u16string expected;
};

class LocalAddressChoice : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LocalAddressChoice, PicksTheUsableAddress)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(ChooseLocalIpAddress(c.addresses, c.v4, c.v6), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalAddressChoice,
    ::testing::Values(AddressCase{{{AF_INET, "127.0.0.1"}, {AF_INET6, "2001:db8::5"}}, true, true, u"2001:db8::5"},
                      AddressCase{{{AF_INET, "127.0.0.1"}}, true, false, u"127.0.0.1"},
                      AddressCase{{{AF_INET, "127.0.0.1"}, {AF_INET6, "::1"}}, true, true, u""},
                      AddressCase{{{AF_INET, "10.1.2.3"}, {AF_INET6, "2001:db8::5"}}, true, true, u"10.1.2.3"},
                      AddressCase{{{AF_INET, "10.1.2.3"}, {AF_INET, "10.9.9.9"}}, true, true, u"10.1.2.3"},
                      AddressCase{{{AF_INET, "10.1.2.3"}, {AF_INET6, "fe80::1"}}, false, true, u"fe80::1"},
                      AddressCase{{}, true, true, u""}));

// The lookup answers one of the numeric addresses this host's name resolves
// to (or nothing usable), never the name itself or a stale text.
TEST(StampEnvironment, LocalAddressIsANumericAddressOfThisHost)
{
    char host[1026] = {};
    // One byte less than the buffer is offered, so the zero-filled array stays terminated even if
    // the name is cut short.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    addrinfo hints{};
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0)
        GTEST_SKIP() << "the host name does not resolve here";
    // Zeroed hints ask for any family and socket type, so the same address may be listed several
    // times; the set folds these together.
    std::set<std::string> own;
    for (addrinfo* a = list; a; a = a->ai_next) {
        char text[66] = {};
        // NI_NUMERICHOST yields the address in digits instead of a host name, the form the result
        // is compared with.
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            own.insert(text);
    }
    freeaddrinfo(list);

    std::u16string address = u"unchanged";
    ASSERT_EQ(GetLocalIpAddress(address), 1);
    // An empty answer is allowed, since the host may have no usable address. The initial
    // "unchanged" is not an address, so leaving it in place would fail the comparison.
    if (!address.empty()) {
        EXPECT_EQ(own.count(zq::WideToUtf8(address)), 1u) << zq::WideToUtf8(address);
    }
}

} // namespace
