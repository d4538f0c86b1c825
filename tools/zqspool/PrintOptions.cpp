#include "tools/zqspool/PrintOptions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/DevMode.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WideString.h"
#include "platform/WinSpoolDriver.h"
#include "standins/rendercore/DocumentPages.h"
#include "standins/rendercore/JobDevMode.h"

namespace zq::spool {
namespace {

using CapsFn = DWORD(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

constexpr WORD kPapersIndex = 2;      // DC_PAPERS: a WORD paper code each
constexpr WORD kPaperSizeIndex = 3;   // DC_PAPERSIZE: a POINT in 0.1 mm each
constexpr WORD kPaperNamesIndex = 16; // DC_PAPERNAMES: 64 characters each
constexpr std::size_t kPaperNameChars = 64;
constexpr DWORD kCapsFailed = static_cast<DWORD>(-1);
// No driver offers more papers than this; an answer beyond it is no answer.
constexpr DWORD kMostPapers = 4096;
constexpr DWORD kMaxCopies = 999;

struct ModuleFreer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

// One capability's entries of `entryBytes` bytes each; empty when the driver
// does not answer the index.
std::vector<BYTE> CapabilityEntries(CapsFn* caps, HANDLE printer, std::u16string& device, WORD index,
                                    std::size_t entryBytes)
{
    const DWORD count = caps(printer, device.data(), index, nullptr, nullptr);
    if (count == kCapsFailed || count == 0 || count > kMostPapers)
        return {};
    // One entry more than counted, so that a driver that writes past its
    // count writes into the buffer.
    std::vector<BYTE> entries((static_cast<std::size_t>(count) + 1) * entryBytes);
    if (caps(printer, device.data(), index, entries.data(), nullptr) != count)
        return {};
    entries.resize(static_cast<std::size_t>(count) * entryBytes);
    return entries;
}

std::vector<PrinterPaper> CorePapers()
{
    std::vector<PrinterPaper> papers;
    for (const char* name : {"A3", "A4", "A5", "B5", "Letter", "Legal"}) {
        const auto* paper = rendercore::FindPaper(name);
        papers.push_back({Wide(name), paper->code, paper->width, paper->height});
    }
    return papers;
}

std::vector<PrinterPaper> DriverPapers(HANDLE printer, const std::u16string& printerName,
                                       const std::u16string& configFile)
{
    if (configFile.empty())
        return {};
    std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer> module(LoadLibraryW(configFile.c_str()));
    CapsFn* caps = nullptr;
    if (!module || !BindProc(module.get(), "DrvDeviceCapabilities", caps))
        return {};
    std::u16string device = printerName;
    const std::vector<BYTE> codes = CapabilityEntries(caps, printer, device, kPapersIndex, sizeof(WORD));
    const std::vector<BYTE> names = CapabilityEntries(caps, printer, device, kPaperNamesIndex,
                                                      kPaperNameChars * sizeof(char16_t));
    const std::vector<BYTE> sizes = CapabilityEntries(caps, printer, device, kPaperSizeIndex, 2 * sizeof(LONG));
    const std::size_t count = codes.size() / sizeof(WORD);
    if (count == 0 || names.size() != count * kPaperNameChars * sizeof(char16_t))
        return {};
    std::vector<PrinterPaper> papers(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&papers[i].code, codes.data() + i * sizeof(WORD), sizeof(WORD));
        const auto* name = reinterpret_cast<const char16_t*>(names.data() + i * kPaperNameChars * sizeof(char16_t));
        papers[i].name.assign(name, std::find(name, name + kPaperNameChars, u'\0'));
        if (sizes.size() == count * 2 * sizeof(LONG)) {
            LONG size[2] = {};
            std::memcpy(size, sizes.data() + i * sizeof(size), sizeof(size));
            papers[i].width = size[0];
            papers[i].length = size[1];
        }
    }
    return papers;
}

std::string NamesOf(const std::vector<PrinterPaper>& papers)
{
    std::string names;
    for (const PrinterPaper& paper : papers)
        names += (names.empty() ? "" : ", ") + Narrow(paper.name);
    return names;
}

DEVMODEW& PublicPart(std::vector<BYTE>& devMode) { return *reinterpret_cast<DEVMODEW*>(devMode.data()); }

// A public DEVMODE of the printer that declares no field yet.
std::vector<BYTE> EmptyPublicDevMode(const std::u16string& printerName)
{
    std::vector<BYTE> devMode(sizeof(DEVMODEW), 0);
    DEVMODEW& dm = PublicPart(devMode);
    const std::size_t chars = std::min(printerName.size(), static_cast<std::size_t>(CCHDEVICENAME - 1));
    std::copy_n(printerName.begin(), chars, dm.dmDeviceName);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    return devMode;
}

bool FitsShort(std::int32_t value) { return value > 0 && value <= std::numeric_limits<SHORT>::max(); }

bool ApplyPaper(const std::string& name, const std::u16string& printerName, const std::vector<PrinterPaper>& papers,
                DEVMODEW& dm, std::string& error)
{
    const auto paper = std::find_if(papers.begin(), papers.end(),
                                    [&name](const PrinterPaper& p) { return WideEqualsNoCase(p.name, Wide(name)); });
    if (paper == papers.end()) {
        error = "--paper " + name + " is not a paper of " + Narrow(printerName) + ": its papers are " + NamesOf(papers);
        return false;
    }
    dm.dmPaperSize = static_cast<SHORT>(paper->code);
    dm.dmFields |= DM_PAPERSIZE;
    // The size fields describe the paper chosen, or nothing: a size too
    // large for them is the driver's to know.
    if (FitsShort(paper->width) && FitsShort(paper->length)) {
        dm.dmPaperWidth = static_cast<SHORT>(paper->width);
        dm.dmPaperLength = static_cast<SHORT>(paper->length);
        dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    } else {
        dm.dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    return true;
}

// The quality changes only when the record's quality is not already the one
// asked for: high asks for the highest, normal for the standard one.
bool ApplyQuality(const std::string& quality, std::vector<BYTE>& devMode, std::string& error)
{
    if (quality != "normal" && quality != "high") {
        error = "--quality must be normal or high";
        return false;
    }
    const bool high = quality == "high";
    if (rendercore::ReadJobDevMode(devMode).highQuality == high)
        return true;
    DEVMODEW& dm = PublicPart(devMode);
    dm.dmPrintQuality = high ? DMRES_HIGH : DMRES_LOW;
    dm.dmFields |= DM_PRINTQUALITY;
    dm.dmFields &= ~static_cast<DWORD>(DM_YRESOLUTION);
    return true;
}

bool ApplyColour(const std::string& colour, DEVMODEW& dm, std::string& error)
{
    if (colour != "color" && colour != "mono") {
        error = "--color must be color or mono";
        return false;
    }
    dm.dmColor = colour == "mono" ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    dm.dmFields |= DM_COLOR;
    return true;
}

bool ApplyCopies(const std::string& copies, DEVMODEW& dm, std::string& error)
{
    DWORD n = 0;
    if (!ParseDword(copies, n) || n == 0 || n > kMaxCopies) {
        error = "--copies must be a number from 1 to " + std::to_string(kMaxCopies);
        return false;
    }
    dm.dmCopies = static_cast<SHORT>(n);
    dm.dmFields |= DM_COPIES;
    return true;
}

bool ApplyDuplex(const std::string& duplex, DEVMODEW& dm, std::string& error)
{
    if (duplex != "none" && duplex != "long" && duplex != "short") {
        error = "--duplex must be none, long or short";
        return false;
    }
    dm.dmDuplex = duplex == "none" ? DMDUP_SIMPLEX : duplex == "long" ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    dm.dmFields |= DM_DUPLEX;
    return true;
}

// The options whose values do not depend on the printer, in the order of
// the usage line.
bool ApplyValueOptions(const Options& options, std::vector<BYTE>& devMode, std::string& error)
{
    const std::string* value = nullptr;
    if ((value = options.Find("--color")) && !ApplyColour(*value, PublicPart(devMode), error))
        return false;
    if ((value = options.Find("--quality")) && !ApplyQuality(*value, devMode, error))
        return false;
    if ((value = options.Find("--copies")) && !ApplyCopies(*value, PublicPart(devMode), error))
        return false;
    return !(value = options.Find("--duplex")) || ApplyDuplex(*value, PublicPart(devMode), error);
}

} // namespace

std::vector<PrinterPaper> PrinterPapers(HANDLE printer, const std::u16string& printerName,
                                        const std::u16string& configFile)
{
    std::vector<PrinterPaper> papers = DriverPapers(printer, printerName, configFile);
    return papers.empty() ? CorePapers() : papers;
}

std::string UnofferedPaperWarning(const std::vector<BYTE>& devMode, const std::vector<PrinterPaper>& papers,
                                  WORD jobPaper, std::int32_t jobWidth, std::int32_t jobLength)
{
    if (devMode.size() < sizeof(DEVMODEW))
        return {};
    DEVMODEW given{};
    std::memcpy(&given, devMode.data(), sizeof given);
    const WORD asked = static_cast<WORD>(given.dmPaperSize);
    if (!(given.dmFields & DM_PAPERSIZE) || papers.empty())
        return {};
    std::string offered;
    std::string printsOn = "paper code " + std::to_string(jobPaper);
    for (const PrinterPaper& paper : papers) {
        if (paper.code == asked)
            return {};
        offered += (offered.empty() ? "" : ", ") + Narrow(paper.name);
        if (paper.code == jobPaper)
            printsOn = Narrow(paper.name);
    }
    const auto millimetres = [](std::int32_t tenths) {
        return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
    };
    if (jobWidth > 0 && jobLength > 0)
        printsOn += " of " + millimetres(jobWidth) + " x " + millimetres(jobLength) + " mm";
    return "it names paper code " + std::to_string(asked) +
           ", which the printer does not offer (its papers: " + offered + "); the job prints on " + printsOn;
}

bool CheckPageOptionValues(const Options& options, std::string& error)
{
    std::vector<BYTE> scratch = EmptyPublicDevMode(u"");
    return ApplyValueOptions(options, scratch, error);
}

bool ApplyPageOptions(const Options& options, const std::u16string& printerName,
                      const std::vector<PrinterPaper>& papers, std::vector<BYTE>& devMode, bool& changed,
                      std::string& error)
{
    changed = false;
    for (const char* name : {"--paper", "--color", "--quality", "--copies", "--duplex"})
        changed = changed || options.Find(name) != nullptr;
    if (!changed)
        return true;
    if (devMode.size() < sizeof(DEVMODEW))
        devMode = EmptyPublicDevMode(printerName);
    const std::string* paper = options.Find("--paper");
    if (paper && !ApplyPaper(*paper, printerName, papers, PublicPart(devMode), error))
        return false;
    return ApplyValueOptions(options, devMode, error);
}

} // namespace zq::spool
