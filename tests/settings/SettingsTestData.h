// Fixture paths and small helpers shared by the settings tests.
#pragma once

#include <filesystem>
#include <string>

#include "platform/WideString.h"

namespace zq::test {

inline std::filesystem::path SettingsData(const std::string& name)
{
    return std::filesystem::path(ZQ_TEST_DATA_DIR) / "settings" / name;
}

inline std::u16string WidePath(const std::filesystem::path& p) { return zq::Utf8ToWide(p.string()); }

} // namespace zq::test
