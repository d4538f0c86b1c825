// The framework tests' own style template (tests/data/ui/UIFRAME.XML) over a
// small model, with its resource module (uiframe.zqrc) as the string and the
// image module, and a data source whose printer words and available items
// the test sets, for evaluating the template's condition lists.
#pragma once

#include <set>
#include <string>

#include "datamgr/MessageDataSource.h"
#include "settings/UICore.h"
#include "tests/ui_resources/UIResourcesFixture.h"

namespace zq::test {

inline std::string FrameStyleTemplate()
{
    std::ifstream in(std::filesystem::path(ZQ_TEST_DATA_DIR) / "ui" / "UIFRAME.XML", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Function 26 names its elements through resource ids (second texts by
// region); 30 offers only element 3; 31 has flagged elements; 14 is an
// integer; item 611 is a UI sub-function.
inline std::string FrameModelSections()
{
    return "<i><u><J i=\"611\"/></u></i><f>"
           "<F f=\"26\" t=\"0\" F=\"0x10000\" b=\"26000\">"
           "<E e=\"1\" D=\"t\" r=\"1\" sr=\"101\"/>"
           "<E e=\"2\" r=\"2\" sr=\"103\" srJ=\"102\"/>"
           "<E e=\"3\" r=\"3\" se=\"4\" sr=\"103\"/></F>"
           "<F f=\"6\" t=\"0\"><E e=\"1\"/><E e=\"2\" D=\"t\"/></F>"
           "<F f=\"30\" t=\"0\"><E e=\"1\" E=\"f\"/><E e=\"2\" E=\"f\"/><E e=\"3\" D=\"t\"/></F>"
           "<F f=\"31\" t=\"0\"><E e=\"1\" F=\"0x5\" D=\"t\"/><E e=\"2\" F=\"0x2\"/></F>"
           "<F f=\"14\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"1\" x=\"99\">1</V></E></F>"
           "</f>";
}

// The frame's resource module under path ids 6 and 7.
inline std::map<FileUtil::FilePathId, std::string> FrameFiles()
{
    auto files = UIFiles();
    files[6] = BuiltModule("zquiframeres").string();
    files[7] = BuiltModule("zquiframeres").string();
    return files;
}

class FrameSummary : public DataMgr::ILogPrinterSummary {
public:
    DWORD GetLaunchFlags() override { return 0; }
    BOOL GetInkEntry(DWORD, DWORD*, DWORD*, LPWSTR, DWORD) override { return FALSE; }
    DWORD GetPrinterType() override { return printerType; }
    DWORD GetPrinterCapsCommon() override { return capsCommon; }
    DWORD GetLineCaps1() override { return caps1; }
    DWORD GetLineCaps2() override { return caps2; }

    DWORD printerType = 1;
    DWORD capsCommon = 0;
    DWORD caps1 = 0;
    DWORD caps2 = 0;
};

// What the condition evaluators read of a data manager.
class FrameSource : public DataMgr::IMessageDataSource {
public:
    UICore::CUICore* GetUICore() override { return engine; }
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return nullptr; }
    IUIResource* GetUIResource() override { return nullptr; }
    IUIResource* GetLightUIResource() override { return nullptr; }
    UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() override { return nullptr; }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override { return &summary; }
    DWORD GetItemValue(DWORD id, DWORD) override
    {
        DWORD eid = 0;
        engine->GetCurrentElementId(id, &eid, 0);
        return eid;
    }
    BOOL IsItemAvailable(DWORD id) override { return available.count(id) ? TRUE : FALSE; }

    UICore::CUICore* engine = nullptr;
    FrameSummary summary;
    std::set<DWORD> available;
};

class FrameTemplateFixture : public UIResourcesFixture {
protected:
    void SetUp() override
    {
        UIResourcesFixture::SetUp();
        WriteStyle(FrameStyleTemplate());
        ASSERT_EQ(OpenSections(FrameModelSections()), S_OK);
        source.engine = engine.get();
    }

    FolderPaths framePaths{dir.path(), FrameFiles()};
    FrameSource source;
};

} // namespace zq::test
