// Building a printer's settings model through the loader: from the compiled
// cache, from the model XML when the cache is stale, from the model XML with a
// newer stored difference merged in, and with the delta configuration file
// applied on top. Each run loads the model, builds the function map and loads
// every function's element list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "settings/CfgXDiffDataManager.h"
#include "settings/ConfigNamespace.h"
#include "settings/CoreFunction.h"
#include "settings/ModelInfo.h"

namespace {

namespace fs = std::filesystem;

// Each benchmark sets up a temporary folder with a generated model.xml, and BenchPaths points the
// loader at the files in it. BuildModel does the measured work for the cache and XML cases and
// throws if the model came from the wrong source; RunWithDifference does the same job for a
// printer with a stored difference. What a pass reads depends on which files exist in the folder
// and on whether the load may write the cache.
constexpr int kFunctionCount = 300;
constexpr int kChoicesPerFunction = 8;
constexpr int kRuleCount = 200;

// One generator for both sides of the difference: the defaults give the base model, while version
// 12 with two extra choices gives the customised one.
std::string PrinterModelXml(int customVersion = 9, int extraChoices = 0)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<c xmlns=\"" +
                      zq::WideToUtf8(UICore::kConfigNamespaceUri) + "\" z=\"3\" ctmver=\"" +
                      std::to_string(customVersion) +
                      "\" pc=\"1\">\n<i><l><PC v=\"0x100\"/></l><u><I v=\"0\"/></u></i>\n<f>\n";
    for (int fid = 1; fid <= kFunctionCount; ++fid) {
        out += "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><N li=\"1033\">Setting " + std::to_string(fid) + "</N>";
        // Only every tenth function grows: with extraChoices 2, functions 10, 20 and so on to 300
        // have ten choices, the others eight.
        const int choices = kChoicesPerFunction + (fid % 10 == 0 ? extraChoices : 0);
        for (int eid = 1; eid <= choices; ++eid)
            out += "<E e=\"" + std::to_string(eid) + "\"" + (eid == 2 ? " D=\"t\"" : "") + "><N li=\"1033\">Choice " +
                   std::to_string(eid) + "</N><V>" + std::to_string(eid * 100) + "</V></E>";
        out += "</F>\n";
    }
    out += "</f>\n<p>\n";
    // Rule 1 pairs element 3 of function 2 with element 4 of function 12. Rules whose number is a
    // multiple of 30 name one function twice. SettingsDeltaXml repeats this formula to delete the
    // first ten rules, so the two must change together.
    for (int rule = 0; rule < kRuleCount; ++rule)
        out += "<P F=\"0\" m=\"" + std::to_string(rule) + "\"><E f=\"" + std::to_string(rule % kFunctionCount + 1) +
               "\" e=\"3\"/><E f=\"" + std::to_string((rule * 11) % kFunctionCount + 1) + "\" e=\"4\"/></P>\n";
    out += "</p>\n<y>\n";
    for (int fid = 1; fid <= kFunctionCount; ++fid)
        out += "<F f=\"" + std::to_string(fid) + "\"/>\n";
    return out + "</y>\n</c>\n";
}

class BenchPaths : public IFilePath {
public:
    explicit BenchPaths(fs::path folder) : folder_(std::move(folder)) {}
    int GetPath(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR) override
    {
        // An id outside these five leaves name null, and the test below then returns 0 before a
        // path is formed from it. A name is given whether or not the file exists: the cache
        // appears only after a load that may write it, delta.xml only when RunWithDifference
        // writes it.
        const char* name = id == 18   ? "model.cache"
                           : id == 21 ? "model.xml"
                           : id == 42 ? "difference"
                           : id == 23 ? "merged.xml"
                           : id == 57 ? "delta.xml"
                                      : nullptr;
        return name && zq::WideCopyBounded(buffer, capacity, zq::Utf8ToWide((folder_ / name).string())) ? 1 : 0;
    }
    int GetFolder(FileUtil::FilePathId, LPWSTR buffer, DWORD capacity, LPCWSTR) override
    {
        return zq::WideCopyBounded(buffer, capacity, zq::Utf8ToWide(folder_.string())) ? 1 : 0;
    }
    int GetIniString(FileUtil::FilePathId, LPWSTR, DWORD) override { return 0; }
    int GetDataFolder(LPCWSTR, LPWSTR, DWORD) override { return 0; }
    int IsLocationModeSet() override { return 0; }
    int IsLocationModeNot1() override { return 0; }
    int IsLocationMode2() override { return 0; }

private:
    fs::path folder_;
};

