// Asks a printer interface module, loaded with dlopen as the spooler loads it,
// for a printer's default DEVMODE (DrvConvertDevMode with CDM_DRIVER_DEFAULT)
// and writes its bytes, public part and private part, to a file. The
// cross-bitness tests run the helper of either build with that build's module.
//
//   default_devmode LIBRARY PRINTER OUTPUT
#include <dlfcn.h>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/WinSpoolDriver.h"

namespace {

using ConvertDevMode = BOOL(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

int Fail(const std::string& why)
{
    std::cerr << "default_devmode: " << why << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: default_devmode LIBRARY PRINTER OUTPUT");
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return Fail(std::string("cannot load the module: ") + dlerror());
    auto* convert = reinterpret_cast<ConvertDevMode*>(dlsym(library, "DrvConvertDevMode"));
    if (!convert)
        return Fail("the module does not export DrvConvertDevMode");
    std::u16string printer = zq::Utf8ToWide(argv[2]);
    // The first call asks for the size, the second fills the buffer.
    LONG needed = 0;
    SetLastError(ERROR_SUCCESS);
    if (convert(printer.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < static_cast<LONG>(sizeof(DEVMODEW)))
        return Fail("the size query failed, last error " + std::to_string(GetLastError()));
    std::vector<std::byte> bytes(static_cast<std::size_t>(needed));
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    if (!convert(printer.data(), nullptr, devmode, &needed, CDM_DRIVER_DEFAULT))
        return Fail("the default DEVMODE was not given, last error " + std::to_string(GetLastError()));
    const std::size_t size = std::size_t{devmode->dmSize} + devmode->dmDriverExtra;
    if (size > bytes.size())
        return Fail("the DEVMODE claims more bytes than the module gave");
    std::ofstream out(argv[3], std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return Fail(std::string("cannot write ") + argv[3]);
    return 0;
}
