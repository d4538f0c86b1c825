// A loaded settings engine for tests: the model file (one of the sample
// models, or a small model written by the test) is placed where the loader
// finds the driver's own model XML, on a fresh system root with a fixed
// locale (en-US: inch units, North America).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

// The loader's files, all under the fixture's folder.
inline std::map<FileUtil::FilePathId, std::string> EngineFiles()
{
    return {{18, "model.cache"}, {1, "model.xml"},         {21, "driver/model.xml"}, {19, "user.bin"},
            {42, "difference"},  {23, "merged/model.xml"}, {57, "delta.xml"}};
}

inline std::string SampleModelText(const char* name)
{
    std::ifstream in(std::filesystem::path(ZQ_TEST_DATA_DIR) / "models" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps the sections of a small model (function, prohibition and priority
// sections, items) in the model's root element.
inline std::string ModelDocument(const std::string& sections, int category = 1)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<c xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\" ctmver=\"1\" pc=\"" +
           std::to_string(category) + "\">\n" + sections + "\n</c>\n";
}

struct EngineOpenOptions {
    DWORD openFlags = UICore::ModelLoadFlags::NoCacheWrite;
    const std::vector<DWORD>* functionIds = nullptr;
    WCHAR region = u'W';
    DWORD consoleUser = 0;
    HANDLE printer = nullptr;
    FileUtil::CUCFileManager* userFiles = nullptr;
};

class EngineFixture : public ::testing::Test {
protected:
    // Writes the model text as the driver's model XML and initialises a new
    // engine on it; the engine's Initialize result.
    HRESULT OpenModelText(const std::string& xml, const EngineOpenOptions& options = {})
    {
        const std::filesystem::path file = paths.File("driver/model.xml");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << xml;
        engine = MakeEngine();
        return engine->Initialize(options.printer, &paths, options.userFiles, options.functionIds, options.consoleUser,
                                  options.region, options.openFlags);
    }
    HRESULT OpenSampleModel(const char* name, const EngineOpenOptions& options = {})
    {
        return OpenModelText(SampleModelText(name), options);
    }
    // Small models: the sections only.
    HRESULT OpenSections(const std::string& sections, const EngineOpenOptions& options = {})
    {
        return OpenModelText(ModelDocument(sections), options);
    }

    UICore::CUICore& LoadInk()
    {
        EXPECT_EQ(OpenSampleModel("ink_model.xml"), S_OK);
        return *engine;
    }
    UICore::CUICore& LoadPage()
    {
        EXPECT_EQ(OpenSampleModel("page_model.xml"), S_OK);
        return *engine;
    }

    // A test of a derived engine overrides this.
    virtual std::unique_ptr<UICore::CUICore> MakeEngine() { return std::make_unique<UICore::CUICore>(); }

    // A plain user change that must be taken: resolve, no dependency pass.
    void Select(DWORD functionId, DWORD eid)
    {
        ASSERT_EQ(engine->SetCurrentElement(functionId, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK)
            << "function " << functionId << " element " << eid;
    }
    // A text value that must be taken, its terminator counted in the length.
    void SetText(DWORD functionId, const std::u16string& text)
    {
        ASSERT_EQ(engine->SetStringValue(functionId, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0),
                  S_OK);
    }

    // The current eid of a list function, or 0xFFFFFFFF when it cannot be read.
    DWORD CurrentEid(DWORD functionId)
    {
        DWORD eid = 0xFFFFFFFF;
        return engine->GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : 0xFFFFFFFF;
    }
    // The eids of GetElementList in the given mode.
    std::vector<DWORD> ListedEids(DWORD functionId, DWORD mode = 0)
    {
        UICore::AccessorList list;
        std::vector<DWORD> eids;
        if (engine->GetElementList(functionId, &list, mode) != S_OK)
            return eids;
        for (const auto& accessor : list)
            eids.push_back(accessor.id2);
        return eids;
    }

    // The priority list, front first.
    std::vector<DWORD> PriorityOrder()
    {
        std::vector<DWORD> order;
        EXPECT_EQ(engine->GetFunctionIdList(&order, 1, 0), S_OK);
        return order;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    ScopedTempDir dir;
    FolderPaths paths{dir.path(), EngineFiles()};
    std::unique_ptr<UICore::CUICore> engine;
};

} // namespace zq::test