// The platform's system root (printers, named mutexes) for the whole run.
struct SystemRootFolder {
    fs::path path = fs::temp_directory_path() / ("zq-model-load-root-" + std::to_string(::getpid()));
    // Set only when this object made the folder and the variable; a root given by the caller's
    // environment is left in place at the end.
    bool owned = false;
    SystemRootFolder()
    {
        if (std::getenv("ZQ_SYSTEM_ROOT"))
            return;
        fs::create_directories(path);
        ::setenv("ZQ_SYSTEM_ROOT", path.c_str(), 1);
        owned = true;
    }
    ~SystemRootFolder()
    {
        if (owned)
            fs::remove_all(path);
    }
};

// The static makes the root on the first call and keeps it until process exit, so it outlives each
// BenchFolder.
void SystemRoot() { static SystemRootFolder root; }

// Each benchmark uses the same path in turn. The destructor removes the whole folder, cache
// included, so the next benchmark starts without a cache.
struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("zq-model-load-bench-" + std::to_string(::getpid()));
    BenchFolder()
    {
        // Comes first so that ZQ_SYSTEM_ROOT is set before a load or a printer call needs it.
        SystemRoot();
        fs::create_directories(path);
        std::ofstream(path / "model.xml") << PrinterModelXml();
    }
    ~BenchFolder() { fs::remove_all(path); }
};

// Every attribute, content and child of a node, as a dialog listing the
// choices would read them.
std::size_t ReadWhole(const UICore::CCoreBaseInfo& node)
{
    // The sizes are summed and handed back so that the reads have a used result; the sum itself
    // has no other meaning.
    std::size_t read = node.Items().size() + node.TextContent().size();
    for (const auto& child : node.Children())
        read += ReadWhole(*child);
    return read;
}

// Returns a figure for DoNotOptimize to consume. Without readWhole it is the number of elements in
// all lists; with it the sizes read from every node are added.
std::size_t BuildModel(BenchPaths& paths, DWORD flags, bool expectXml, bool readWhole = false)
{
    UICore::CModelInfo info;
    // Checks the source as well as success: a cache run that fell back to the XML, or the reverse,
    // would otherwise be timed under the wrong name.
    if (!info.Load(nullptr, &paths, nullptr, flags) || info.LoadedFromXml() != expectXml)
        throw std::runtime_error("the model did not come from the expected source");
    UICore::FunctionMap map;
    info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr);
    std::size_t elements = 0;
    for (auto& [fid, function] : map) {
        // Loads the element list, so it has to come before Elements() is counted or walked.
        function->EnsureElements();
        elements += function->Elements().size();
        if (!readWhole)
            continue;
        elements += ReadWhole(*function);
        for (const auto& element : function->Elements())
            elements += ReadWhole(*element);
    }
    return elements;
}

void BM_BuildModelFromCache(benchmark::State& state)
{
    BenchFolder folder;
    BenchPaths paths(folder.path);
    // The folder is new, so this untimed load must come from the XML. The timed ones expect the
    // cache it leaves behind.
    BuildModel(paths, 0, true); // writes the cache
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildModel(paths, 0, false));
}
BENCHMARK(BM_BuildModelFromCache)->Unit(benchmark::kMillisecond);

