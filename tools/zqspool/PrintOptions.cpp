/*
 * Turns command-line page options into public DEVMODE fields, and words warnings for DEVMODE
 * fields that hold values the printer does not take. What the printer offers comes from the
 * DrvDeviceCapabilities export of its configuration module, which is loaded for the length of one
 * query and whose answers are copied into plain vectors. The papers gathered that way feed
 * ApplyPageOptions and UnofferedPaperWarning; the other field values feed OutOfRangeFieldWarnings,
 * which runs them through a table of checks. The functions that take a record first compare its
 * size with sizeof(DEVMODEW), because the helpers below them read the public part without
 * checking.
 */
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

constexpr WORD kPapersIndex = 2;       // DC_PAPERS: a WORD paper code each
constexpr WORD kPaperSizeIndex = 3;    // DC_PAPERSIZE: a POINT in 0.1 mm each
constexpr WORD kBinsIndex = 6;         // DC_BINS: a WORD bin code each
constexpr WORD kBinNamesIndex = 12;    // DC_BINNAMES: 24 characters each
constexpr WORD kResolutionsIndex = 13; // DC_ENUMRESOLUTIONS: two LONGs each
constexpr WORD kPaperNamesIndex = 16;  // DC_PAPERNAMES: 64 characters each
constexpr WORD kCopiesIndex = 18;      // DC_COPIES: the answer itself
constexpr std::size_t kPaperNameChars = 64;
constexpr std::size_t kBinNameChars = 24;
// The export answers -1 for a failure; held in a DWORD that is 4294967295, so it has to be
// compared with this constant and not tested for a negative value.
constexpr DWORD kCapsFailed = static_cast<DWORD>(-1);
// No driver offers more papers than this; an answer beyond it is no answer.
constexpr DWORD kMostPapers = 4096;
// Small enough that the cast to the SHORT field dmCopies in ApplyCopies cannot overflow; a limit
// above 32767 would break that.
constexpr DWORD kMaxCopies = 999;

// unique_ptr calls its deleter only for a non-null handle, so a module that failed to load is not
// freed.
struct ModuleFreer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

// One capability's entries of `entryBytes` bytes each; empty when the driver
// does not answer the index.
std::vector<BYTE> CapabilityEntries(CapsFn* caps, HANDLE printer, std::u16string& device, WORD index,
                                    std::size_t entryBytes)
{
    // A null output buffer asks for the number of entries only; the same index is then asked again
    // with a buffer of that size.
    const DWORD count = caps(printer, device.data(), index, nullptr, nullptr);
    // The count is checked before it is multiplied into a buffer size, so the failure value cannot
    // turn into a huge allocation. The limit holds for every list read here, not just papers: at
    // 4096 entries of 128 bytes each, the buffer is 4097 * 128 = 524416 bytes.
    if (count == kCapsFailed || count == 0 || count > kMostPapers)
        return {};
    // One entry more than counted, so that a driver that writes past its
    // count writes into the buffer.
    std::vector<BYTE> entries((static_cast<std::size_t>(count) + 1) * entryBytes);
    // A second answer that differs from the first leaves it unclear how many entries were filled,
    // so the whole list is dropped.
    if (caps(printer, device.data(), index, entries.data(), nullptr) != count)
        return {};
    // Drops the spare entry again. Callers work out the number of entries from the byte size and
    // compare sizes between lists, so the result must be exactly count * entryBytes long.
    entries.resize(static_cast<std::size_t>(count) * entryBytes);
    return entries;
}

