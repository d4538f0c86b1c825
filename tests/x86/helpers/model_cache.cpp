// The settings engine's compiled model cache, written or read the way its
// loader does it, by the build this helper belongs to; the cross-bitness tests
// run the helper of either build on one folder.
//
//   model_cache write MODEL.XML FOLDER   puts the model in FOLDER as the driver's
//                                        XML; the loader compiles it into the cache
//   model_cache read FOLDER              the loader reads FOLDER's cache; prints
//                                        where the model came from and what it holds
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/WideString.h"
#include "settings/CoreFunction.h"
#include "settings/ModelInfo.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/settings/FolderPaths.h"

namespace fs = std::filesystem;

namespace {

// The loader's files, all in one folder.
zq::test::FolderPaths LoaderPaths(const fs::path& folder)
{
    return zq::test::FolderPaths(folder, {{18, "model.cache"}, {1, "model.xml"}, {21, "driver/model.xml"}});
}

int Fail(const std::string& why)
{
    std::cerr << "model_cache: " << why << "\n";
    return 1;
}

int Write(const fs::path& model, const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder / "driver", ec);
    if (ec || !fs::copy_file(model, folder / "driver" / "model.xml", fs::copy_options::overwrite_existing, ec))
        return Fail("cannot copy " + model.string() + " into " + folder.string() + ": " + ec.message());
    auto paths = LoaderPaths(folder);
    UICore::CModelInfo info;
    if (info.Load(nullptr, &paths, nullptr, 0) != 1 || !info.LoadedFromXml())
        return Fail("the loader did not compile " + model.string());
    if (!fs::exists(folder / "model.cache"))
        return Fail("the loader wrote no cache");
    return 0;
}

int Read(const fs::path& folder)
{
    auto paths = LoaderPaths(folder);
    UICore::CModelInfo info;
    if (info.Load(nullptr, &paths, nullptr, 0) != 1)
        return Fail("the loader could not load the model of " + folder.string());
    const auto* image = dynamic_cast<const UICore::CModelInfoBinHandler*>(info.ModelSource());
    if (info.LoadedFromXml() || !image)
        return Fail("the loader did not take the cache of " + folder.string());
    UICore::FunctionMap functions;
    if (info.BuildFunctionMap(&functions, nullptr, 0, 0, u'W', nullptr) != 1)
        return Fail("the cached model has no functions");
    UICore::CModelInfoXmlHandler document;
    if (image->ConvertToXml(&document) != S_OK)
        return Fail("the cache does not convert back to a document");
    std::cout << "version " << info.Version() << "\ncustom version " << info.CustomVersion() << "\ncategory "
              << info.PrinterCategory() << "\nfunctions";
    for (const auto& [fid, function] : functions)
        std::cout << ' ' << fid;
    std::cout << "\n" << zq::WideToUtf8(document.Document()->xml()) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
        return Write(argv[2], argv[3]);
    if (mode == "read" && argc == 3)
        return Read(argv[2]);
    return Fail("usage: model_cache write MODEL.XML FOLDER | model_cache read FOLDER");
}
