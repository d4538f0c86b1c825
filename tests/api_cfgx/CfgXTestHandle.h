// A configuration-API handle for the document tests: a configuration folder
// of the system root (C:\Config) holding a CfgX and a USTX document, the two
// documents opened by the XPath data handler, and a settings model loaded from
// the same CfgX, standing in for the data manager's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/ConfigHandleContext.h"
#include "platform/FileApi.h"
#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"
#include "services/FilePath.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

inline constexpr char16_t kConfigFolder[] = u"C:\\Config";
inline constexpr char16_t kCfgXName[] = u"ZQCFGXI.XML";
inline constexpr char16_t kUstXName[] = u"ZQUSTX.XML";
inline constexpr char16_t kModelName[] = u"model.xml";

inline std::string DriverDataFile(const char* name)
{
    return zq::test::ReadFileBytes(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / name);
}

// Wraps sections in the root of a configuration (c) or style template (s).
inline std::string ConfigDocument(const std::string& sections, const char* root = "c")
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root +
           " xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\" ctmver=\"1\" pc=\"1\">\n" + sections +
           "\n</" + root + ">\n";
}

inline std::u16string ConfigPath(const char16_t* name) { return std::u16string(kConfigFolder) + u"\\" + name; }

// Path id 1 (the model XML) is a file of the configuration folder.
class ConfigFolderPaths : public IFilePath {
public:
    int GetPath(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR) override
    {
        return id == kModelXmlId && zq::WideCopyBounded(buffer, capacity, ConfigPath(modelName)) ? 1 : 0;
    }
    int GetFolder(FileUtil::FilePathId, LPWSTR, DWORD, LPCWSTR) override { return 0; }
    int GetIniString(FileUtil::FilePathId, LPWSTR, DWORD) override { return 0; }
    int GetDataFolder(LPCWSTR, LPWSTR, DWORD) override { return 0; }
    int IsLocationModeSet() override { return 1; }
    int IsLocationModeNot1() override { return 0; }
    int IsLocationMode2() override { return 0; }

    const char16_t* modelName = kCfgXName;

private:
    static constexpr FileUtil::FilePathId kModelXmlId = 1;
};

class TestHandle : public CFGXAPI::IConfigHandleContext {
public:
    CFGXAPI::CCfgXUstXDataHandler* GetDataHandler() override { return documents.get(); }
    bool HasDataManager() override { return dataManager; }
    UICore::CUICore* GetSettingsModel() override { return model.get(); }

    std::unique_ptr<CFGXAPI::CCfgXUstXDataHandler> documents;
    std::unique_ptr<UICore::CUICore> model;
    bool dataManager = true;
};

class CfgXHandleFixture : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(HostPathOf(kConfigFolder)); }

    static void WriteConfigFile(const char16_t* name, const std::string& text)
    {
        WriteFileBytes(HostPathOf(ConfigPath(name).c_str()), text);
    }
    static std::string ReadConfigFile(const char16_t* name)
    {
        return ReadFileBytes(HostPathOf(ConfigPath(name).c_str()));
    }

    // Writes the documents (the driver's samples when empty) and opens the
    // handle on them; withModel also loads the settings model, from the CfgX
    // or from a model text of its own.
    void Open(const std::string& cfgx = {}, const std::string& ustx = {}, bool withModel = true,
              const std::string& model = {})
    {
        paths.modelName = model.empty() ? kCfgXName : kModelName;
        if (!model.empty())
            WriteConfigFile(kModelName, model);
        WriteConfigFile(kCfgXName, cfgx.empty() ? DriverDataFile("ZQCFGXI.XML") : cfgx);
        WriteConfigFile(kUstXName, ustx.empty() ? DriverDataFile("ZQUSTX.XML") : ustx);
        handle.documents = std::make_unique<CFGXAPI::CCfgXUstXDataHandler>();
        ASSERT_TRUE(handle.documents->Open(ConfigPath(kCfgXName).c_str(), ConfigPath(kUstXName).c_str()));
        if (!withModel)
            return;
        handle.model = std::make_unique<UICore::CUICore>();
        ASSERT_EQ(
            handle.model->Initialize(nullptr, &paths, nullptr, nullptr, 0, u'W', UICore::ModelLoadFlags::NoCacheWrite),
            S_OK);
    }

    CFGXAPI::CCfgXUstXDataHandler& Documents() { return *handle.documents; }

    // The CfgX document as SaveConfiguration writes it, parsed again.
    std::unique_ptr<xml::XmlDocument> SavedCfgX()
    {
        const char16_t savedName[] = u"saved.xml";
        EXPECT_TRUE(Documents().SaveConfiguration(kConfigFolder, savedName));
        auto document = std::make_unique<xml::XmlDocument>();
        EXPECT_TRUE(document->load(ConfigPath(savedName)));
        return document;
    }
    // The node a selection finds from the saved CfgX's root, as XML text
    // ("" when there is none).
    std::string SavedNode(const std::u16string& query)
    {
        std::unique_ptr<xml::XmlDocument> saved = SavedCfgX();
        xml::XmlNode node = saved->documentElement().selectSingleNode(query);
        return node ? WideToUtf8(node.xml()) : std::string();
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    ConfigFolderPaths paths;
    TestHandle handle;
};

} // namespace zq::test
