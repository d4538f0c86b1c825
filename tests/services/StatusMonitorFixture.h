// A printer whose driver folder holds the INI file, the language module, the
// monitor-information stand-in and monitor programs that only start.
#pragma once

#include "platform/Bitness.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/STMCtrlManager.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zq::test {

namespace fs = std::filesystem;

// An argument file as the monitor reads it: UTF-16 without terminator.
inline std::u16string FromUtf16Bytes(const std::string& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

inline constexpr char16_t kNoArgumentFile[] = u"<none>";

// Replaces the quoted file name after `fileSwitch` in the arguments by <F>
// and answers the file's text; kNoArgumentFile when there is no such switch.
inline std::u16string TakeArgumentFile(std::u16string& args, std::u16string_view fileSwitch, std::u16string_view prefix)
{
    const size_t open = args.find(std::u16string(fileSwitch) + u" \"");
    if (open == std::u16string::npos)
        return kNoArgumentFile;
    const size_t start = open + fileSwitch.size() + 2;
    const size_t end = args.find(u'"', start);
    if (end == std::u16string::npos) {
        ADD_FAILURE() << "unterminated file name";
        return {};
    }
    const std::u16string file = args.substr(start, end - start);
    EXPECT_NE(std::u16string::npos, file.find(u"\\" + std::u16string(prefix))) << zq::WideToUtf8(file);
    args.replace(start, end - start, u"<F>");
    return FromUtf16Bytes(ReadFileBytes(zq::MapWindowsPath(file)));
}

class StatusMonitorFixture : public testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(nullptr, printer_);
        CommuUtil::CSTMCtrlManager probe;
        ASSERT_TRUE(probe.Initialize(printer_));
        folder_ = probe.DriverFolder();
        const fs::path host = zq::MapWindowsPath(folder_);
        fs::create_directories(host);
        const fs::path data(ZQ_SAMPLE_DRIVER_DIR);
        fs::copy_file(data / "ZQDRV.INI", host / "ZQDRV.INI", fs::copy_options::overwrite_existing);
        fs::copy_file(data / "ZQLMW.DAT", host / "ZQLMW.DAT", fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqlmw.so", host / "libZQLMW.so");
        // Under the name the INI gives this build's monitor-information library.
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqstminfo.so",
                      host / zq::ForBuild<std::string>("libZQSTM32.so", "libZQSTM64.so"));
        // The monitor programs only have to start; the journal records how.
        for (const char* program : {"ZQSTMMAIN", "ZQSTMSET", "ZQSTMMON", "ZQSTMID"})
            fs::copy_file("/bin/true", host / program);
        fs::create_directories(InfoDir());
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    static fs::path InfoDir() { return zq::SystemRoot() / "stminfo"; }
    static void PutInfo(const char* name, const std::string& text) { zq::test::WriteFileBytes(InfoDir() / name, text); }
    std::u16string Program(const char16_t* file) const { return folder_ + u"\\" + file; }

    DWORD StartJob()
    {
        DOC_INFO_1W doc{};
        doc.pDocName = const_cast<LPWSTR>(u"Report");
        const DWORD id = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(0u, id);
        return id;
    }
    SYSTEMTIME Submitted(DWORD jobId) const
    {
        DWORD needed = 0;
        GetJobW(printer_, jobId, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetJobW(printer_, jobId, 2, buffer.data(), needed, &needed));
        return reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->Submitted;
    }

    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
    std::u16string folder_;
};

} // namespace zq::test
