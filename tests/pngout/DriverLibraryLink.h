// Installs libraries of the build in a driver folder of the system root, the
// way a driver ships its companion modules beside its data file: the data
// file then names them by file name alone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/SystemRoot.h"

namespace zq::pngout::test {

// Links ZQ_BUILD_LIB_DIR/<library> into the folder (Windows form) under the
// same file name, creating the folder; a link already there is replaced.
inline void LinkDriverLibrary(std::u16string_view driverFolder, const std::string& library)
{
    const std::filesystem::path folder = zq::MapWindowsPath(driverFolder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path link = folder / library;
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(std::filesystem::path(ZQ_BUILD_LIB_DIR) / library, link, ec);
    ASSERT_FALSE(ec) << "cannot link " << library << " into " << folder << ": " << ec.message();
}

} // namespace zq::pngout::test
