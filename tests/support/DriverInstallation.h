// The driver installed on a test's system root: its data file ZQDRV.INI and
// the files it names (the models of the ink and page lines, the language
// data) copied from samples/driver into the driver folder with the built
// printer interface module as the driver's module, the models also
// into the driver's data folder (where an installed queue's engine reads its
// configuration), the driver registered with the spooler and one printer
// added for each product line (ink, page and the third line). Needs a system root (ScopedSystemRoot) for its
// whole life.
#pragma once

#include <filesystem>
#include <string>

#include "platform/WinTypes.h"

namespace zq::test {

inline constexpr char16_t kDriverName[] = u"ORVIX Universal Driver";
inline constexpr char16_t kInkPrinterName[] = u"Ink Printer";
inline constexpr char16_t kPagePrinterName[] = u"Page Printer";
inline constexpr char16_t kLIJPrinterName[] = u"LIJ Printer";

enum class DriverLine { Ink, Page, UnivLIJ };

// Stores a device-property record naming the product line on the printer,
// as the installation of a queue of that line does; false with the reason
// when the spooler refuses it.
bool StoreDevicePropertyLine(HANDLE printer, WORD productLine, std::string& error);

class DriverInstallation {
public:
    // dataDir holds the driver's files (normally ZQ_SAMPLE_DRIVER_DIR, the sample driver).
    explicit DriverInstallation(const std::filesystem::path& dataDir);
    ~DriverInstallation();
    DriverInstallation(const DriverInstallation&) = delete;
    DriverInstallation& operator=(const DriverInstallation&) = delete;

    // False when a step failed (the reason is in Error()).
    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // An open handle of the line's printer, owned by the installation.
    HANDLE Printer(DriverLine line) const;
    static const char16_t* PrinterName(DriverLine line);
    // Copies the built modules that a data manager loads by path into the
    // driver folder under the names the data file gives them: the settings
    // store, the language module and the UI resource modules. False (the
    // reason in Error()) when one is missing.
    bool InstallDataManagerModules();
    // The same from another build's library folder (the x86 twin tree's).
    bool InstallDataManagerModules(const std::filesystem::path& libDir);
    // Installs the built help module that every UI manager loads into the
    // driver folder, with the two resource files it only needs to find;
    // throws when the module cannot be copied.
    static void InstallHelpModule();
    // Installs the built PNG job output module and its rasterising engine
    // into the driver folder and names them in the data file (PNGUMRModule,
    // IMMDModule), as the sample driver's installation does: what is drawn
    // on a printer context of the driver's printers then prints. False with
    // the reason when a module cannot be copied or the data file written.
    static bool InstallRenderingModules(std::string& error);

    // Stores the printer's device-property record naming the product line,
    // as the installation of a queue of that line does; false with the
    // reason in Error() when the spooler refuses it.
    bool StoreProductLine(DriverLine printer, WORD productLine);

    // The driver's data file as a Windows path.
    static std::u16string IniPath();
    // The driver folder and the driver's data folder on the host.
    static std::filesystem::path DriverFolder();
    static std::filesystem::path DataFolder();
    // Replaces a text of an installed driver file (the models in both of
    // their places); false when the text is not there.
    static bool EditDriverFile(const char* name, const std::string& from, const std::string& to);

private:
    void AddBareLinePrinters();
    bool CopyDriverFiles(const std::filesystem::path& dataDir);
    bool AddDriver();
    HANDLE AddLinePrinter(DriverLine line);

    std::string error_;
    HANDLE ink_ = nullptr;
    HANDLE page_ = nullptr;
    HANDLE lij_ = nullptr;
};

} // namespace zq::test
