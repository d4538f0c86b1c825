/*
 * Checks how a status wrapper reads a cached printer reply, stores and reads back a status flag
 * and asks whether a monitor can be used, and how a free function judges the age of a timestamp.
 * The fixture opens a store, then binds the wrapper to it along with a fake launcher and a fake
 * path source. Tests plant bytes in that store before calling the wrapper, or read the bytes back
 * afterwards.
 */
#include "services/STMWrapper.h"

#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AUDFController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using CommuUtil::CSTMStatus;
using CommuUtil::CSTMWrapper;
using CommuUtil::IsStatusTimeFresh;

namespace {

constexpr WCHAR kStatusCacheDriver[] = u"ORVIX Ink Driver";
constexpr WCHAR kStatusCachePrinter[] = u"\\\\host\\Ink One";
constexpr WCHAR kStatusCacheLibrary[] = u"C:\\Drivers\\ZQSTMInfo64.dll";

class FakeLauncher : public IExtModuleCtrl {
public:
    INT Query(int code) override
    {
        codes.push_back(code);
        return answer;
    }
    INT Run(int) override { return 0; }
    INT answer = 0;
    std::vector<int> codes;
};

class FakePaths : public IFilePath {
public:
    int GetPath(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR) override
    {
        askedId = id;
        askedCapacity = capacity;
        std::u16string text(kStatusCacheLibrary);
        if (text.size() >= capacity)
            return 0;
        std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        return 1;
    }
    int GetFolder(FileUtil::FilePathId, LPWSTR, DWORD, LPCWSTR) override { return 0; }
    int GetIniString(FileUtil::FilePathId, LPWSTR, DWORD) override { return 0; }
    int GetDataFolder(LPCWSTR, LPWSTR, DWORD) override { return 0; }
    int IsLocationModeSet() override { return 0; }
    int IsLocationModeNot1() override { return 0; }
    int IsLocationMode2() override { return 0; }
    FileUtil::FilePathId askedId = -1;
    DWORD askedCapacity = 0;
};

class StatusCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The store comes first because the wrapper receives its address. A fatal failure here
        // makes the test body be skipped.
        const auto library = zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so");
        ASSERT_EQ(S_OK, store_.Initialize(kAUDFModeLibrary, nullptr, library.c_str()));
        ASSERT_TRUE(wrapper_.Initialize(kStatusCachePrinter, kStatusCacheDriver, &paths_, &launcher_, &store_));
    }
    void PutCached(LPCWSTR value, const std::vector<BYTE>& bytes)
    {
        static const BYTE kNone = 0;
        // An empty vector may give a null data pointer; a real byte with length 0 stores an empty
        // value without passing null.
        const BYTE* data = bytes.empty() ? &kNone : bytes.data();
        ASSERT_TRUE(store_.SetBinaryValue(kAUDFPrinterRoot, kStatusCacheDriver, kStatusCachePrinter, value, data,
                                          static_cast<DWORD>(bytes.size())));
    }
    std::vector<BYTE> Cached(LPCWSTR value)
    {
        BYTE bytes[64] = {};
        // Goes in as the room available and comes back as the stored length. A failed query gives
        // an empty vector, the same as an empty value.
        DWORD size = sizeof(bytes);
        if (!store_.QueryBinaryValue(kAUDFPrinterRoot, kStatusCacheDriver, kStatusCachePrinter, value, bytes, &size))
            return {};
        return std::vector<BYTE>(bytes, bytes + size);
    }

    // Members are destroyed in reverse order, so the wrapper goes before the store and the fakes
    // whose addresses it was given, and the root goes last.
    zq::test::ScopedSystemRoot root_;
    AUDF::CAUDFController store_;
    FakeLauncher launcher_;
    FakePaths paths_;
    CSTMWrapper wrapper_;
};

std::vector<BYTE> FlagBytes(DWORD v)
{
    // Lowest byte first: 0x100 becomes 0, 1, 0, 0.
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

} // namespace

