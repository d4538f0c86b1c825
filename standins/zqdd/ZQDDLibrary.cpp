// DEVMODE-API module stand-in. Files under <system root>/zqdd/:
//   results  read: lines "<export> <result>"; an export not listed answers 0
//   calls    written: one line per call, "<export> <context>" and, where the
//            export takes them, the 32-bit value and the pointer (addresses
//            as decimal numbers)
//   throw    when it exists, every export throws (after its journal line)
// The second build exports only ZQDD_Open.
#include "standins/StandinFiles.h"

#include <cstdint>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace files = zq::standin::zqdd;

int32_t ResultOf(const std::string& exportName)
{
    std::string text;
    if (!zq::standin::ReadAll(files::kFolder, files::kResults, text))
        return 0;
    std::istringstream lines(text);
    std::string name;
    long result = 0;
    while (lines >> name >> result)
        if (name == exportName)
            return static_cast<int32_t>(result);
    return 0;
}

std::string Address(const void* pointer) { return std::to_string(reinterpret_cast<std::uintptr_t>(pointer)); }

// Journals the call and answers its result; a failure to do either answers a
// value no test writes.
template <class... Parts>
int32_t Answer(const char* exportName, void* context, const Parts&... parts)
{
    bool fails = false;
    int32_t result = -999;
    try {
        std::string line = std::string(exportName) + " " + Address(context);
        ((line += " " + parts), ...);
        zq::standin::AppendLine(files::kFolder, files::kCalls, line);
        fails = zq::standin::Exists(files::kFolder, files::kThrow);
        result = ResultOf(exportName);
    } catch (const std::exception&) {
        return -999;
    }
    if (fails)
        throw std::runtime_error("the DEVMODE-API module failed");
    return result;
}

} // namespace

#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

ZQ_EXPORT_C int32_t ZQDD_Open(void* context) { return Answer("ZQDD_Open", context); }

#ifndef ZQ_ZQDD_OPEN_ONLY
ZQ_EXPORT_C int32_t ZQDD_Close(void* context) { return Answer("ZQDD_Close", context); }
ZQ_EXPORT_C int32_t ZQDD_GetOrgDevMode(void* context, void* devmode)
{
    return Answer("ZQDD_GetOrgDevMode", context, Address(devmode));
}
ZQ_EXPORT_C int32_t ZQDD_GetDrivInfo(void* context, void* info)
{
    return Answer("ZQDD_GetDrivInfo", context, Address(info));
}
ZQ_EXPORT_C int32_t ZQDD_GetCmdLevel(void* context, uint32_t level)
{
    return Answer("ZQDD_GetCmdLevel", context, std::to_string(level));
}
ZQ_EXPORT_C int32_t ZQDD_GetData(void* context, uint32_t functionId, void* data)
{
    return Answer("ZQDD_GetData", context, std::to_string(functionId), Address(data));
}
ZQ_EXPORT_C int32_t ZQDD_SetData(void* context, uint32_t functionId, void* data)
{
    return Answer("ZQDD_SetData", context, std::to_string(functionId), Address(data));
}
ZQ_EXPORT_C int32_t ZQDD_GetRange(void* context, uint32_t functionId, void* range)
{
    return Answer("ZQDD_GetRange", context, std::to_string(functionId), Address(range));
}
#endif
