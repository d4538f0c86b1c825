// A printer on the test's system root whose printer data the entry tests set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/spooler/Printers.h"

namespace zq::test {

inline HANDLE AddDdiTestPrinter()
{
    DRIVER_INFO_2W driver{};
    driver.pName = const_cast<LPWSTR>(u"Entry Driver");
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Entry Queue");
    info.pDriverName = const_cast<LPWSTR>(u"Entry Driver");
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(printer, nullptr);
    return printer;
}

inline void SetPerformanceLog(HANDLE printer, DWORD value)
{
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQPerformanceLog"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), sizeof(value)),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// The texts of the performance lines, without their trailing milliseconds;
// a line of another form is kept whole so that the comparison shows it.
inline std::vector<std::string> PerformanceTexts(const std::vector<std::string>& lines)
{
    std::vector<std::string> texts;
    const std::string prefix = "UICore, ";
    for (const auto& line : lines) {
        auto comma = line.rfind(", ");
        bool wellFormed = line.rfind(prefix, 0) == 0 && comma != std::string::npos && comma >= prefix.size() &&
                          !line.empty() && line.back() == '\n';
        texts.push_back(wellFormed ? line.substr(prefix.size(), comma - prefix.size()) : line);
    }
    return texts;
}

} // namespace zq::test