TEST_F(StatusCacheTest, InitializeNeedsEveryPartner)
{
    EXPECT_EQ(11, paths_.askedId);
    EXPECT_EQ(384u, paths_.askedCapacity);
    EXPECT_EQ(std::u16string(kStatusCacheLibrary), std::u16string(wrapper_.LibraryPath()));

    CSTMWrapper other;
    // Each call leaves out one partner and supplies the other four, so a refusal can only come
    // from the missing one.
    EXPECT_FALSE(other.Initialize(nullptr, kStatusCacheDriver, &paths_, &launcher_, &store_));
    EXPECT_FALSE(other.Initialize(kStatusCachePrinter, nullptr, &paths_, &launcher_, &store_));
    EXPECT_FALSE(other.Initialize(kStatusCachePrinter, kStatusCacheDriver, nullptr, &launcher_, &store_));
    EXPECT_FALSE(other.Initialize(kStatusCachePrinter, kStatusCacheDriver, &paths_, nullptr, &store_));
    EXPECT_FALSE(other.Initialize(kStatusCachePrinter, kStatusCacheDriver, &paths_, &launcher_, nullptr));
}

TEST_F(StatusCacheTest, OverlongNamesAreRefusedRatherThanCut)
{
    CSTMWrapper other;
    // The longest accepted driver name has 259 characters and the longest printer name 1023; one
    // more is refused.
    const std::u16string longDriver(260, u'd');
    EXPECT_FALSE(other.Initialize(kStatusCachePrinter, longDriver.c_str(), &paths_, &launcher_, &store_));
    const std::u16string longPrinter(1024, u'p');
    EXPECT_FALSE(other.Initialize(longPrinter.c_str(), kStatusCacheDriver, &paths_, &launcher_, &store_));
    EXPECT_TRUE(other.Initialize(std::u16string(1023, u'p').c_str(), std::u16string(259, u'd').c_str(), &paths_,
                                 &launcher_, &store_));
}

TEST_F(StatusCacheTest, ReadsTheCachedReplyWhole)
{
    // Zeros inside and at the end would cut a reply handled as a string: only 2 of these 11 bytes
    // would survive.
    const std::vector<BYTE> reply{'@', 'B', 0, 'S', 'T', '2', '\r', '\n', 0, 0, 0xFF};
    PutCached(CommuUtil::kStatusReplyValue, reply);
    CSTMStatus status;
    ASSERT_TRUE(wrapper_.ReadStatusReply(&status, CommuUtil::kReadCachedReply));
    ASSERT_EQ(reply.size(), status.ReplyLength());
    EXPECT_EQ(0, std::memcmp(reply.data(), status.Reply(), reply.size()));
}

TEST_F(StatusCacheTest, FlagsWithoutBitZeroLeaveTheStatusUntouched)
{
    // With a reply in the cache, a null Reply() afterwards shows that the flags held the read
    // back, not that there was nothing to read.
    PutCached(CommuUtil::kStatusReplyValue, {1, 2, 3});
    CSTMStatus status;
    EXPECT_TRUE(wrapper_.ReadStatusReply(&status, 0));
    EXPECT_TRUE(wrapper_.ReadStatusReply(&status, 0x2));
    EXPECT_EQ(nullptr, status.Reply());
    EXPECT_FALSE(wrapper_.ReadStatusReply(nullptr, CommuUtil::kReadCachedReply));
}

TEST_F(StatusCacheTest, MissingOrEmptyCachedReplyFails)
{
    CSTMStatus status;
    EXPECT_FALSE(wrapper_.ReadStatusReply(&status, CommuUtil::kReadCachedReply));
    PutCached(CommuUtil::kStatusReplyValue, {});
    EXPECT_FALSE(wrapper_.ReadStatusReply(&status, CommuUtil::kReadCachedReply));
    EXPECT_EQ(nullptr, status.Reply());
}

