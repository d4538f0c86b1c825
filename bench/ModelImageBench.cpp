// Loading a printer model from its compiled image against parsing the same
// model from XML. The model is made up of a few hundred functions with their
// elements, prohibitions and priorities, about the size of a real one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/WideString.h"
#include "settings/ConfigNamespace.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"

namespace {

// The model is generated once, saved as XML and as a compiled image, and shared by the three
// benchmarks, which then time loading the image, parsing the XML and compiling the one into the
// other. Preparation happens on the first call of Files(), outside the timed loops.
constexpr int kFunctions = 400;
constexpr int kElementsPerFunction = 12;
constexpr int kRules = 300;

std::string SyntheticModel()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<c xmlns=\"" +
                      zq::WideToUtf8(UICore::kConfigNamespaceUri) + "\" z=\"3\" ctmver=\"7\" pc=\"2\">\n";
    xml += "<i><l><PC i=\"64\" v=\"0x100\"/><PT i=\"65\" v=\"2\"/></l><u><I i=\"70\" v=\"0\"/>"
           "<CM i=\"74\">Benchmark Model</CM></u></i>\n<f>\n";
    for (int f = 1; f <= kFunctions; ++f) {
        // F stays within 0 to 255 by wrapping: function 300 gets 44.
        xml += "  <F f=\"" + std::to_string(f) + "\" t=\"0\" F=\"" + std::to_string(f % 256) + "\" r=\"" +
               std::to_string(1000 + f) + "\">\n";
        for (int e = 1; e <= kElementsPerFunction; ++e) {
            xml += "    <E e=\"" + std::to_string(e) + "\" r=\"" + std::to_string(2000 + e) + "\"" +
                   (e == 1 ? " D=\"t\"" : "") + " S=\"t\" E=\"t\"><S g=\"32\">Element " + std::to_string(e) +
                   "</S></E>\n";
        }
        xml += "  </F>\n";
    }
    xml += "</f>\n<p>\n";
    for (int r = 0; r < kRules; ++r) {
        // Pairs element 2 of one function with element 3 of another: rule 100 names functions 101
        // and 301. Rules 0 and 200 name the same function twice, with different elements.
        xml += "  <P m=\"" + std::to_string(r) + "\"><E f=\"" + std::to_string(r % kFunctions + 1) +
               "\" e=\"2\"/>"
               "<E f=\"" +
               std::to_string((r * 7) % kFunctions + 1) + "\" e=\"3\" I=\"t\"/></P>\n";
    }
    xml += "</p>\n<y>\n";
    // Priorities run from 400 down to 1, the reverse of the order in which the functions are
    // listed.
    for (int f = kFunctions; f >= 1; --f)
        xml += "  <F f=\"" + std::to_string(f) + "\"/>\n";
    xml += "</y>\n</c>\n";
    return xml;
}

struct ModelFiles {
    std::filesystem::path folder;
    std::u16string xml;
    std::u16string image;

    ModelFiles()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("zq-model-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::path xmlPath = folder / "model.xml";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the handler loads it.
        std::ofstream(xmlPath) << SyntheticModel();
        xml = zq::Utf8ToWide(xmlPath.string());
        image = zq::Utf8ToWide((folder / "model.bin").string());
        UICore::CModelInfoXmlHandler handler;
        UICore::CModelInfoBinHandler compiled;
        // Order matters here: the image is built from the loaded XML and saved from the built
        // image, and the first step to fail skips the rest.
        if (handler.Load(xml.c_str()) != S_OK || compiled.BuildFromXml(&handler) != S_OK ||
            !compiled.SaveFile(image.c_str()))
            throw std::runtime_error("cannot prepare the benchmark model");
    }
    ~ModelFiles() { std::filesystem::remove_all(folder); }
};

ModelFiles& Files()
{
    // Built on the first call, whichever benchmark makes it, and removed at process exit.
    static ModelFiles files;
    return files;
}

void BM_LoadModelFromImage(benchmark::State& state)
{
    const std::u16string& path = Files().image;
    for (auto _ : state) {
        // A new handler on each pass, so nothing loaded earlier is reused.
        UICore::CModelInfoBinHandler image;
        if (image.LoadFile(path.c_str(), 0) != S_OK)
            state.SkipWithError("image did not load");
        std::vector<DWORD> priority;
        image.GetPriorityList(&priority);
        benchmark::DoNotOptimize(priority.data());
    }
}
BENCHMARK(BM_LoadModelFromImage)->Unit(benchmark::kMicrosecond);

void BM_ParseModelFromXml(benchmark::State& state)
{
    const std::u16string& path = Files().xml;
    for (auto _ : state) {
        UICore::CModelInfoXmlHandler xml;
        if (xml.Load(path.c_str()) != S_OK)
            state.SkipWithError("XML did not load");
        // Reads the same priority data as the image benchmark does, so that both end at a
        // comparable point.
        zq::xml::XmlNodeList priority = xml.Root().selectNodes(u"./y/F");
        benchmark::DoNotOptimize(priority.length());
    }
}
BENCHMARK(BM_ParseModelFromXml)->Unit(benchmark::kMicrosecond);

void BM_CompileModelFromXml(benchmark::State& state)
{
    UICore::CModelInfoXmlHandler xml;
    // Parsed once before the loop, which leaves only the compilation in the measured time.
    if (xml.Load(Files().xml.c_str()) != S_OK)
        state.SkipWithError("XML did not load");
    for (auto _ : state) {
        UICore::CModelInfoBinHandler image;
        benchmark::DoNotOptimize(image.BuildFromXml(&xml));
    }
}
BENCHMARK(BM_CompileModelFromXml)->Unit(benchmark::kMicrosecond);

} // namespace