// The DrvDeviceCapabilities of a printer's configuration module, loaded
// while the object lives; Loaded() is false for a printer without one.
class DriverCapabilities {
public:
    DriverCapabilities(HANDLE printer, const std::u16string& printerName, const std::u16string& configFile)
        : printer_(printer), device_(printerName)
    {
        // An empty path, a module that does not load and a module without the export all end with
        // caps_ null. Entries() then answers an empty list and Number() answers kCapsFailed, so
        // callers may ask without checking Loaded() first.
        if (!configFile.empty())
            module_.reset(LoadLibraryW(configFile.c_str()));
        if (!module_ || !BindProc(module_.get(), "DrvDeviceCapabilities", caps_))
            caps_ = nullptr;
    }
    bool Loaded() const { return caps_ != nullptr; }
    // The entries of `entryBytes` bytes each of an index that answers a list.
    std::vector<BYTE> Entries(WORD index, std::size_t entryBytes)
    {
        return caps_ ? CapabilityEntries(caps_, printer_, device_, index, entryBytes) : std::vector<BYTE>();
    }
    // The answer of an index that answers a number; kCapsFailed without one.
    DWORD Number(WORD index) { return caps_ ? caps_(printer_, device_.data(), index, nullptr, nullptr) : kCapsFailed; }

private:
    // Borrowed from the caller and not closed here; it must stay open while this object is in use.
    HANDLE printer_;
    // An own copy of the name, because the export takes a non-const LPWSTR and a caller's const
    // string cannot be passed to it.
    std::u16string device_;
    // Keeps the library mapped. caps_ points into it, so the pointer must not be used once this
    // member has been released.
    std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer> module_;
    CapsFn* caps_ = nullptr;
};

// The fallback list when the driver gives none. A name added here must be one that
// rendercore::FindPaper knows, as its result is dereferenced directly.
std::vector<PrinterPaper> CorePapers()
{
    std::vector<PrinterPaper> papers;
    for (const char* name : {"A3", "A4", "A5", "B5", "Letter", "Legal"}) {
        const auto* paper = rendercore::FindPaper(name);
        papers.push_back({Wide(name), paper->code, paper->width, paper->height});
    }
    return papers;
}

// A name of `chars` characters at most, ended by a null unless it fills them.
std::u16string SlotName(const BYTE* at, std::size_t chars)
{
    // find() gives npos when the slot is full and has no null, and min() turns that into `chars`.
    // A slot of 64 characters holding "A4" and nulls is cut to 2, while one with 64 letters keeps
    // all of them.
    std::u16string name(chars, u'\0');
    std::memcpy(name.data(), at, chars * sizeof(char16_t));
    name.resize(std::min(name.find(u'\0'), chars));
    return name;
}