TEST_F(StatusCacheTest, WriteStatusFlagStoresTheKindsValue)
{
    // Only kinds 2 and 3 get a flag of their own, 2 and 1; the others listed store 0. Those still
    // write four bytes, since Cached would give an empty vector if nothing had been stored.
    const struct {
        int kind;
        DWORD stored;
    } cases[] = {{2, 2}, {3, 1}, {0, 0}, {1, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(wrapper_.WriteStatusFlag(c.kind)) << c.kind;
        EXPECT_EQ(FlagBytes(c.stored), Cached(CommuUtil::kStatusFlagValue)) << c.kind;
    }
    CSTMWrapper unbound;
    EXPECT_FALSE(unbound.WriteStatusFlag(2));
}

TEST_F(StatusCacheTest, StateFollowsTheFlag)
{
    EXPECT_EQ(3, wrapper_.ReadStatusState()) << "no flag yet";
    // Flag 0 means state 1, 2 means 2, and the other values tried give 3. With 0x100 the low byte
    // is zero, so a read of one byte would answer 1.
    const struct {
        DWORD flag;
        int state;
    } cases[] = {{0, 1}, {2, 2}, {1, 3}, {3, 3}, {0x100, 3}};
    for (const auto& c : cases) {
        PutCached(CommuUtil::kStatusFlagValue, FlagBytes(c.flag));
        EXPECT_EQ(c.state, wrapper_.ReadStatusState()) << c.flag;
    }
    // Two zero bytes would give state 1 if they were padded to a full flag.
    PutCached(CommuUtil::kStatusFlagValue, {0, 0});
    EXPECT_EQ(3, wrapper_.ReadStatusState()) << "a flag of the wrong size is unreadable";
}

TEST_F(StatusCacheTest, StateNeedsAUsableMonitor)
{
    // Flag 2 reads as state 2 while the monitor is usable, so the 3 expected further down comes
    // from the launcher's answer of 1.
    PutCached(CommuUtil::kStatusFlagValue, FlagBytes(2));
    EXPECT_TRUE(wrapper_.IsMonitorAvailable());
    ASSERT_FALSE(launcher_.codes.empty());
    EXPECT_EQ(20, launcher_.codes.back());
    launcher_.answer = 1;
    EXPECT_FALSE(wrapper_.IsMonitorAvailable());
    EXPECT_EQ(3, wrapper_.ReadStatusState());
    CSTMWrapper unbound;
    EXPECT_FALSE(unbound.IsMonitorAvailable());
    EXPECT_EQ(3, unbound.ReadStatusState());
}

namespace {

SYSTEMTIME StatusCacheAt(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

} // namespace

TEST(StatusFreshnessTest, TwoMinutesAcrossAtMostOneHour)
{
    // From 10:59 to 11:01 is 1 + 60 - 59 = 2 minutes and still fresh; 11:02 makes 3 and is not.
    // The hours must be compared too: 9:59 to 11:00 would otherwise pass as 0 + 60 - 59 = 1. The
    // date has to match exactly, so 23:59 to 0:00 is stale although only one minute passed.
    const struct {
        SYSTEMTIME fetched;
        SYSTEMTIME now;
        bool fresh;
    } cases[] = {
        {StatusCacheAt(2026, 3, 4, 10, 59), StatusCacheAt(2026, 3, 4, 11, 1), true},
        {StatusCacheAt(2026, 3, 4, 10, 59), StatusCacheAt(2026, 3, 4, 11, 2), false},
        {StatusCacheAt(2026, 3, 4, 10, 59), StatusCacheAt(2026, 3, 4, 10, 59), true},
        {StatusCacheAt(2026, 3, 4, 10, 20), StatusCacheAt(2026, 3, 4, 10, 22), true},
        {StatusCacheAt(2026, 3, 4, 10, 20), StatusCacheAt(2026, 3, 4, 10, 23), false},
        {StatusCacheAt(2026, 3, 4, 10, 21), StatusCacheAt(2026, 3, 4, 10, 20), false}, // in the future
        {StatusCacheAt(2026, 3, 4, 11, 0), StatusCacheAt(2026, 3, 4, 10, 59), false},  // in the future, across the hour
        {StatusCacheAt(2026, 3, 4, 9, 59), StatusCacheAt(2026, 3, 4, 11, 0), false},   // two hours apart
        {StatusCacheAt(2026, 3, 4, 23, 59), StatusCacheAt(2026, 3, 5, 0, 0), false},   // change of day
        {StatusCacheAt(2026, 3, 4, 10, 0), StatusCacheAt(2026, 4, 4, 10, 0), false},
        {StatusCacheAt(2025, 3, 4, 10, 0), StatusCacheAt(2026, 3, 4, 10, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fresh, IsStatusTimeFresh(c.fetched, c.now))
            << c.fetched.wHour << ":" << c.fetched.wMinute << " -> " << c.now.wHour << ":" << c.now.wMinute;
}
