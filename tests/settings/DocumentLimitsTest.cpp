// The configuration files the engine reads are refused past their size limit
// before a byte of them is parsed, naming the limit through the last error; a
// file at the limit is read as any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "settings/DeltaCfgXDataHandler.h"
#include "settings/DocumentLimits.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
using zq::test::SettingsData;
using zq::test::WidePath;

namespace {

// The document padded with a comment before its root to exactly `size` bytes.
std::string PaddedTo(const std::string& document, std::uint64_t size)
{
    const std::size_t declarationEnd = document.find("?>") + 2;
    const std::string open = "<!--", close = "-->";
    const std::size_t fill = static_cast<std::size_t>(size) - document.size() - open.size() - close.size();
    return document.substr(0, declarationEnd) + open + std::string(fill, ' ') + close + document.substr(declarationEnd);
}

TEST(DocumentLimitsTest, ADeltaFilePastItsLimitIsNotRead)
{
    zq::test::ScopedTempDir dir;
    const std::string delta = zq::test::ReadFileBytes(SettingsData("delta_settings.xml"));
    ASSERT_EQ(delta.rfind("<?xml", 0), 0u);
    for (const auto& [bytes, opens] : {std::pair{kMaxDeltaFileBytes, 1}, std::pair{kMaxDeltaFileBytes + 1, 0}}) {
        const auto file = dir.path() / ("delta-" + std::to_string(bytes) + ".xml");
        zq::test::WriteFileBytes(file, PaddedTo(delta, bytes));
        ASSERT_EQ(std::filesystem::file_size(file), bytes);
        SetLastError(ERROR_SUCCESS);
        CDeltaCfgXDataHandler reader;
        EXPECT_EQ(reader.Open(WidePath(file).c_str()), opens) << bytes;
        if (!opens) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        }
    }
}

TEST(DocumentLimitsTest, ACfgXDocumentPastItsLimitIsNotRead)
{
    zq::test::ScopedTempDir dir;
    const std::string model = zq::test::ReadFileBytes(SettingsData("model_base.xml"));
    ASSERT_EQ(model.rfind("<?xml", 0), 0u);
    for (const auto& [bytes, loads] :
         {std::pair{kMaxCfgXDocumentBytes, true}, std::pair{kMaxCfgXDocumentBytes + 1, false}}) {
        const auto file = dir.path() / ("model-" + std::to_string(bytes) + ".xml");
        zq::test::WriteFileBytes(file, PaddedTo(model, bytes));
        SetLastError(ERROR_SUCCESS);
        CModelInfoXmlHandler document;
        EXPECT_EQ(document.LoadFile(WidePath(file).c_str()) == S_OK, loads) << bytes;
        EXPECT_EQ(document.Document() != nullptr, loads) << bytes;
        if (!loads) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        }
    }
}

} // namespace
