// A built-in settings store of 10,000 values with TraceMode behind them, as
// a machine with many driver settings holds it; written into the system root.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/AudStoreData.h"
#include "tests/support/TestSupport.h"

namespace zq::bench {

// Fills a CAudStoreData in memory and writes its finished bytes to the mapped store path in one
// go. CreateKey sets key, and the SetValue calls that follow file their values under it, so each
// key is created before its values. The system root must be set up beforehand, because
// MapWindowsPath decides where the file lands.
inline void WriteLargeStore(DWORD traceMode)
{
    constexpr int kKeys = 100;
    constexpr int kValuesPerKey = 100;
    AUDF::CAudStoreData data;
    std::size_t key = 0;
    bool created = false;
    for (int k = 0; k < kKeys; ++k) {
        const std::u16string path = u"SOFTWARE\\ORVIX\\Driver " + zq::Utf8ToWide(std::to_string(k));
        data.CreateKey(path.c_str(), key, created);
        for (int v = 0; v < kValuesPerKey; ++v) {
            // Numbers run from 0 to 9,999 without a repeat: key 3, value 7 holds 307.
            const DWORD value = static_cast<DWORD>(k * kValuesPerKey + v);
            const std::u16string name = u"Value" + zq::Utf8ToWide(std::to_string(v));
            data.SetValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        }
    }
    // Added last, so TraceMode comes after the other 10,000 values.
    data.CreateKey(u"SOFTWARE\\ORVIX\\PRINTER", key, created);
    data.SetValue(key, u"TraceMode", REG_DWORD, reinterpret_cast<const BYTE*>(&traceMode), sizeof(traceMode));
    const auto file = zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD");
    std::filesystem::create_directories(file.parent_path());
    zq::test::WriteFileBytes(file, std::string(data.Bytes().begin(), data.Bytes().end()));
}

} // namespace zq::bench
