// The printer interface module of a printer as applications reach it: the
// driver's configuration module (pConfigFile) loaded by name, its exports
// bound by the caller; and outputs written whole or not at all.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Module.h"
#include "tools/zqspool/PrinterUI.h"

namespace zq::spool {

struct ModuleFreer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using ModuleHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// The module the printer's driver information names as the driver
// (pDriverPath), loaded; null when it cannot be read or loaded.
ModuleHandle LoadDriverModule(HANDLE printer);

// The open printer (for use, or with the access given) and its driver's
// module; false with the reason when the printer cannot be opened, its driver
// names no module or it does not load.
bool OpenDriverModule(const std::string& printer, PrinterHandle& handle, ModuleHandle& module, std::string& reason,
                      ACCESS_MASK access = PRINTER_ACCESS_USE);

// Binds an export; false with the reason.
template <class Function>
bool BindExport(HMODULE module, const char* name, Function*& function, std::string& reason)
{
    if (zq::BindProc(module, name, function))
        return true;
    reason = std::string("the driver's module has no ") + name;
    return false;
}

// A driver export answered failure: its last error's text, or that it gave
// no reason.
int FailDriver(const std::string& what, const char* exportName);

} // namespace zq::spool