// Joins three parallel lists by position: entry i of the codes, the names and the sizes describes
// the same paper. Codes and names are both required, and an empty result makes PrinterPapers fall
// back to the core's papers.
std::vector<PrinterPaper> DriverPapers(HANDLE printer, const std::u16string& printerName,
                                       const std::u16string& configFile)
{
    DriverCapabilities caps(printer, printerName, configFile);
    if (!caps.Loaded())
        return {};
    const std::vector<BYTE> codes = caps.Entries(kPapersIndex, sizeof(WORD));
    const std::vector<BYTE> names = caps.Entries(kPaperNamesIndex, kPaperNameChars * sizeof(char16_t));
    const std::vector<BYTE> sizes = caps.Entries(kPaperSizeIndex, 2 * sizeof(LONG));
    const std::size_t count = codes.size() / sizeof(WORD);
    // For 3 codes the name list must be 3 * 64 * 2 = 384 bytes. With any other length the names
    // cannot be matched to the codes, and a failed name query (0 bytes) is caught here too.
    if (count == 0 || names.size() != count * kPaperNameChars * sizeof(char16_t))
        return {};
    std::vector<PrinterPaper> papers(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The entries are copied out of the byte buffer with memcpy, which needs no alignment and
        // breaks no aliasing rule.
        std::memcpy(&papers[i].code, codes.data() + i * sizeof(WORD), sizeof(WORD));
        papers[i].name = SlotName(names.data() + i * kPaperNameChars * sizeof(char16_t), kPaperNameChars);
        // Sizes are optional: when their number does not match the codes, width and length stay 0,
        // meaning unknown, and ApplyPaper then leaves the size fields undeclared.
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

// Views the start of the bytes as a DEVMODEW. The vector must hold at least sizeof(DEVMODEW)
// bytes, and the reference dangles once the vector is resized or reassigned, so callers fetch it
// anew for each use.
DEVMODEW& PublicPart(std::vector<BYTE>& devMode) { return *reinterpret_cast<DEVMODEW*>(devMode.data()); }

// A public DEVMODE of the printer that declares no field yet.
std::vector<BYTE> EmptyPublicDevMode(const std::u16string& printerName)
{
    std::vector<BYTE> devMode(sizeof(DEVMODEW), 0);
    DEVMODEW& dm = PublicPart(devMode);
    // Long printer names are cut to CCHDEVICENAME - 1 characters; the zero-filled record supplies
    // the ending null. The zero fill also leaves dmFields and dmDriverExtra at 0.
    const std::size_t chars = std::min(printerName.size(), static_cast<std::size_t>(CCHDEVICENAME - 1));
    std::copy_n(printerName.begin(), chars, dm.dmDeviceName);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    return devMode;
}

// Accepts 1 to 32767, which in 0.1 mm is up to 3276.7 mm. The 0 of an unknown size is refused as
// well, so it is not written as a real measure.
bool FitsShort(std::int32_t value) { return value > 0 && value <= std::numeric_limits<SHORT>::max(); }

bool ApplyPaper(const std::string& name, const std::u16string& printerName, const std::vector<PrinterPaper>& papers,
                DEVMODEW& dm, std::string& error)
{
    // The comparison ignores case, so "a4" finds "A4". When several papers share a name, the first
    // in the driver's order is taken.
    const auto paper = std::find_if(papers.begin(), papers.end(),
                                    [&name](const PrinterPaper& p) { return WideEqualsNoCase(p.name, Wide(name)); });
    if (paper == papers.end()) {
        error = "--paper " + name + " is not a paper of " + Narrow(printerName) + ": its papers are " + NamesOf(papers);
        return false;
    }
    // A paper code above 32767 turns negative in this SHORT field; UnofferedPaperWarning casts it
    // back to WORD before comparing, so 40000 is stored as -25536 and read as 40000 again.
    dm.dmPaperSize = static_cast<SHORT>(paper->code);
    dm.dmFields |= DM_PAPERSIZE;
    // The size fields describe the paper chosen, or nothing: a size too
    // large for them is the driver's to know.
    if (FitsShort(paper->width) && FitsShort(paper->length)) {
        dm.dmPaperWidth = static_cast<SHORT>(paper->width);
        dm.dmPaperLength = static_cast<SHORT>(paper->length);
        dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    } else {
        // Clearing the bits matters when the record came with a size of its own: it would
        // otherwise still declare the measures of the previous paper beside the new code.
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
    // Leaves the record untouched when the core already reads the wanted quality from it, so a
    // resolution or quality code it names is kept rather than overwritten by a general one.
    if (rendercore::ReadJobDevMode(devMode).highQuality == high)
        return true;
    DEVMODEW& dm = PublicPart(devMode);
    dm.dmPrintQuality = high ? DMRES_HIGH : DMRES_LOW;
    dm.dmFields |= DM_PRINTQUALITY;
    // With DM_YRESOLUTION set, dmPrintQuality is read as a horizontal resolution in dpi. The bit
    // has to go so that the negative DMRES code just written counts as a quality.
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

// Accepts 1 to kMaxCopies; zero, text that ParseDword refuses and larger numbers fail before dm is
// touched.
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
    // DMDUP_VERTICAL is binding along the long edge and DMDUP_HORIZONTAL along the short edge, so
    // "long" gives 2 and "short" gives 3.
    dm.dmDuplex = duplex == "none" ? DMDUP_SIMPLEX : duplex == "long" ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    dm.dmFields |= DM_DUPLEX;
    return true;
}

// The options whose values do not depend on the printer, in the order of
// the usage line.
bool ApplyValueOptions(const Options& options, std::vector<BYTE>& devMode, std::string& error)
{
    // Each step assigns the result of Find and tests it at once: null means the option was not
    // given and is skipped. The first bad value ends the run with its message in `error`, and
    // fields written by earlier steps stay written.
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
    // A record shorter than the public structure cannot be read as one and gives no warning.
    if (devMode.size() < sizeof(DEVMODEW))
        return {};
    DEVMODEW given{};
    std::memcpy(&given, devMode.data(), sizeof given);
    // The field is signed but paper codes are WORDs; without the cast, codes above 32767 would not
    // match the list.
    const WORD asked = static_cast<WORD>(given.dmPaperSize);
    if (!(given.dmFields & DM_PAPERSIZE) || papers.empty())
        return {};
    std::string offered;
    std::string printsOn = "paper code " + std::to_string(jobPaper);
    // One pass does three things: it returns without a warning as soon as the asked code is found,
    // collects the offered names, and replaces the bare code of the job's paper with its name if
    // the printer lists it.
    for (const PrinterPaper& paper : papers) {
        if (paper.code == asked)
            return {};
        offered += (offered.empty() ? "" : ", ") + Narrow(paper.name);
        if (paper.code == jobPaper)
            printsOn = Narrow(paper.name);
    }
    // Prints tenths of a millimetre without a needless decimal: 2100 becomes "210" and 2159
    // becomes "215.9". Only positive values reach it, so the remainder has no sign.
    const auto millimetres = [](std::int32_t tenths) {
        return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
    };
    if (jobWidth > 0 && jobLength > 0)
        printsOn += " of " + millimetres(jobWidth) + " x " + millimetres(jobLength) + " mm";
    return "it names paper code " + std::to_string(asked) +
           ", which the printer does not offer (its papers: " + offered + "); the job prints on " + printsOn;
}

PrinterFieldValues PrinterFieldsTaken(HANDLE printer, const std::u16string& printerName,
                                      const std::u16string& configFile)
{
    PrinterFieldValues taken;
    DriverCapabilities caps(printer, printerName, configFile);
    if (!caps.Loaded())
        return taken;
    // An answer of 0 is stored like no answer at all, and the copies check then sets no upper
    // limit.
    if (const DWORD copies = caps.Number(kCopiesIndex); copies != kCapsFailed)
        taken.mostCopies = copies;
    const std::vector<BYTE> bins = caps.Entries(kBinsIndex, sizeof(WORD));
    const std::vector<BYTE> names = caps.Entries(kBinNamesIndex, kBinNameChars * sizeof(char16_t));
    const std::size_t count = bins.size() / sizeof(WORD);
    for (std::size_t i = 0; i < count; ++i) {
        WORD code = 0;
        std::memcpy(&code, bins.data() + i * sizeof(WORD), sizeof(WORD));
        // Names are used only if there is exactly one 24-character slot per bin. Otherwise the
        // codes are kept with empty names, since they are enough to check dmDefaultSource, and
        // SourceWords falls back to the number.
        const bool named = names.size() == count * kBinNameChars * sizeof(char16_t);
        taken.sources.emplace_back(
            code, named ? SlotName(names.data() + i * kBinNameChars * sizeof(char16_t), kBinNameChars) : u"");
    }
    const std::vector<BYTE> resolutions = caps.Entries(kResolutionsIndex, 2 * sizeof(LONG));
    // The driver lists pairs, so one value can occur in several. The pairs 600 x 600 and 1200 x
    // 600 give {600, 1200} across and {600} down, in the driver's order. Splitting them means
    // across and down are checked independently, not as a combination.
    const auto addOnce = [](std::vector<LONG>& list, LONG dpi) {
        if (std::find(list.begin(), list.end(), dpi) == list.end())
            list.push_back(dpi);
    };
    for (std::size_t i = 0; i + 2 * sizeof(LONG) <= resolutions.size(); i += 2 * sizeof(LONG)) {
        LONG pair[2] = {};
        std::memcpy(pair, resolutions.data() + i, sizeof(pair));
        addOnce(taken.resolutions, pair[0]);
        addOnce(taken.resolutionsDown, pair[1]);
    }
    return taken;
}

namespace {

// One public field a DEVMODE may name out of range: the words of its value,
// whether the printer takes it, what the printer takes, and what the job
// prints with.
struct FieldCheck {
    const char* field;
    // The DM_ bit that declares the field; the value is looked at only when the record has it set.
    DWORD bit;
    // The function pointers are filled from lambdas without captures, so whatever a check needs,
    // such as the printer's values, must come in as a parameter.
    std::string (*given)(const DEVMODEW& dm);
    bool (*takes)(const DEVMODEW& dm, const PrinterFieldValues& taken);
    std::string (*range)(const PrinterFieldValues& taken);
    std::string (*printed)(const rendercore::JobSettings& job, const PrinterFieldValues& taken);
};

// For a bin named "Tray 1" with code 257 this gives "Tray 1 (257)"; a code that is unlisted or has
// no name gives "paper source code 257".
std::string SourceWords(WORD code, const PrinterFieldValues& taken)
{
    for (const auto& [bin, name] : taken.sources)
        if (bin == code && !name.empty())
            return Narrow(name) + " (" + std::to_string(code) + ")";
    return "paper source code " + std::to_string(code);
}

// A quality code of the public part (draft to high), which a driver also
// writes in dmYResolution beside one in dmPrintQuality.
bool IsQualityCode(SHORT value) { return value >= DMRES_HIGH && value <= DMRES_DRAFT; }

// "300, 600, 1200" of a list of resolutions.
std::string DpiList(const std::vector<LONG>& resolutions)
{
    std::string dpi;
    for (const LONG resolution : resolutions)
        dpi += (dpi.empty() ? "" : ", ") + std::to_string(resolution);
    return dpi;
}

// An empty list means the driver did not answer, so any positive resolution passes; zero and
// negative values are refused even then. Callers test for the quality codes first, because those
// are negative.
bool TakesResolution(const std::vector<LONG>& resolutions, SHORT dpi)
{
    return dpi > 0 &&
           (resolutions.empty() || std::find(resolutions.begin(), resolutions.end(), dpi) != resolutions.end());
}

std::string JobResolutionWords(const rendercore::JobSettings& job, const PrinterFieldValues&)
{
    return "at " + std::to_string(job.dpiX) + " x " + std::to_string(job.dpiY) + " dpi" +
           (job.highQuality ? " in high quality" : "");
}

// A positive value is a resolution, so 600 reads "600 dpi"; 0 or a negative value outside the four
// codes reads like "print quality -7".
std::string QualityWords(SHORT quality)
{
    switch (quality) {
    case DMRES_DRAFT: return "draft quality (-1)";
    case DMRES_LOW: return "low quality (-2)";
    case DMRES_MEDIUM: return "medium quality (-3)";
    case DMRES_HIGH: return "high quality (-4)";
    default: return quality > 0 ? std::to_string(quality) + " dpi" : "print quality " + std::to_string(quality);
    }
}

// The order of the rows is the order of the warnings. A new row needs the DM_ bit that matches the
// field its lambdas read, and `range` is asked only after `takes` has refused the value.
const FieldCheck kFieldChecks[] = {
    {"dmCopies", DM_COPIES, [](const DEVMODEW& dm) { return std::to_string(dm.dmCopies) + " copies"; },
     [](const DEVMODEW& dm, const PrinterFieldValues& taken) {
         // The test for at least 1 must come first: a negative SHORT cast to DWORD would become a
         // huge number. A mostCopies of 0 means the limit is unknown.
         return dm.dmCopies >= 1 && (taken.mostCopies == 0 || static_cast<DWORD>(dm.dmCopies) <= taken.mostCopies);
     },
     [](const PrinterFieldValues& taken) {
         return taken.mostCopies ? "it prints 1 to " + std::to_string(taken.mostCopies) + " copies"
                                 : std::string("it prints 1 copy or more");
     },
     [](const rendercore::JobSettings& job, const PrinterFieldValues&) {
         return std::to_string(job.copies) + (job.copies == 1 ? " copy" : " copies");
     }},
    {"dmOrientation", DM_ORIENTATION,
     [](const DEVMODEW& dm) { return "orientation " + std::to_string(dm.dmOrientation); },
     [](const DEVMODEW& dm, const PrinterFieldValues&) {
         return dm.dmOrientation == DMORIENT_PORTRAIT || dm.dmOrientation == DMORIENT_LANDSCAPE;
     },
     [](const PrinterFieldValues&) { return std::string("it takes 1 portrait or 2 landscape"); },
     [](const rendercore::JobSettings& job, const PrinterFieldValues&) {
         return std::string(job.orientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait");
     }},
    {"dmDefaultSource", DM_DEFAULTSOURCE,
     [](const DEVMODEW& dm) { return "paper source code " + std::to_string(dm.dmDefaultSource); },
     [](const DEVMODEW& dm, const PrinterFieldValues& taken) {
         // With no sources known, every code passes, so the range text below is not built from an
         // empty list.
         return taken.sources.empty() ||
                std::any_of(taken.sources.begin(), taken.sources.end(), [&dm](const auto& source) {
                    return source.first == static_cast<WORD>(dm.dmDefaultSource);
                });
     },
     [](const PrinterFieldValues& taken) {
         std::string sources;
         for (const auto& source : taken.sources)
             sources += (sources.empty() ? "" : ", ") + SourceWords(source.first, taken);
         return "its paper sources: " + sources;
     },
     [](const rendercore::JobSettings& job, const PrinterFieldValues& taken) {
         return "from " + SourceWords(job.publicSource, taken);
     }},
    {"dmPrintQuality", DM_PRINTQUALITY, [](const DEVMODEW& dm) { return QualityWords(dm.dmPrintQuality); },
     [](const DEVMODEW& dm, const PrinterFieldValues& taken) {
         return IsQualityCode(dm.dmPrintQuality) || TakesResolution(taken.resolutions, dm.dmPrintQuality);
     },
     [](const PrinterFieldValues& taken) {
         const std::string dpi = DpiList(taken.resolutions);
         return "it takes a quality of -1 to -4, draft to high" + (dpi.empty() ? "" : ", or " + dpi + " dpi");
     },
     JobResolutionWords},
    {"dmColor", DM_COLOR, [](const DEVMODEW& dm) { return "colour " + std::to_string(dm.dmColor); },
     [](const DEVMODEW& dm, const PrinterFieldValues&) {
         return dm.dmColor == DMCOLOR_MONOCHROME || dm.dmColor == DMCOLOR_COLOR;
     },
     [](const PrinterFieldValues&) { return std::string("it takes 1 monochrome or 2 colour"); },
     [](const rendercore::JobSettings& job, const PrinterFieldValues&) {
         return std::string(job.colour == DMCOLOR_MONOCHROME ? "in monochrome" : "in colour");
     }},
    {"dmDuplex", DM_DUPLEX, [](const DEVMODEW& dm) { return "two-sided printing " + std::to_string(dm.dmDuplex); },
     [](const DEVMODEW& dm, const PrinterFieldValues&) {
         return dm.dmDuplex >= DMDUP_SIMPLEX && dm.dmDuplex <= DMDUP_HORIZONTAL;
     },
     [](const PrinterFieldValues&) { return std::string("it takes 1 one-sided, 2 long edge or 3 short edge"); },
     [](const rendercore::JobSettings& job, const PrinterFieldValues&) {
         return std::string(!job.duplex                          ? "one-sided"
                            : job.duplexKind == DMDUP_HORIZONTAL ? "two-sided on the short edge"
                                                                 : "two-sided on the long edge");
     }},
    {"dmYResolution", DM_YRESOLUTION,
     [](const DEVMODEW& dm) {
         return dm.dmYResolution > 0 ? "a resolution down of " + std::to_string(dm.dmYResolution) + " dpi"
                                     : "resolution down " + std::to_string(dm.dmYResolution);
     },
     [](const DEVMODEW& dm, const PrinterFieldValues& taken) {
         return IsQualityCode(dm.dmYResolution) || TakesResolution(taken.resolutionsDown, dm.dmYResolution);
     },
     [](const PrinterFieldValues& taken) {
         const std::string dpi = DpiList(taken.resolutionsDown);
         return "it takes " + (dpi.empty() ? std::string("a resolution in dpi") : dpi + " dpi") +
                ", or the quality of -1 to -4 that dmPrintQuality names";
     },
     JobResolutionWords},
    {"dmCollate", DM_COLLATE, [](const DEVMODEW& dm) { return "collation " + std::to_string(dm.dmCollate); },
     [](const DEVMODEW& dm, const PrinterFieldValues&) {
         return dm.dmCollate == DMCOLLATE_FALSE || dm.dmCollate == DMCOLLATE_TRUE;
     },
     [](const PrinterFieldValues&) { return std::string("it takes 0 uncollated or 1 collated"); },
     [](const rendercore::JobSettings& job, const PrinterFieldValues&) {
         return std::string(job.collate ? "collated" : "uncollated");
     }},
};

// Whether a resolution the record names in dpi, across or down, is one the
// printer takes that the job does not print at: the driver replaced it with
// what the job's quality (or its paper) allows.
bool ResolutionRuledOut(DWORD field, const DEVMODEW& given, const rendercore::JobSettings& job)
{
    // Only positive values are resolutions; the negative quality codes have no dpi to compare. A
    // record asking for 1200 whose job has a dpiX of 600 is reported, while one asking for 600 is
    // not.
    if (field == DM_PRINTQUALITY)
        return given.dmPrintQuality > 0 && given.dmPrintQuality != job.dpiX;
    if (field == DM_YRESOLUTION)
        return given.dmYResolution > 0 && given.dmYResolution != job.dpiY;
    return false;
}

} // namespace

// Compares two records: `devMode` is what was asked for, `jobDevMode` what the job will use. The
// second is read through the core and serves for the closing words of each warning and for
// spotting a replaced resolution.
std::vector<std::string> OutOfRangeFieldWarnings(const std::vector<BYTE>& devMode, const PrinterFieldValues& taken,
                                                 const std::vector<BYTE>& jobDevMode)
{
    if (devMode.size() < sizeof(DEVMODEW))
        return {};
    DEVMODEW given{};
    std::memcpy(&given, devMode.data(), sizeof given);
    const rendercore::JobSettings job = rendercore::ReadJobDevMode(jobDevMode);
    std::vector<std::string> warnings;
    for (const FieldCheck& check : kFieldChecks) {
        if ((given.dmFields & check.bit) == 0)
            continue;
        // The two warnings exclude each other: a value the printer does not take gets the first,
        // and only a value it takes can be reported as ruled out by other settings.
        if (!check.takes(given, taken)) {
            warnings.push_back("it names " + check.given(given) + " (" + check.field +
                               "), which the printer does not take (" + check.range(taken) + "); the job prints " +
                               check.printed(job, taken));
        } else if (ResolutionRuledOut(check.bit, given, job)) {
            warnings.push_back("it names " + check.given(given) + " (" + check.field +
                               "), which the printer takes but not with the job's other settings; the job prints " +
                               check.printed(job, taken));
        }
    }
    return warnings;
}

// Runs the same code that writes the options, on a throwaway record, so the accepted values cannot
// drift apart from those ApplyPageOptions takes. No printer is needed, hence the empty name, and
// --paper is not looked at.
bool CheckPageOptionValues(const Options& options, std::string& error)
{
    std::vector<BYTE> scratch = EmptyPublicDevMode(u"");
    return ApplyValueOptions(options, scratch, error);
}

bool ApplyPageOptions(const Options& options, const std::u16string& printerName,
                      const std::vector<PrinterPaper>& papers, std::vector<BYTE>& devMode, bool& changed,
                      std::string& error)
{
    // `changed` is settled before any value is checked, so it is true on a false return as well.
    // With none of the options given, devMode is left as it is, even when empty.
    changed = false;
    for (const char* name : {"--paper", "--color", "--quality", "--copies", "--duplex"})
        changed = changed || options.Find(name) != nullptr;
    if (!changed)
        return true;
    // This replaces any record too short for the public part, not just an empty one, and it must
    // come before the first PublicPart call, which relies on that size.
    if (devMode.size() < sizeof(DEVMODEW))
        devMode = EmptyPublicDevMode(printerName);
    const std::string* paper = options.Find("--paper");
    // The paper goes first, then the options that do not depend on the printer. A false return
    // does not undo what was already written: with a good --paper and a bad --copies, devMode
    // already names the new paper.
    if (paper && !ApplyPaper(*paper, printerName, papers, PublicPart(devMode), error))
        return false;
    return ApplyValueOptions(options, devMode, error);
}

} // namespace zq::spool
