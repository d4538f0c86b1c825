// External-module library stand-in. Files under <system root>/extmodule/:
//   refuse   when it exists, Initialize answers no context
//   calls    written: "init <printer> <flags>", "release"
// Two further builds lack the optional job exports or a required export.
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <exception>
#include <string>

namespace {

constexpr char kFolder[] = "extmodule";

struct Context {
    DWORD flags;
};

} // namespace

#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

ZQ_EXPORT_C void* Initialize(LPCWSTR printerName, DWORD flags)
{
    try {
        zq::standin::AppendLine(kFolder, "calls",
                                "init " + (printerName != nullptr ? zq::WideToUtf8(printerName) : "<null>") + " " +
                                    std::to_string(flags));
        if (printerName == nullptr || zq::standin::Exists(kFolder, "refuse"))
            return nullptr;
        return new Context{flags};
    } catch (const std::exception&) {
        return nullptr;
    }
}

ZQ_EXPORT_C void Release(void* context)
{
    zq::standin::AppendLine(kFolder, "calls", "release");
    delete static_cast<Context*>(context);
}

ZQ_EXPORT_C BOOL CheckModelNameHasChanged(void*) { return FALSE; }
ZQ_EXPORT_C BOOL UpdatePrinterInfo(void* context) { return context != nullptr; }
ZQ_EXPORT_C BOOL UpdateCFGXFile(void* context, LPCWSTR path) { return context != nullptr && path != nullptr; }
ZQ_EXPORT_C BOOL GetDWORDValue(void* context, LPCWSTR, DWORD* value)
{
    if (context == nullptr || value == nullptr)
        return FALSE;
    *value = static_cast<Context*>(context)->flags;
    return TRUE;
}
ZQ_EXPORT_C BOOL GetStringValueW(void*, LPCWSTR, LPWSTR, DWORD*) { return FALSE; }
ZQ_EXPORT_C BOOL GetStructValue(void*, LPCWSTR, void*, DWORD*) { return FALSE; }
ZQ_EXPORT_C BOOL SetDWORDValue(void*, LPCWSTR, DWORD) { return FALSE; }
ZQ_EXPORT_C BOOL SetStringValueW(void*, LPCWSTR, LPCWSTR) { return FALSE; }
#ifndef ZQ_EXTMODULE_NO_SETSTRUCT
ZQ_EXPORT_C BOOL SetStructValue(void*, LPCWSTR, const void*, DWORD) { return FALSE; }
#endif
#ifndef ZQ_EXTMODULE_NO_JOBS
ZQ_EXPORT_C BOOL PrintJobsExists(void*) { return FALSE; }
ZQ_EXPORT_C BOOL DeletePrintJobs(void*) { return FALSE; }
#endif
