// A fresh system root whose built-in settings store switches the trace log,
// and the text the trace log holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/AudStoreData.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

class TraceLogFixture : public testing::Test {
protected:
    std::filesystem::path Folder() const { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER"); }
    std::filesystem::path TraceFile() const { return Folder() / "trace.log"; }
    std::string TraceText() const
    {
        return std::filesystem::exists(TraceFile()) ? ReadFileBytes(TraceFile()) : "";
    }
    // Writes a store file holding only TraceMode under "SOFTWARE\ORVIX\PRINTER".
    void SetTraceMode(DWORD mode) const
    {
        AUDF::CAudStoreData data;
        std::size_t key = 0;
        bool created = false;
        ASSERT_EQ(ERROR_SUCCESS, data.CreateKey(u"SOFTWARE\\ORVIX\\PRINTER", key, created));
        ASSERT_EQ(ERROR_SUCCESS, data.SetValue(key, u"TraceMode", 4, reinterpret_cast<const BYTE*>(&mode), 4));
        std::filesystem::create_directories(Folder());
        WriteFileBytes(Folder() / "ZQAUDL02.AUD", std::string(data.Bytes().begin(), data.Bytes().end()));
    }

    ScopedSystemRoot root_;
};

} // namespace zq::test
