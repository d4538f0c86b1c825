/*
 * Checks how the spool output continues in a further temporary file once the current one reaches
 * its size limit. The fixture creates the first file with a header whose name field is empty and
 * points the output block at it. The tests set the written count close to the limit, send a few
 * bytes, and look at which file received them and how the headers link the chain.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AccessRights.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/SystemRoot.h"
#include "pngout/DsplContext.h"
#include "pngout/SpoolOutput.h"
#include "tests/support/TestSupport.h"

using namespace zq::dspl;
using namespace zq::pngout;

namespace {

class TempFileChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(u"C:\\Spool")));
        first_ = CreateFileW(u"C:\\Spool\\job.spl", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
        ASSERT_NE(first_, INVALID_HANDLE_VALUE);
        std::vector<BYTE> header(kTempHeaderBytes, 0x11); // the core's own header bytes
        std::fill(header.begin() + kTempHeaderNameOffset, header.end(), 0);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(first_, header.data(), kTempHeaderBytes, &written, nullptr));
        out_.assign(kSpoolOutputSize, 0);
        WritePointerAt(out_.data(), kOutTempFile, first_);
        WriteAt<std::uint64_t>(out_.data(), kOutTempAvailable, 1);
        WriteAt<std::uint32_t>(out_.data(), kOutFlags, kOutOpen | kOutTempPath);
        SetBaseName(u"C:\\Spool\\job.spl");
    }
    void TearDown() override
    {
        // After a switch the block holds the new file's handle while first_ is still open, so both
        // are closed; without a switch they are the same handle, which must be closed only once.
        HANDLE current = ReadPointerAt<void>(out_.data(), kOutTempFile);
        if (current != first_)
            CloseHandle(current);
        CloseHandle(first_);
    }
    void SetBaseName(const std::u16string& name)
    {
        // Fills the rest of the field with zeros, so replacing job.spl by the shorter job leaves
        // no old characters behind.
        for (std::size_t i = 0; i < kTempNameChars; ++i)
            WriteAt<char16_t>(out_.data(), kOutTempBaseName + i * 2, i < name.size() ? name[i] : u'\0');
    }
    static std::string Read(const char16_t* name)
    {
        return zq::test::ReadFileBytes(zq::MapWindowsPath(std::u16string_view(name)));
    }
    static std::u16string NameIn(const std::string& file)
    {
        return std::u16string(reinterpret_cast<const char16_t*>(file.data() + kTempHeaderNameOffset));
    }

    zq::test::ScopedSystemRoot root;
    HANDLE first_ = INVALID_HANDLE_VALUE;
    std::vector<unsigned char> out_;
};

// limit - 11 + 10 stays one short of the limit. Setting the count directly avoids writing a file
// of that size.
TEST_F(TempFileChainTest, WritesBelowTheLimitStayInTheCurrentFile)
{
    WriteAt<std::uint32_t>(out_.data(), kOutTempWritten, kTempFileLimit - 11);
    DWORD consumed = 0;
    ASSERT_EQ(SpoolOutputSend(out_.data(), reinterpret_cast<const BYTE*>("0123456789"), 10, &consumed), 1);
    EXPECT_EQ(consumed, 10u);
    EXPECT_EQ(ReadAt<std::uint32_t>(out_.data(), kOutTempCount), 0u);
    EXPECT_EQ(Read(u"C:\\Spool\\job.spl").substr(kTempHeaderBytes), "0123456789");
}

// limit - 10 + 10 equals the limit, which is enough to switch before writing. The next file's name
// is the base name plus the count 1 and .tmp, written into the first file's header; the new file
// copies the header up to the name field and leaves the name empty as the end of the chain. Its
// written count starts over and leaves out the header, hence 10.
TEST_F(TempFileChainTest, ReachingTheLimitStartsTheNextFileNamedInTheHeader)
{
    WriteAt<std::uint32_t>(out_.data(), kOutTempWritten, kTempFileLimit - 10);
    DWORD consumed = 0;
    ASSERT_EQ(SpoolOutputSend(out_.data(), reinterpret_cast<const BYTE*>("0123456789"), 10, &consumed), 1);
    EXPECT_EQ(ReadAt<std::uint32_t>(out_.data(), kOutTempCount), 1u);
    EXPECT_EQ(ReadAt<std::uint32_t>(out_.data(), kOutTempWritten), 10u);
    const std::string firstFile = Read(u"C:\\Spool\\job.spl");
    EXPECT_EQ(NameIn(firstFile), u"C:\\Spool\\job.spl1.tmp");
    EXPECT_EQ(firstFile.size(), kTempHeaderBytes); // the bytes went to the next file
    const std::string next = Read(u"C:\\Spool\\job.spl1.tmp");
    ASSERT_EQ(next.size(), kTempHeaderBytes + 10);
    EXPECT_EQ(NameIn(next), u"");
    EXPECT_EQ(next.substr(0, kTempHeaderNameOffset), firstFile.substr(0, kTempHeaderNameOffset));
    EXPECT_EQ(next.substr(kTempHeaderBytes), "0123456789");
}

// limit - 1 + 2 passes the limit, so a next file is needed; with no dot in the base name the send
// fails and the count stays 0.
TEST_F(TempFileChainTest, BaseNameWithoutDotCannotChain)
{
    SetBaseName(u"C:\\Spool\\job");
    WriteAt<std::uint32_t>(out_.data(), kOutTempWritten, kTempFileLimit - 1);
    DWORD consumed = 0;
    EXPECT_EQ(SpoolOutputSend(out_.data(), reinterpret_cast<const BYTE*>("ab"), 2, &consumed), 0);
    EXPECT_EQ(ReadAt<std::uint32_t>(out_.data(), kOutTempCount), 0u);
}

} // namespace
