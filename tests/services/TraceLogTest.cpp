/*
 * Checks the trace log from its text format up to its use by two processes at once. The header and
 * hex dump tests call the formatters directly. The others run on a fresh system root, where the
 * log folder is missing until a test creates it or SetTraceMode writes a store file there. Mode
 * tests rewrite that store file and ask for the mode again, while entry tests call WriteTraceLog
 * and examine the whole log text.
 */
#include "services/TraceLog.h"

#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/AudStoreData.h"
#include "tests/services/TraceTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

class TraceLogTest : public zq::test::TraceLogFixture {};

// The date is fixed because the header shows only the time of day.
SYSTEMTIME TraceLogAt(WORD h, WORD m, WORD s, WORD ms)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 1;
    t.wDay = 2;
    t.wHour = h;
    t.wMinute = m;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

} // namespace

TEST(TraceHeaderTest, Layout)
{
    // Label77 has 7 characters, so 33 spaces pad it to 40. The thread number 88 is filled up to
    // four digits.
    EXPECT_EQ("Label77" + std::string(33, ' ') + " ,09::05::03.007,4660,0088\r\n",
              zq::FormatTraceHeader("Label77", TraceLogAt(9, 5, 3, 7), 4660, 88));
    // The widths are minimums: this label has 44 characters and is neither cut nor padded, and the
    // longer process and thread numbers are printed in full.
    const std::string longLabel = "DDI::CZQUnivDrvConvertDevModeImp::CDMConvert";
    EXPECT_EQ(longLabel + " ,23::59::59.999,123456,12345\r\n",
              zq::FormatTraceHeader(longLabel.c_str(), TraceLogAt(23, 59, 59, 999), 123456, 12345));
    // The header as a whole is cut at 255 characters, so a label of 300 leaves no room for the
    // time or the line end.
    const std::string huge(300, 'L');
    EXPECT_EQ(huge.substr(0, 255), zq::FormatTraceHeader(huge.c_str(), TraceLogAt(1, 2, 3, 4), 1, 2));
}

TEST(TraceHexDumpTest, SecretBytesAreMasked)
{
    // 20 bytes make one full row of 16 and a short row of 4.
    std::vector<BYTE> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(0xA0 + i);
    std::string text = "head\r\n";
    // Each pair is an offset and a length: {2, 3} hides bytes 2 to 4, and {17, 1} hides the second
    // byte of the second row. The dump is added behind the text already there.
    zq::AppendTraceHexDump(text, bytes.data(), bytes.size(), {{2, 3}, {17, 1}});
    EXPECT_EQ("head\r\n"
              "a0 a1 ** ** ** a5 a6 a7 a8 a9 aa ab ac ad ae af \r\n"
              "b0 ** b2 b3 \r\n",
              text);
}

TEST_F(TraceLogTest, TraceModeBits)
{
    EXPECT_EQ(0u, GetTraceMode()); // no data file
    EXPECT_FALSE(IsTraceDumpEnabled());
    struct Row {
        DWORD mode;
        bool dump;
    };
    // Mode 3 gives no dump although it contains bit 0, so mode 2's bit switches the dump off
    // again. 0x11 shows that a higher bit does not disturb it.
    for (const Row& row : {Row{0, false}, Row{1, true}, Row{2, false}, Row{3, false}, Row{0x11, true}}) {
        SetTraceMode(row.mode);
        EXPECT_EQ(row.mode, GetTraceMode());
        EXPECT_EQ(row.dump, IsTraceDumpEnabled()) << row.mode;
    }
    // A data file without the key reads 0.
    AUDF::CAudStoreData other;
    std::size_t key = 0;
    bool created = false;
    ASSERT_EQ(ERROR_SUCCESS, other.CreateKey(u"SOFTWARE\\ORVIX\\OTHER", key, created));
    // Replaces the file the loop left behind with a valid store that has only an unrelated key.
    zq::test::WriteFileBytes(Folder() / "ZQAUDL02.AUD", std::string(other.Bytes().begin(), other.Bytes().end()));
    EXPECT_EQ(0u, GetTraceMode());
}