void BM_BuildModelFromXml(benchmark::State& state)
{
    BenchFolder folder;
    BenchPaths paths(folder.path);
    // NoCacheWrite keeps every pass on the XML. With flags 0 the first pass would leave a cache,
    // and the second would fail the source check.
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildModel(paths, UICore::ModelLoadFlags::NoCacheWrite, true));
}
BENCHMARK(BM_BuildModelFromXml)->Unit(benchmark::kMillisecond);

// The two above with every node of the map and the lists read whole: nodes
// from the cache read their records only when first used, so this is the
// figure when nothing is left unread.
void BM_BuildModelFromCacheReadWhole(benchmark::State& state)
{
    BenchFolder folder;
    BenchPaths paths(folder.path);
    // Leaves the cache for the timed passes, as in BM_BuildModelFromCache.
    BuildModel(paths, 0, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildModel(paths, 0, false, true));
}
BENCHMARK(BM_BuildModelFromCacheReadWhole)->Unit(benchmark::kMillisecond);

void BM_BuildModelFromXmlReadWhole(benchmark::State& state)
{
    BenchFolder folder;
    BenchPaths paths(folder.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildModel(paths, UICore::ModelLoadFlags::NoCacheWrite, true, true));
}
BENCHMARK(BM_BuildModelFromXmlReadWhole)->Unit(benchmark::kMillisecond);

// A printer whose stored difference (a tenth of the functions with two more
// choices) is newer than the model.
HANDLE PrinterWithDifference(const fs::path& folder)
{
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(u"Bench Driver");
    driver.pDriverPath = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
    driver.pDataFile = const_cast<LPWSTR>(u"ZQDRV.INI");
    driver.pConfigFile = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
    // The driver is added before the printer, which refers to it by name.
    AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Bench Printer");
    info.pDriverName = driver.pName;
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (printer == nullptr)
        throw std::runtime_error("cannot add the benchmark printer");
    // Version 12 against the 9 of model.xml, with 60 more choices in all: two in each of 30
    // functions.
    std::ofstream(folder / "custom.xml") << PrinterModelXml(12, 2);
    UICore::CCfgXDiffDataManager manager;
    const std::u16string difference = zq::Utf8ToWide((folder / "difference.xml").string());
    // The base model is opened first; the difference is then taken between it and custom.xml.
    if (!manager.Open(zq::Utf8ToWide((folder / "model.xml").string()).c_str()) ||
        !manager.ExtractDifference(zq::Utf8ToWide((folder / "custom.xml").string()).c_str(), difference.c_str()))
        throw std::runtime_error("cannot prepare the stored difference");
    // Read in binary so that the printer data holds exactly the bytes of the file.
    std::ifstream in(folder / "difference.xml", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Equals the version written into custom.xml and is above the base model's 9.
    // RunWithDifference expects the loaded model to report this number.
    DWORD counter = 12;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileData"), REG_BINARY, reinterpret_cast<LPBYTE>(bytes.data()),
                    static_cast<DWORD>(bytes.size()));
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileInfo"), REG_BINARY, reinterpret_cast<LPBYTE>(&counter),
                    sizeof counter);
    // The handle stays open; the caller deletes the printer and closes it.
    return printer;
}

