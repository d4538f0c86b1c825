// The framework tests' own style template (tests/data/ui/UIFRAME.XML) over a
// small model, with its resource module (uiframe.zqrc) as the string and the
// image module, and the message tests' data source (its printer words and
// available items set by the test) for evaluating the condition lists.
#pragma once

#include <string>

#include "tests/datamgr/MessageFixture.h"
#include "tests/uires/UIResourcesFixture.h"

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
    TestMessageSource source;
};

} // namespace zq::test