// Every traced call asks, so the value is kept while the data file is as it
// was read; a changed file is read again at the next call.
TEST_F(TraceLogTest, ChangedStoreFileTakesEffectAtTheNextCall)
{
    const fs::path store = Folder() / "ZQAUDL02.AUD";
    // A file written just now would be read again at each call, so it is dated back to let its
    // value be kept.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    SetTraceMode(1);
    fs::last_write_time(store, hourAgo);
    EXPECT_EQ(1u, GetTraceMode());
    EXPECT_EQ(1u, GetTraceMode()) << "kept while the file stays as it was";

    // The same size, and a time that is no later than before.
    SetTraceMode(3);
    // The time moves backwards, so a check for a newer file would miss this change; any difference
    // in time has to count.
    fs::last_write_time(store, hourAgo - std::chrono::minutes(5));
    EXPECT_EQ(3u, GetTraceMode());
    EXPECT_FALSE(IsTraceDumpEnabled());

    // Rewritten within the same tick of the file clock: the young file is
    // not trusted and is read again.
    SetTraceMode(1);
    EXPECT_EQ(1u, GetTraceMode());
    // The file is rewritten with the same size and perhaps the same time, so neither can reveal
    // the change.
    SetTraceMode(0);
    EXPECT_EQ(0u, GetTraceMode());

    fs::remove(store);
    EXPECT_EQ(0u, GetTraceMode()) << "a removed file is no answer kept";
    EXPECT_EQ(0u, GetTraceMode()) << "no file, no switch";
    // The file that appears again is read at the next call.
    SetTraceMode(1);
    EXPECT_EQ(1u, GetTraceMode());
}

TEST_F(TraceLogTest, EntriesAreAppendedBackToBack)
{
    // WriteTraceLog does not create the folder, and without it nothing would be logged.
    fs::create_directories(Folder());
    WriteTraceLog("Ns::Class::Method", "first\r\n");
    // A null label writes no header, so this text follows directly on the entry before it.
    WriteTraceLog(static_cast<const char*>(nullptr), "continued");
    WriteTraceLog("Ns::Class::Other", u"failed to ConvertUICoreToZQDEVMODE(5).");
    // A null text writes the header alone, and its line end is the one that closes the log.
    WriteTraceLog("Ns::Class::HeaderOnly", static_cast<const char*>(nullptr));
    const std::string text = TraceText();

    // The label has 17 characters, and 23 spaces bring it to 40.
    const std::string pattern = std::string("Ns::Class::Method") + std::string(23, ' ') + " ,";
    ASSERT_EQ(0u, text.find(pattern));
    const std::size_t firstEnd = text.find("\r\n");
    // Skips the line end of the first header. The 16 characters are 7 for "first" with its line
    // end and 9 for "continued".
    EXPECT_EQ("first\r\ncontinued", text.substr(firstEnd + 2, 16));
    // No line end is added after a text, so the next header starts right behind the full stop. The
    // wide text arrives in the log as narrow characters.
    EXPECT_NE(std::string::npos, text.find("\r\nfailed to ConvertUICoreToZQDEVMODE(5).Ns::Class::HeaderOnly"));
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
    // Every header line: label padded to 40, then the time, process and thread.
    std::size_t headers = 0;
    // The pair " ," occurs only in headers here. Two hour digits follow it, which puts the first
    // colon at offset 4.
    for (std::size_t pos = 0; (pos = text.find(" ,", pos)) != std::string::npos; pos += 2) {
        ++headers;
        EXPECT_EQ(':', text[pos + 4]);
    }
    // Four calls were made, but the one with the null label has no header.
    EXPECT_EQ(3u, headers);
}

TEST_F(TraceLogTest, NothingIsWrittenWithoutTheFolder)
{
    WriteTraceLog("Ns::Class::Method", "text");
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(TraceLogTest, TwoProcessesLoseNoEntries)
{
    fs::create_directories(Folder());
    const std::string writer = zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "tracewriter");
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element without a lock. The -1 stays
    // if a thread stores no result.
    std::vector<int> codes(2, -1);
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop changes it while the thread may still be
        // starting.
        threads.emplace_back([&, i] {
            codes[i] = zq::test::RunProgram(writer, {"150", i == 0 ? "First::Writer" : "Second::Writer"}).exitCode;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, codes[0]);
    EXPECT_EQ(0, codes[1]);
    const std::string text = TraceText();
    auto count = [&](const std::string& needle) {
        std::size_t n = 0;
        for (std::size_t pos = 0; (pos = text.find(needle, pos)) != std::string::npos; pos += needle.size())
            ++n;
        return n;
    };
    EXPECT_EQ(150u, count("First::Writer"));
    EXPECT_EQ(150u, count("Second::Writer"));
    // Counting the entry texts as well as the labels shows that neither part of an entry was lost.
    EXPECT_EQ(300u, count("entry "));
}