// A settings delta of the size a product variant brings: log items, defaults,
// statuses, rules added and deleted, function and element attributes.
std::string SettingsDeltaXml()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<z xmlns=\"" +
                      zq::WideToUtf8(UICore::kConfigNamespaceUri) + "\" T=\"1\" ctmver=\"12\">\n";
    out += "<LD><l i=\"64\" T=\"1\" v=\"0x200\"/></LD>\n<FD>";
    // Names element 3 for functions 7, 14 and so on to 294, where the model marks element 2 as the
    // default.
    for (int fid = 7; fid <= kFunctionCount; fid += 7)
        out += "<F f=\"" + std::to_string(fid) + "\"><E e=\"3\"/></F>";
    out += "</FD>\n<FS>";
    for (int fid = 11; fid <= kFunctionCount; fid += 11)
        out += "<F f=\"" + std::to_string(fid) + "\" st=\"2\"/>";
    out += "</FS>\n<ES>";
    for (int fid = 13; fid <= kFunctionCount; fid += 13)
        out += "<F f=\"" + std::to_string(fid) + "\"><E e=\"4\" st=\"3\"/></F>";
    out += "</ES>\n<AP>";
    // Messages 1000 to 1019 stay clear of the model's 0 to 199. Rule 4 pairs element 5 of function
    // 13 with element 6 of function 22; the highest function named is 97, well inside the 300.
    for (int rule = 0; rule < 20; ++rule)
        out += "<P m=\"" + std::to_string(1000 + rule) + "\"><E f=\"" + std::to_string(rule * 3 + 1) +
               "\" e=\"5\"/><E f=\"" + std::to_string(rule * 5 + 2) + "\" e=\"6\"/></P>";
    out += "</AP>\n<DP>";
    // Same pairs as the model's rules 0 to 9, so each deletion has a rule to match: rule 1 again
    // names functions 2 and 12.
    for (int rule = 0; rule < 10; ++rule)
        out += "<P><E f=\"" + std::to_string(rule % kFunctionCount + 1) + "\" e=\"3\"/><E f=\"" +
               std::to_string((rule * 11) % kFunctionCount + 1) + "\" e=\"4\"/></P>";
    out += "</DP>\n<FA>";
    // Function 17 is the first to get value 2, and RunWithDifference looks at that function to see
    // that the delta took effect. Changing the step or the value means changing that check.
    for (int fid = 17; fid <= kFunctionCount; fid += 17)
        out += "<F f=\"" + std::to_string(fid) + "\" i=\"130\" v=\"2\"/>";
    out += "</FA>\n<EA>";
    for (int fid = 19; fid <= kFunctionCount; fid += 19)
        out += "<E f=\"" + std::to_string(fid) + "\" e=\"1\" i=\"115\" v=\"7\"/>";
    return out + "</EA>\n</z>\n";
}

// Loads the printer's model with its stored difference merged in, and with the
// settings delta applied when asked, on every run.
void RunWithDifference(benchmark::State& state, bool withDelta)
{
    BenchFolder folder;
    BenchPaths paths(folder.path);
    HANDLE printer = PrinterWithDifference(folder.path);
    // Written before the first load. Without it the path for delta.xml leads to no file, and the
    // same loop measures the difference alone.
    if (withDelta)
        std::ofstream(folder.path / "delta.xml") << SettingsDeltaXml();
    for (auto _ : state) {
        UICore::CModelInfo info;
        // NoCacheWrite makes each pass merge again instead of reading a cached result. Version 12
        // shows that the merge took place, as the plain model reports 9.
        if (!info.Load(printer, &paths, nullptr, UICore::ModelLoadFlags::NoCacheWrite) || info.CustomVersion() != 12)
            throw std::runtime_error("the stored difference was not merged");
        UICore::FunctionMap map;
        info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr);
        if (withDelta && map.at(17)->CustomizeFlags() != 2)
            throw std::runtime_error("the delta file was not applied");
        // Loads the lists as BuildModel does, so the times can be compared with the plain XML run.
        for (auto& [fid, function] : map)
            benchmark::DoNotOptimize(function->EnsureElements());
    }
    // Deleting needs the handle still open, so closing comes last.
    DeletePrinter(printer);
    ClosePrinter(printer);
}

void BM_BuildModelFromXmlWithDifference(benchmark::State& state) { RunWithDifference(state, false); }
BENCHMARK(BM_BuildModelFromXmlWithDifference)->Unit(benchmark::kMillisecond);

void BM_BuildModelFromXmlWithDifferenceAndDelta(benchmark::State& state) { RunWithDifference(state, true); }
BENCHMARK(BM_BuildModelFromXmlWithDifferenceAndDelta)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main for the benchmark program, so only one of the source files linked into it may
// contain this line.
BENCHMARK_MAIN();
