/*
 * Covers sealing and opening data within one process, for the current user or the whole machine.
 * The fixture's helpers turn strings into blobs, call the API and free its output, so the tests
 * work with plain strings and the last error. A user's key comes into being when something is
 * sealed and not when something is opened, which is why several tests call Protect first and tell
 * a missing key from a wrong one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/DataProtection.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace {

// Borrows the string's own buffer, so the string has to outlive the blob and keep its size. The
// non-const reference prevents passing a temporary.
DATA_BLOB DataProtectionBlob(std::string& bytes)
{
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
}

// Copies by count and not up to a NUL, so zero bytes in sealed data are kept and the source can be
// freed afterwards.
std::string DataProtectionText(const DATA_BLOB& blob)
{
    return std::string(reinterpret_cast<char*>(blob.pbData), blob.cbData);
}

class DataProtectionTest : public ::testing::Test {
protected:
    // Protects text for the current user; the returned bytes are a copy.
    std::string Protect(std::string plain, const char16_t* description = nullptr, std::string* entropy = nullptr,
                        DWORD flags = CRYPTPROTECT_UI_FORBIDDEN)
    {
        // plain is a by-value copy because the blob needs a writable buffer.
        DATA_BLOB in = DataProtectionBlob(plain);
        DATA_BLOB extra{};
        if (entropy)
            extra = DataProtectionBlob(*entropy);
        DATA_BLOB out{};
        EXPECT_TRUE(CryptProtectData(&in, description, entropy ? &extra : nullptr, nullptr, nullptr, flags, &out));
        std::string bytes = DataProtectionText(out);
        // The output buffer belongs to the caller; it is released after the copy above has been
        // taken.
        LocalFree(out.pbData);
        return bytes;
    }

    // Unprotects; false on failure with the last error kept.
    bool Unprotect(std::string blob, std::string& plain, std::string* entropy = nullptr,
                   std::u16string* description = nullptr)
    {
        DATA_BLOB in = DataProtectionBlob(blob);
        DATA_BLOB extra{};
        if (entropy)
            extra = DataProtectionBlob(*entropy);
        DATA_BLOB out{};
        LPWSTR text = nullptr;
        // A null description or entropy means "not asked for" or "none given". On failure the
        // function returns without touching plain or freeing anything, so the caller can read the
        // last error.
        if (!CryptUnprotectData(&in, description ? &text : nullptr, entropy ? &extra : nullptr, nullptr, nullptr, 0,
                                &out))
            return false;
        plain = DataProtectionText(out);
        LocalFree(out.pbData);
        if (description) {
            *description = text;
            LocalFree(text);
        }
        return true;
    }

    // Both members are set up before each test body, so a test starts in its own root as alice and
    // with no key of hers made yet.
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv user_{"ZQ_USER", "alice"};
};

TEST_F(DataProtectionTest, RoundTripKeepsDataAndDescriptionAndHidesTheText)
{
    const std::string secret = "confidential-job-password";
    const std::string blob = Protect(secret, u"Job password");
    EXPECT_EQ(blob.find(secret), std::string::npos);
    std::string plain;
    std::u16string description;
    ASSERT_TRUE(Unprotect(blob, plain, nullptr, &description));
    EXPECT_EQ(plain, secret);
    EXPECT_EQ(description, u"Job password");
    EXPECT_NE(Protect(secret), Protect(secret)) << "fresh nonce each time";

    // Empty input is valid: it still gives a blob that opens, to zero bytes.
    std::string empty;
    ASSERT_TRUE(Unprotect(Protect(""), empty));
    EXPECT_EQ(empty, "");
}

TEST_F(DataProtectionTest, AnotherUsersBlobDoesNotOpen)
{
    const std::string blob = Protect("alice's secret");
    {
        // Switches the user for this thread until the block ends; after it the thread acts as
        // alice again.
        zq::ScopedThreadUser bob(u"bob");
        std::string plain;
        EXPECT_FALSE(Unprotect(blob, plain));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET)) << "bob has no key yet";
        // Sealing something gives bob a key, so the same attempt now fails for a different reason:
        // the key exists but does not fit.
        Protect("bob's own");
        EXPECT_FALSE(Unprotect(blob, plain));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA)) << "bob's key does not open it";
    }
    std::string plain;
    EXPECT_TRUE(Unprotect(blob, plain)) << "the owner still opens it";
}

TEST_F(DataProtectionTest, EveryFlippedByteIsDetected)
{
    const std::string blob = Protect("tamper me", u"d");
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string changed = blob;
        // XOR with 1 flips the lowest bit, so the byte is certain to differ. The loop covers the
        // whole blob, including whatever surrounds the sealed text.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        std::string plain;
        EXPECT_FALSE(Unprotect(changed, plain)) << "byte " << i;
    }
    std::string plain;
    // Cutting off one byte, or passing something far too small to be a blob, has to fail as
    // cleanly as a changed byte.
    EXPECT_FALSE(Unprotect(blob.substr(0, blob.size() - 1), plain));
    EXPECT_FALSE(Unprotect("short", plain));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA));
}

TEST_F(DataProtectionTest, EntropyMustMatch)
{
    std::string entropy = "salt";
    const std::string blob = Protect("value", nullptr, &entropy);
    std::string plain;
    // Leaving the entropy out is refused just as a wrong value is; the failed attempts do not stop
    // the right one from working.
    EXPECT_FALSE(Unprotect(blob, plain));
    std::string other = "pepper";
    EXPECT_FALSE(Unprotect(blob, plain, &other));
    ASSERT_TRUE(Unprotect(blob, plain, &entropy));
    EXPECT_EQ(plain, "value");
}

TEST_F(DataProtectionTest, KeyFileIsPrivateAndMachineScopeOpensForAnyone)
{
    Protect("x");
    struct stat st {};
    // The key was made for "alice" and is looked up as "Alice", so the path must not depend on the
    // case of the name.
    ASSERT_EQ(::stat(zq::DataProtectionKeyPath(u"Alice").c_str(), &st), 0);
    // The mask drops the file type bits. 0600 lets the owner alone read and write the file, and
    // 0700 below keeps others out of its folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(zq::DataProtectionKeyPath(u"alice").parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string shared = Protect("machine-wide", nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE);
    // bob has sealed nothing here and so has no key of his own. Unprotect passes no flag either,
    // so the machine scope has to be recognised from the blob.
    zq::ScopedThreadUser bob(u"bob");
    std::string plain;
    ASSERT_TRUE(Unprotect(shared, plain));
    EXPECT_EQ(plain, "machine-wide");
}

// A blob whose key is gone opens no more, and says so; a key made by the
// attempt could open nothing, so none is made until something is sealed.
TEST_F(DataProtectionTest, ABlobWhoseKeyIsGoneIsRefusedAndNoKeyIsMadeForIt)
{
    const std::string blob = Protect("kept");
    const auto keyFile = zq::DataProtectionKeyPath(u"Alice");
    // Asserted, because if the file were not really removed the checks below would test nothing.
    ASSERT_TRUE(std::filesystem::remove(keyFile));
    std::string plain;
    EXPECT_FALSE(Unprotect(blob, plain));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET));
    EXPECT_FALSE(std::filesystem::exists(keyFile));
    // Sealing makes a new key at the same path. The old blob then fails with NTE_BAD_DATA instead
    // of NTE_BAD_KEYSET, since a key is there again but is a different one.
    const std::string again = Protect("new");
    EXPECT_TRUE(std::filesystem::exists(keyFile));
    ASSERT_TRUE(Unprotect(again, plain));
    EXPECT_EQ(plain, "new");
    EXPECT_FALSE(Unprotect(blob, plain)) << "the new key is not the one that sealed the old blob";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA));
}

TEST_F(DataProtectionTest, MissingArgumentsAreRefused)
{
    DATA_BLOB out{};
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Claims four bytes behind a null pointer, so the count alone must not be taken as proof of
    // data.
    DATA_BLOB bad{4, nullptr};
    EXPECT_FALSE(CryptUnprotectData(&bad, nullptr, nullptr, nullptr, nullptr, 0, &out));
}

} // namespace
