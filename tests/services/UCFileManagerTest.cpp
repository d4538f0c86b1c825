/*
 * Checks CUCFileManager in its two modes, which the first argument of SetLocalFile selects. With 0
 * it works on a disk file through a handle, with a position, size limits on the path and clones.
 * With 1 it keeps the bytes in the printer data value UCFShareData, where there is no handle and
 * no position. The shared tests therefore add a driver and a printer first, and look at the value
 * through the spooler calls as well as through the manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/UCFileManager.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;
using FileUtil::CUCFileManager;

namespace {

class UCFileManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemRoot();
        // SetLocalFile and Open do not make missing folders, so the tests' common folder has to be
        // there first.
        fs::create_directories(MapWindowsPath(u"C:\\ProgramData\\ZQ"));
    }
    // Built before SetUp and destroyed after TearDown, so each test has a root of its own for its
    // whole run.
    test::ScopedSystemRoot root_;
};

TEST_F(UCFileManager, SetLocalFileCreatesAnEmptyFileAndLeavesNoHandle)
{
    CUCFileManager storage;
    const char16_t* path = u"C:\\ProgramData\\ZQ\\user.ucf";
    // The last argument is the room for the path in characters, which is why the same call with 10
    // fails further down.
    ASSERT_TRUE(storage.SetLocalFile(0, nullptr, path, MAX_PATH));
    EXPECT_TRUE(fs::is_regular_file(MapWindowsPath(path)));
    EXPECT_EQ(fs::file_size(MapWindowsPath(path)), 0u);
    // Close returns FALSE when there is nothing to close, which makes it a probe for an open
    // handle.
    EXPECT_FALSE(storage.Close()); // no handle was left open
    EXPECT_EQ(std::u16string(storage.GetPath()), path);
    // Nothing blocks an exclusive open of the file now.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The share mode of 0 would make this open fail if another handle to the file were still
    // around.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    EXPECT_FALSE(storage.SetLocalFile(0, nullptr, nullptr, MAX_PATH));
    EXPECT_FALSE(storage.SetLocalFile(0, nullptr, u"C:\\ProgramData\\ZQ\\long-name.ucf", 10)); // does not fit
    EXPECT_FALSE(storage.SetLocalFile(0, nullptr, u"C:\\NoFolder\\user.ucf", MAX_PATH));
    EXPECT_EQ(std::u16string(storage.GetPath()), path); // a failed call keeps the last good path
}

TEST_F(UCFileManager, DiskModeReadWriteAndDelete)
{
    CUCFileManager storage;
    const char16_t* path = u"C:\\ProgramData\\ZQ\\user.ucf";
    ASSERT_TRUE(storage.SetLocalFile(0, nullptr, path, MAX_PATH));
    // SetLocalFile left no handle, so the file must be opened before it can be written.
    ASSERT_TRUE(storage.Open(path, FileOpenFlags::Read | FileOpenFlags::Write | FileOpenFlags::CreateAlways));
    EXPECT_EQ(storage.Write("image", 5), 5u);
    EXPECT_EQ(storage.GetSize(), 5u);
    // Writing moved the position to 5; without the seek the read would start at the end and get
    // nothing.
    EXPECT_EQ(storage.SeekToBegin(), 0u);
    char buf[8] = {};
    // On disk a request for more than is left gives the bytes there are, here 5 of 8. The shared
    // mode behaves differently.
    EXPECT_EQ(storage.Read(buf, 8), 5u);
    EXPECT_EQ(std::string(buf, 5), "image");
    FileInfoRecord info{};
    ASSERT_TRUE(storage.GetInfo(info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_TRUE(storage.Close());
    EXPECT_FALSE(storage.Delete()); // closed: nothing is deleted
    EXPECT_TRUE(PathFileExistsW(path));
    // Delete works only on an open file, so the path is opened again, this time with delete
    // sharing.
    ASSERT_TRUE(storage.Open(path, FileOpenFlags::Read | FileOpenFlags::OpenExisting | FileOpenFlags::ShareDelete));
    EXPECT_TRUE(storage.Delete());
    EXPECT_FALSE(PathFileExistsW(path));
    // The truncate flag is not the disk-file class's business here.
    test::WriteFileBytes(MapWindowsPath(path), "keep");
    ASSERT_TRUE(storage.Open(path, FileOpenFlags::Truncate));
    // All 4 bytes are still there, while CZQFileCtrl empties the file for the same flag.
    EXPECT_EQ(storage.GetSize(), 4u);
}

TEST_F(UCFileManager, OpenRefusesEmptyAndOverlongPaths)
{
    CUCFileManager storage;
    EXPECT_FALSE(storage.Open(nullptr, 0));
    EXPECT_FALSE(storage.Open(u"", 0));
    std::u16string longPath = u"C:\\ProgramData\\ZQ\\" + std::u16string(520, u'x');
    EXPECT_FALSE(storage.Open(longPath.c_str(), 0));
    // 519 characters in folders short enough for the host's names.
    std::u16string folder = u"C:\\ProgramData\\ZQ";
    // The folder grows from 17 to 380 characters, 121 for each level. With a backslash that is
    // 381, so the file name gets 138 to reach 519.
    for (char16_t c : {u'a', u'b', u'c'})
        folder += u"\\" + std::u16string(120, c);
    fs::create_directories(MapWindowsPath(folder));
    std::u16string limit = folder + u"\\";
    limit += std::u16string(519 - limit.size(), u'y');
    // Guards the arithmetic above, because the test is about the exact limit.
    ASSERT_EQ(limit.size(), 519u);
    EXPECT_TRUE(storage.Open(limit.c_str(), 0));
    // One character more is refused, so 519 characters plus the terminator are the most that fit.
    std::u16string tooLong = limit + u"z"; // 520 characters
    EXPECT_FALSE(storage.Open(tooLong.c_str(), 0));
}

TEST_F(UCFileManager, CloneKeepsPathPositionAndItsOwnHandle)
{
    const char16_t* path = u"C:\\ProgramData\\ZQ\\c.ucf";
    test::WriteFileBytes(MapWindowsPath(path), "abcdef");
    CUCFileManager storage;
    ASSERT_TRUE(storage.Open(path, FileOpenFlags::Read | FileOpenFlags::OpenExisting | FileOpenFlags::ShareRead));
    char c = 0;
    // Moves the position off 0, so that a clone starting from the beginning would be noticed.
    ASSERT_EQ(storage.Read(&c, 1), 1u);
    // The smart pointer frees the clone if an assertion ends the test early. Later release() gives
    // it up, so that Release frees it only once.
    std::unique_ptr<IFile> clone(storage.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetPosition(), 1u);
    EXPECT_EQ(std::u16string(clone->GetPath()), path);
    // Compares the pointers, not the text: the clone must hold its own copy of the path.
    EXPECT_NE(clone->GetPath(), storage.GetPath());
    // The original is closed first, so the next read can succeed only through the clone's own
    // handle. It yields 'b', the byte at position 1.
    EXPECT_TRUE(storage.Close());
    EXPECT_EQ(clone->Read(&c, 1), 1u);
    EXPECT_EQ(c, 'b');
    storage.Release(clone.release());

    CUCFileManager fresh;
    std::unique_ptr<IFile> bare(fresh.Clone());
    // A manager that was never opened can be cloned too; the copy has neither path nor handle.
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetPath(), nullptr);
    EXPECT_FALSE(bare->Close());
}

// Adds a driver and the printer "Office" to the base fixture, for the mode that stores its bytes
// with the printer.
class UCFileManagerShared : public UCFileManager {
protected:
    void SetUp() override
    {
        // The base must run first, since the driver and the printer are installed on the system
        // root it prepares.
        UCFileManager::SetUp();
        DRIVER_INFO_3W d{};
        d.cVersion = 3;
        d.pName = const_cast<LPWSTR>(u"ORVIX Universal Driver");
        d.pDriverPath = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
        d.pDataFile = const_cast<LPWSTR>(u"ZQUNIV.INI");
        d.pConfigFile = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
        // The driver has to be installed before the printer, which refers to it by name.
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&d))) << GetLastError();
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(u"Office");
        info.pDriverName = d.pName;
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer_, nullptr) << GetLastError();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no printer to
        // close.
        if (printer_)
            ClosePrinter(printer_);
    }
    // Reads the value past the manager, straight from the spooler. The first call asks for the
    // size, and a missing or empty value gives an empty vector.
    std::vector<BYTE> StoredValue()
    {
        // An array, because the spooler call takes the name as a non-const pointer.
        WCHAR name[] = u"UCFShareData";
        DWORD type = 0, needed = 0;
        GetPrinterDataW(printer_, name, &type, nullptr, 0, &needed);
        std::vector<BYTE> value(needed);
        if (needed) {
            EXPECT_EQ(GetPrinterDataW(printer_, name, &type, value.data(), needed, &needed), 0u);
        }
        return value;
    }
    HANDLE printer_ = nullptr;
};

TEST_F(UCFileManagerShared, OpenExistingNeedsAValueWithBytes)
{
    CUCFileManager storage;
    EXPECT_FALSE(storage.SetLocalFile(1, nullptr, nullptr, 0)); // the shared mode needs a printer
    ASSERT_TRUE(storage.SetLocalFile(1, printer_, nullptr, 0));
    const char16_t* name = u"C:\\ProgramData\\ZQ\\shared.ucf";
    EXPECT_FALSE(storage.Open(name, FileOpenFlags::OpenExisting)); // value missing
    EXPECT_TRUE(storage.Open(name, FileOpenFlags::Read));          // without open-existing: at once
    EXPECT_FALSE(PathFileExistsW(name));                           // nothing is opened on disk
    EXPECT_EQ(storage.GetSize(), 0u);

    WCHAR valueName[] = u"UCFShareData";
    // The value now exists but has no bytes, which open-existing treats like a missing one.
    ASSERT_EQ(SetPrinterDataW(printer_, valueName, REG_BINARY, nullptr, 0), 0u); // empty value
    EXPECT_FALSE(storage.Open(name, FileOpenFlags::OpenExisting));

    // The write succeeds although the open just before it failed: this mode needs the printer, not
    // an open file.
    EXPECT_EQ(storage.Write("image-bytes", 11), 11u);
    EXPECT_EQ(storage.GetSize(), 11u);
    EXPECT_TRUE(storage.Open(name, FileOpenFlags::OpenExisting));
    EXPECT_FALSE(storage.Close()); // no handle in the shared mode
    EXPECT_EQ(storage.SeekToBegin(), INVALID_SET_FILE_POINTER);
}

TEST_F(UCFileManagerShared, ReadTakesTheWholeValueFromItsStart)
{
    CUCFileManager storage;
    ASSERT_TRUE(storage.SetLocalFile(1, printer_, nullptr, 0));
    ASSERT_EQ(storage.Write("0123456789", 10), 10u);
    char buf[16] = {};
    // The value holds 10 bytes and 11 are asked for, so nothing is copied, unlike the short read
    // on disk.
    EXPECT_EQ(storage.Read(buf, 11), 0u); // more than the value holds: nothing
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(storage.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(storage.Read(buf, 4), 4u); // no position: again from the first byte
    EXPECT_EQ(std::string(buf, 4), "0123");

    ASSERT_TRUE(storage.Delete());
    // Delete does not remove the value but leaves a single zero byte in it. That is why
    // open-existing still succeeds afterwards.
    EXPECT_EQ(StoredValue(), std::vector<BYTE>{0});
    EXPECT_TRUE(storage.Open(u"C:\\x.ucf", FileOpenFlags::OpenExisting)); // size 1 counts
    EXPECT_EQ(storage.GetSize(), 1u);
}

} // namespace
