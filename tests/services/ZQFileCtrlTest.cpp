/*
 * Checks how open flags become CreateFileW parameters, and then how CZQFileCtrl behaves with real
 * files. The mapping test needs no files: it runs a table through MapFileOpenFlags. The other
 * tests use a fresh system root with C:\data in it and follow one object through open, use and
 * close. Much of what they pin down concerns the handle: which calls need one, when it is released
 * and who owns a cloned one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/FileApi.h"
#include "platform/SystemRoot.h"
#include "services/ZQFileCtrl.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

// One row of the table: the flags, whether the truncate flag may take effect, and the four
// parameters expected.
struct MapCase {
    DWORD flags;
    bool honourTruncate;
    FileOpenParameters expected;
};

TEST(FileOpenFlagsMapping, TableOfWords)
{
    using namespace FileOpenFlags;
    // No flags at all give read access, read sharing, open-always and the normal attribute, and
    // each group falls back to its default on its own. Create-new wins over create-always, which
    // wins over open-existing. Truncate counts only if it is honoured and neither keep-contents
    // nor open-existing is set; it then asks for reading and writing in both access and sharing.
    // The bits in the last row change nothing.
    const MapCase cases[] = {
        {0, true, {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL}},
        {0x40011, true, {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL}},
        {0x10022, true, {GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL}},
        {Read | Write | ShareRead | ShareDelete | CreateAlways | AttrHidden | AttrReadOnly,
         true,
         {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_ALWAYS,
          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY}},
        {Execute | AllAccess | AttrSystem | AttrDirectory | AttrArchive | AttrNormal | AttrCompressed,
         true,
         {GENERIC_EXECUTE | GENERIC_ALL, FILE_SHARE_READ, OPEN_ALWAYS,
          FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL |
              FILE_ATTRIBUTE_COMPRESSED}},
        {CreateNew | CreateAlways | OpenExisting,
         true,
         {GENERIC_READ, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL}},
        {CreateAlways | OpenExisting, true, {GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL}},
        {Truncate | Read,
         true,
         {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL}},
        {Truncate | Read, false, {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL}},
        {Truncate | KeepContents, true, {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL}},
        {Truncate | OpenExisting, true, {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL}},
        {0x80000000u | 0x200000u, true, {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL}},
    };
    for (const auto& c : cases) {
        // Adds the row's flags to a failure message, since the checks below look the same for each
        // row.
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " truncate honoured " << c.honourTruncate);
        FileOpenParameters p = MapFileOpenFlags(c.flags, c.honourTruncate);
        EXPECT_EQ(p.access, c.expected.access);
        EXPECT_EQ(p.share, c.expected.share);
        EXPECT_EQ(p.disposition, c.expected.disposition);
        EXPECT_EQ(p.attributes, c.expected.attributes);
    }
}

class ZQFileCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemRoot();
        // Opening a file does not create its folder, so the folder is made here.
        fs::create_directories(MapWindowsPath(u"C:\\data"));
    }
    // Reads the host file directly, so the check does not rest on CZQFileCtrl's own Read.
    static std::string Get(const char16_t* path) { return test::ReadFileBytes(MapWindowsPath(path)); }
    test::ScopedSystemRoot root_;
};

TEST_F(ZQFileCtrl, WriteReadSeekAndInfo)
{
    CZQFileCtrl file;
    // As the table shows, these flags mean write access and create-new, which works because the
    // root is fresh and the file does not exist yet.
    ASSERT_TRUE(file.Open(u"C:\\data\\f.bin", 0x10022));
    EXPECT_EQ(std::u16string(file.GetPath()), u"C:\\data\\f.bin");
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_EQ(file.GetPosition(), 10u);
    char buf[4] = {};
    EXPECT_EQ(file.Read(buf, 4), 0u); // opened for writing only
    EXPECT_TRUE(file.Close());

    // Now read access to an existing file, so the Write further down gets 0.
    ASSERT_TRUE(file.Open(u"C:\\data\\f.bin", 0x40011));
    // Four back from the end of 10 bytes is position 6, and the read returns bytes 6 to 9.
    EXPECT_EQ(file.Seek(-4, FileSeekEnd), 6u);
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(file.SeekToBegin(), 0u);
    EXPECT_EQ(file.SeekToEnd(), 10u);
    // A position before the start is refused with the error value.
    EXPECT_EQ(file.Seek(-1, FileSeekBegin), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(file.Write("x", 1), 0u);
    FileInfoRecord info{};
    ASSERT_TRUE(file.GetInfo(info));
    EXPECT_EQ(info.size, 10u);
    EXPECT_EQ(info.attributes, FILE_ATTRIBUTE_ARCHIVE);
    // The high half counts steps of about seven minutes since 1601, so it is nonzero for any
    // present-day time.
    EXPECT_NE(info.lastWriteTime.dwHighDateTime, 0u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.GetInfo(info));
}

TEST_F(ZQFileCtrl, CloseTwiceAndDeleteWithoutHandle)
{
    CZQFileCtrl file;
    EXPECT_FALSE(file.Close());
    ASSERT_TRUE(file.Open(u"C:\\data\\keep.txt", FileOpenFlags::Write));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    // The path is still known after Close, but Delete needs an open handle and leaves the file
    // alone.
    EXPECT_FALSE(file.Delete());
    EXPECT_TRUE(PathFileExistsW(u"C:\\data\\keep.txt"));
    ASSERT_TRUE(file.Open(u"C:\\data\\keep.txt", FileOpenFlags::OpenExisting | FileOpenFlags::ShareDelete));
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(PathFileExistsW(u"C:\\data\\keep.txt"));
    // Delete has already given up the handle, so there is nothing left to close.
    EXPECT_FALSE(file.Close());
}

TEST_F(ZQFileCtrl, TruncateFlagEmptiesAnExistingFile)
{
    test::WriteFileBytes(MapWindowsPath(u"C:\\data\\t.txt"), "content");
    CZQFileCtrl file;
    // Keep-contents overrides truncate, and the 7 bytes of "content" survive.
    ASSERT_TRUE(file.Open(u"C:\\data\\t.txt", FileOpenFlags::Truncate | FileOpenFlags::KeepContents));
    EXPECT_EQ(file.GetSize(), 7u);
    ASSERT_TRUE(file.Open(u"C:\\data\\t.txt", FileOpenFlags::Truncate));
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_TRUE(file.Close());
    // Truncating requires an existing file; unlike the default open, it does not create one.
    EXPECT_FALSE(file.Open(u"C:\\data\\absent.txt", FileOpenFlags::Truncate));
}

TEST_F(ZQFileCtrl, OpeningAgainReleasesTheFirstHandle)
{
    CZQFileCtrl file;
    ASSERT_TRUE(file.Open(u"C:\\data\\x.txt", FileOpenFlags::Write)); // no sharing of writes
    // The first handle shares reading only, so a second one for writing would be refused while it
    // is open. Success shows that Open lets go of the old handle first.
    ASSERT_TRUE(file.Open(u"C:\\data\\x.txt", FileOpenFlags::Write));
    // The argument points into the object's own path, so Open must not destroy that text before it
    // has used it.
    ASSERT_TRUE(file.Open(file.GetPath(), FileOpenFlags::Write)); // its own path as the argument
    EXPECT_EQ(std::u16string(file.GetPath()), u"C:\\data\\x.txt");
    EXPECT_TRUE(file.Close());
    CZQFileCtrl other;
    // Another object can write only because the first one has closed its handle.
    EXPECT_TRUE(other.Open(u"C:\\data\\x.txt", FileOpenFlags::Write));
}

TEST_F(ZQFileCtrl, CloneHasItsOwnHandleAtTheSamePosition)
{
    test::WriteFileBytes(MapWindowsPath(u"C:\\data\\c.txt"), "abcdef");
    CZQFileCtrl file;
    ASSERT_TRUE(file.Open(u"C:\\data\\c.txt", 0x40011));
    char c = 0;
    // Moves the position to 1, so a clone that started at 0 would read 'a' and not 'b'.
    ASSERT_EQ(file.Read(&c, 1), 1u);
    std::unique_ptr<IFile> clone(file.Clone());
    ASSERT_NE(clone, nullptr);
    // Different pointers with equal text: the clone does not share the original's path buffer.
    EXPECT_NE(clone->GetPath(), file.GetPath());
    EXPECT_EQ(std::u16string(clone->GetPath()), u"C:\\data\\c.txt");
    EXPECT_EQ(clone->GetPosition(), 1u);
    EXPECT_TRUE(file.Close());
    ASSERT_EQ(clone->Read(&c, 1), 1u); // still open after the original closed
    EXPECT_EQ(c, 'b');
    // Ownership leaves the smart pointer here, otherwise the clone would be freed twice.
    IFile* raw = clone.release();
    file.Release(raw); // frees the clone through any file object

    CZQFileCtrl empty;
    std::unique_ptr<IFile> bare(empty.Clone());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetPath(), nullptr);
    EXPECT_FALSE(bare->Close());
    // Releasing null is allowed and does nothing visible.
    file.Release(nullptr);
}

TEST_F(ZQFileCtrl, MoveReplacesAndNeedsBothNames)
{
    test::WriteFileBytes(MapWindowsPath(u"C:\\data\\a"), "A");
    test::WriteFileBytes(MapWindowsPath(u"C:\\data\\b"), "B");
    CZQFileCtrl file;
    EXPECT_FALSE(file.Move(nullptr, u"C:\\data\\b"));
    EXPECT_FALSE(file.Move(u"C:\\data\\a", nullptr));
    // The target exists already and is replaced. The refused calls before it have left the source
    // in place.
    EXPECT_TRUE(file.Move(u"C:\\data\\a", u"C:\\data\\b"));
    EXPECT_EQ(Get(u"C:\\data\\b"), "A");
    EXPECT_FALSE(PathFileExistsW(u"C:\\data\\a"));
}

TEST_F(ZQFileCtrl, SetPathAndFailedOpens)
{
    CZQFileCtrl file;
    EXPECT_FALSE(file.SetPath(nullptr));
    // SetPath only stores the text; the file need not exist and no handle is opened.
    EXPECT_TRUE(file.SetPath(u"C:\\data\\p"));
    EXPECT_EQ(std::u16string(file.GetPath()), u"C:\\data\\p");
    EXPECT_FALSE(file.Open(nullptr, 0));
    EXPECT_FALSE(file.Open(u"C:\\data\\missing", FileOpenFlags::OpenExisting));
    // A failed open replaces the stored path, whereas a failed SetLocalFile of CUCFileManager
    // keeps the old one.
    EXPECT_EQ(std::u16string(file.GetPath()), u"C:\\data\\missing"); // the path is kept for the caller
    EXPECT_FALSE(file.Close());
    // Without a handle the size is the error value, not 0, so it can't be mistaken for an empty
    // file.
    EXPECT_EQ(file.GetSize(), INVALID_FILE_SIZE);
    EXPECT_FALSE(file.Flush());
}

} // namespace
