/*
 * Exercises the colour profile calls end to end: each test writes profile bytes into a scoped
 * system root, opens them by name or path, then queries validity, tag presence and tag data
 * through the returned handle. Most byte patching relies on the ICC layout: a 128-byte header, a
 * four-byte tag count at 128, then 12-byte entries of signature, offset and size from 132. Opening
 * and validating are separate steps, so a damaged file can still yield a handle. Failing calls are
 * mostly checked together with the last error they leave, which has to be read before another call
 * can replace it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ColorProfile.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "tests/support/ColorProfileBuilder.h"
#include "tests/support/TestSupport.h"

using namespace zq;

namespace {

// Fixture giving each test its own root. root_ is a member, so it is constructed before SetUp runs
// and destroyed after the test body has ended.
class ColorProfile : public ::testing::Test {
protected:
    void SetUp() override { SystemRoot(); }

    // Opens an existing profile for reading. PROFILE takes a non-const pointer, hence the cast;
    // the size field is left at 0 because the name ends in a NUL. The result is null on failure,
    // so callers check it before use.
    HPROFILE Open(const char16_t* name, DWORD share = FILE_SHARE_READ)
    {
        PROFILE profile{PROFILE_FILENAME, const_cast<char16_t*>(name), 0};
        return OpenColorProfileW(&profile, PROFILE_READ, share, OPEN_EXISTING);
    }

    test::ScopedSystemRoot root_;
};

// Starts from 2, which is neither TRUE nor FALSE, so a call that succeeds without writing its
// answer fails the caller's comparison with either value.
BOOL Valid(HPROFILE profile)
{
    BOOL valid = 2;
    EXPECT_TRUE(IsColorProfileValid(profile, &valid));
    return valid;
}

// Same sentinel as in Valid: 2 survives if the call reports success but leaves the output alone. A
// missing tag is an answer of FALSE, not a failed call.
BOOL Present(HPROFILE profile, TAGTYPE tag)
{
    BOOL present = 2;
    EXPECT_TRUE(IsColorProfileTagPresent(profile, tag, &present));
    return present;
}

TEST_F(ColorProfile, ABareNameIsAFileOfTheColourFolderAndItsTagsAreRead)
{
    test::WriteColorProfile(
        u"lut.icm", test::BuildColorProfile({{test::kTagDriverName, {1, 2, 3}}, test::LookupTableIdTag(0x0105)}));
    HPROFILE profile = Open(u"lut.icm");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Valid(profile), TRUE);
    EXPECT_EQ(Present(profile, test::kTagLookupTableId), TRUE);
    EXPECT_EQ(Present(profile, test::kTagDriverName), TRUE);
    EXPECT_EQ(Present(profile, test::kTagMediaAdjust), FALSE);

    // With a null buffer the call reports the full size of the element. The 12 bytes here are the
    // whole tag, including the eight that come before the id.
    DWORD size = 0;
    BOOL reference = 2;
    ASSERT_TRUE(GetColorProfileElement(profile, test::kTagLookupTableId, 0, &size, nullptr, &reference));
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(reference, FALSE);
    // The id 0x0105 sits at offset 8 with its high byte first, so it reads back as 0x01, 0x05
    // whatever the byte order of the host.
    std::uint8_t id[2] = {};
    size = 2;
    ASSERT_TRUE(GetColorProfileElement(profile, test::kTagLookupTableId, 8, &size, id, nullptr));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(id[0], 0x01);
    EXPECT_EQ(id[1], 0x05);

    // size goes in as the buffer's capacity and comes back as the count copied: from offset 10 of
    // a 12-byte tag, 12 - 10 = 2 bytes remain although 8 were asked for.
    std::uint8_t tail[8] = {};
    size = sizeof(tail);
    ASSERT_TRUE(GetColorProfileElement(profile, test::kTagLookupTableId, 10, &size, tail, nullptr));
    EXPECT_EQ(size, 2u) << "only what the tag holds is copied";
    // Offset 13 lies past the end of the 12-byte tag, which is an error in the argument, unlike
    // the short read above.
    size = 1;
    EXPECT_FALSE(GetColorProfileElement(profile, test::kTagLookupTableId, 13, &size, tail, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetColorProfileElement(profile, test::kTagMediaAdjust, 0, &size, tail, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TAG_NOT_FOUND));
    EXPECT_TRUE(CloseColorProfile(profile));
    // The first close ends the handle's life, so a second close of the same value has to fail.
    EXPECT_FALSE(CloseColorProfile(profile));
}

TEST_F(ColorProfile, AFullPathIsOpenedWhereItPoints)
{
    // The tag has no data at all, yet it has an entry in the table, and that is enough for it to
    // count as present.
    test::WriteColorProfile(u"full.icm", test::BuildColorProfile({{test::kTagDriverName, {}}}));
    HPROFILE profile = Open(u"C:\\Windows\\System32\\spool\\drivers\\color\\full.icm");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Present(profile, test::kTagDriverName), TRUE);
    CloseColorProfile(profile);
}

TEST_F(ColorProfile, NamesThatLeaveNoProfileAreRefused)
{
    // The empty name, the two dot names and a file that was not written all give null. The message
    // prints the length, since the names are UTF-16: 0, 1, 2 or 11 tells which one failed.
    for (const char16_t* name : {u"", u".", u"..", u"missing.icm"}) {
        EXPECT_EQ(Open(name), nullptr) << std::u16string(name).size();
    }
    EXPECT_EQ(OpenColorProfileW(nullptr, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The bytes come from the same builder as the files that do open, so the refusal is due to the
    // memory-buffer type and not to the contents. For this type the third field carries the byte
    // count.
    std::vector<std::uint8_t> bytes = test::BuildColorProfile({});
    PROFILE memory{PROFILE_MEMBUFFER, bytes.data(), static_cast<DWORD>(bytes.size())};
    EXPECT_EQ(OpenColorProfileW(&memory, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
    // The file exists and is well formed, which leaves the read-write access as the reason for
    // ERROR_NOT_SUPPORTED.
    test::WriteColorProfile(u"rw.icm", bytes);
    PROFILE file{PROFILE_FILENAME, const_cast<char16_t*>(u"rw.icm"), 0};
    EXPECT_EQ(OpenColorProfileW(&file, PROFILE_READWRITE, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(ColorProfile, AFileTooShortForATagTableIsNoProfile)
{
    std::vector<std::uint8_t> bytes = test::BuildColorProfile({});
    // A header of 128 bytes plus the four-byte tag count needs 132 bytes; 131 is one short, the
    // largest size that must be refused at opening.
    bytes.resize(131);
    test::WriteColorProfile(u"short.icm", bytes);
    EXPECT_EQ(Open(u"short.icm"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PROFILE));
}

// Each damage leaves a profile that opens but is not valid.
TEST_F(ColorProfile, DamagedHeadersAndTablesAreInvalid)
{
    // One tag gives one table entry at 132, so its offset field is at 136 and its size field at
    // 140. Each case below overwrites a single 32-bit field of a fresh copy, so damages do not add
    // up.
    std::vector<std::uint8_t> good = test::BuildColorProfile({{test::kTagDriverName, {9, 9, 9, 9}}});
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    } damages[] = {
        {"signature", 36, 0x41424344},
        {"stated size", 0, 10000},
        {"tag count beyond the file", 128, 1000},
        {"tag offset beyond the file", 136, 0xFFFFFFF0},
        {"tag size beyond the file", 140, 0xFFFFFFF0},
    };
    // The last case also guards the bounds arithmetic: 0xFFFFFFF0 added to an offset of 16 or more
    // wraps in 32 bits and would look like a small end position, so the check must not rely on a
    // 32-bit sum.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<std::uint8_t> bytes = good;
        test::PutU32(bytes, damage.offset, damage.value);
        test::WriteColorProfile(u"damaged.icm", bytes);
        HPROFILE profile = Open(u"damaged.icm");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(Valid(profile), FALSE);
        CloseColorProfile(profile);
    }
}

TEST_F(ColorProfile, ATagPointingPastTheFileGivesNoData)
{
    // The tag is 12 bytes long, so 0xFFFFFFFA + 12 wraps to 6, which would seem to lie inside the
    // file. The entry itself is intact, so the tag is still present; only reading its data fails.
    std::vector<std::uint8_t> bytes = test::BuildColorProfile({test::LookupTableIdTag(5)});
    test::PutU32(bytes, 136, 0xFFFFFFFA); // offset + size wraps around 32 bits
    test::WriteColorProfile(u"wrap.icm", bytes);
    HPROFILE profile = Open(u"wrap.icm");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Present(profile, test::kTagLookupTableId), TRUE);
    std::uint8_t id[2] = {};
    DWORD size = 2;
    EXPECT_FALSE(GetColorProfileElement(profile, test::kTagLookupTableId, 8, &size, id, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PROFILE));
    CloseColorProfile(profile);
}

TEST_F(ColorProfile, TagsSharingTheirDataAreReferences)
{
    // The second tag's entry starts at 144, so its offset and size are at 148 to 155. Copying
    // bytes 136 to 143 there gives both tags the same data, and the empty tag now reports the
    // first one's size of 2.
    std::vector<std::uint8_t> bytes = test::BuildColorProfile(
        {{test::kTagDriverName, {1, 2}}, {test::kTagMediaAdjust, {}}});
    std::copy(bytes.begin() + 136, bytes.begin() + 144, bytes.begin() + 148); // 'mdea' at the data of 'drvn'
    test::WriteColorProfile(u"shared.icm", bytes);
    HPROFILE profile = Open(u"shared.icm");
    ASSERT_NE(profile, nullptr);
    DWORD size = 0;
    // Starts as FALSE so that the TRUE expected below can only come from the call.
    BOOL reference = FALSE;
    ASSERT_TRUE(GetColorProfileElement(profile, test::kTagMediaAdjust, 0, &size, nullptr, &reference));
    EXPECT_EQ(reference, TRUE);
    EXPECT_EQ(size, 2u);
    CloseColorProfile(profile);
}

TEST_F(ColorProfile, TheOpenProfileHoldsItsShareMode)
{
    test::WriteColorProfile(u"held.icm", test::BuildColorProfile({}));
    HPROFILE profile = Open(u"held.icm");
    ASSERT_NE(profile, nullptr);
    // The profile was opened sharing reads only, so a request for write access conflicts with it
    // while the handle is open.
    HANDLE writer = CreateFileW(u"C:\\Windows\\System32\\spool\\drivers\\color\\held.icm", GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    CloseColorProfile(profile);
    // The same request succeeds once the profile is closed, which shows that closing gives up the
    // hold on the file.
    writer = CreateFileW(u"C:\\Windows\\System32\\spool\\drivers\\color\\held.icm", GENERIC_WRITE, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

TEST_F(ColorProfile, OtherHandlesAreNoProfiles)
{
    test::WriteColorProfile(u"x.icm", test::BuildColorProfile({}));
    // A plain file handle on a well-formed profile is still not a profile handle.
    HANDLE file = CreateFileW(u"C:\\Windows\\System32\\spool\\drivers\\color\\x.icm", GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BOOL valid = FALSE;
    EXPECT_FALSE(IsColorProfileValid(file, &valid));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The refused close must leave the file open; the CloseHandle that follows succeeds only if it
    // did.
    EXPECT_FALSE(CloseColorProfile(file));
    EXPECT_TRUE(CloseHandle(file));
}

} // namespace
