// A machine whose built-in settings store switches the trace log, and the text
// the trace log holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/AudStoreData.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

inline std::filesystem::path TraceFolder() { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER"); }
inline std::filesystem::path TraceFile() { return TraceFolder() / "trace.log"; }

inline std::string TraceText() { return std::filesystem::exists(TraceFile()) ? ReadFileBytes(TraceFile()) : ""; }

// Writes a store file holding only TraceMode under "SOFTWARE\ORVIX\PRINTER".
inline void SetTraceMode(DWORD mode)
{
    AUDF::CAudStoreData data;
    std::size_t key = 0;
    bool created = false;
    ASSERT_EQ(ERROR_SUCCESS, data.CreateKey(u"SOFTWARE\\ORVIX\\PRINTER", key, created));
    ASSERT_EQ(ERROR_SUCCESS, data.SetValue(key, u"TraceMode", 4, reinterpret_cast<const BYTE*>(&mode), 4));
    std::filesystem::create_directories(TraceFolder());
    WriteFileBytes(TraceFolder() / "ZQAUDL02.AUD", std::string(data.Bytes().begin(), data.Bytes().end()));
}

// A fresh system root per test, with the helpers above as members.
class TraceLogFixture : public testing::Test {
protected:
    std::filesystem::path Folder() const { return TraceFolder(); }
    std::filesystem::path TraceFile() const { return zq::test::TraceFile(); }
    std::string TraceText() const { return zq::test::TraceText(); }
    void SetTraceMode(DWORD mode) const { zq::test::SetTraceMode(mode); }

    ScopedSystemRoot root_;
};

} // namespace zq::test
