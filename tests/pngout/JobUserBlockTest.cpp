/*
 * Checks how the user block of a job is filled from a context, a printer and the registry. The
 * source bits in the context decide whether an id is wanted and where it may come from: a pending
 * login record, which is used up by the build, or a registered id, which is plain text. Each test
 * stores registry values first, builds a block and then looks at the block and at what is left in
 * the registry.
 */
#include <gtest/gtest.h>

#include "DsplFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "formats/JobRecords.h"
#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"
#include "pngout/JobUserBlock.h"
#include "services/PrinterDataHelpers.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;

namespace {

constexpr char16_t kPrinterName[] = u"Office PNG";
constexpr char16_t kDriverName[] = u"ZQ Driver";

class JobUserBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::pngout::test::AddTestPrinter(kPrinterName, kDriverName);
        ASSERT_NE(printer_, nullptr);
        WCHAR key[260] = {};
        // The size goes in as bytes, not characters.
        DWORD size = sizeof(key);
        ASSERT_EQ(BuildPrinterUserKeyPath(printer_, kPrinterName, kDriverName, key, &size), ERROR_SUCCESS);
        userKey_ = key;
    }
    void TearDown() override
    {
        if (printer_)
            ClosePrinter(printer_);
    }

    // Creates the key if needed, so tests can store a value under any path without preparing it.
    void SetValue(const std::u16string& keyPath, const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    bool HasPendingLogin()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, userKey_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // Asks only whether the value exists; no type, data or size is fetched.
        const bool present = RegQueryValueExW(key, u"Data003", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        return present;
    }
    void StorePendingLogin(const std::string& name)
    {
        // The filler makes bytes outside the name field nonzero, so reading beyond the field would
        // show up in the id.
        std::vector<BYTE> record(kPendingLoginBytes, 0x55);
        // Name bytes are stored inverted, for example 'a' 0x61 as 0x9E, while the padding after
        // the name is plain zero. A name of 84 bytes or more leaves no terminator in the field.
        for (std::size_t i = 0; i < 84; ++i)
            record[kPendingLoginNameOffset + i] = i < name.size() ? static_cast<BYTE>(~name[i]) : 0;
        SetValue(userKey_, u"Data003", REG_BINARY, record.data(), kPendingLoginBytes);
    }
    _SJobUserBlock Build(std::uint32_t source, bool category = false)
    {
        std::vector<unsigned char> ctx(zq::dspl::kContextSize);
        zq::dspl::WriteAt(ctx.data(), kCtxUserIdSource, source);
        _SJobUserBlock block;
        // Prefilled with a nonzero pattern, so every zero a test finds must have been written by
        // the builder.
        std::memset(&block, 0xCD, sizeof(block));
        BuildJobUserBlock(ctx.data(), printer_, category, &block);
        return block;
    }
    static std::u16string UserIdOf(const _SJobUserBlock& block) { return std::u16string(block.userId); }

    zq::test::ScopedSystemRoot root;
    HANDLE printer_ = nullptr;
    std::u16string userKey_;
};

TEST_F(JobUserBlockTest, WithoutSourceBitIdIsEmptyAndPendingLoginStays)
{
    StorePendingLogin("alice");
    // The pending bit alone is not enough: without kUserIdPresent the record is neither read into
    // the id nor removed.
    const auto block = Build(kUserIdFromPendingLogin);
    for (char16_t c : block.userId)
        ASSERT_EQ(c, 0);
    EXPECT_TRUE(HasPendingLogin());
    EXPECT_EQ(block.DriverCategoryType, 1);
    EXPECT_EQ(block.XAttribute, 1);
    for (auto z : block.zero)
        ASSERT_EQ(z, 0);
}

TEST_F(JobUserBlockTest, PendingLoginIsDecodedAndConsumed)
{
    // The two bytes C3 A9 are UTF-8 for one character, U+00E9, so the id has four characters from
    // five stored bytes.
    StorePendingLogin("jos\xC3\xA9");
    EXPECT_EQ(UserIdOf(Build(kUserIdPresent | kUserIdFromPendingLogin)), u"jos\u00e9");
    EXPECT_FALSE(HasPendingLogin());
    // The first build removed the record, so the same flags now give an empty id.
    EXPECT_EQ(UserIdOf(Build(kUserIdPresent | kUserIdFromPendingLogin)), u"");
}

TEST_F(JobUserBlockTest, LongestPendingNamesArriveWithinTheRecord)
{
    // 83 characters plus a terminator exactly fill the 84-byte name field.
    const std::string name83(83, 'n');
    StorePendingLogin(name83);
    EXPECT_EQ(UserIdOf(Build(kUserIdPresent | kUserIdFromPendingLogin)), std::u16string(83, u'n'));
    // 84 bytes without terminator: never read past the record.
    StorePendingLogin(std::string(84, 'm'));
    // With all 84 bytes in use the last character is dropped, leaving 83.
    EXPECT_EQ(UserIdOf(Build(kUserIdPresent | kUserIdFromPendingLogin)), std::u16string(83, u'm'));
}

TEST_F(JobUserBlockTest, RegisteredIdArrivesWhole)
{
    // Far longer than a pending name can be, so that limit must not apply to registered ids. The
    // stored size includes the terminator: 201 characters, 402 bytes.
    const std::u16string id(200, u'r');
    SetValue(std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kDriverName, u"ZQUserID", REG_SZ, id.c_str(),
             static_cast<DWORD>((id.size() + 1) * sizeof(char16_t)));
    EXPECT_EQ(UserIdOf(Build(kUserIdPresent | kUserIdFromRegistered)), id);
    // The pending record wins over the registered id when both bits are set.
    StorePendingLogin("bob");
    EXPECT_EQ(UserIdOf(Build(kUserIdPresent | kUserIdFromRegistered | kUserIdFromPendingLogin)), u"bob");
}

TEST_F(JobUserBlockTest, CategoryModeClearsCategoryBytes)
{
    // The same two fields are 1 when category mode is off, as the first test shows.
    const auto block = Build(0, true);
    EXPECT_EQ(block.DriverCategoryType, 0);
    EXPECT_EQ(block.XAttribute, 0);
}

} // namespace
