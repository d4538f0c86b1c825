// A data manager as the message functions see it, over a validating engine
// on a small model, the driver's style template, the full and light UI
// resources of the stand-in modules and a logical-printer summary whose words
// the test sets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "datamgr/DataManagerHelpers.h"
#include "datamgr/MessageDataSource.h"
#include "settings/CoreFunction.h"
#include "settings/UICoreDataValidater.h"
#include "tests/settings/ValidatorFixture.h"
#include "tests/uires/UIResourcesFixture.h"
#include "uires/LightUIResourceUniv.h"
#include "uires/UIResourceUniv.h"
#include "uires/UIStyleTemplateManager.h"

namespace zq::test {

class TestLogPrinter : public DataMgr::ILogPrinterSummary {
public:
    DWORD GetLaunchFlags() override { return capsCommon; }
    DWORD GetUIFlags() const override { return uiFlags; }
    BOOL GetInkEntry(DWORD, DWORD*, DWORD*, LPWSTR, DWORD) override { return FALSE; }
    DWORD GetPrinterType() const override { return printerType; }
    DWORD GetPrinterCapsCommon() const override { return capsCommon; }
    DWORD GetLineCaps1() const override { return lineCaps1; }
    DWORD GetLineCaps2() const override { return lineCaps2; }
    DWORD GetDefaultGamma() const override { return defaultGamma; }

    DWORD printerType = 1;
    DWORD capsCommon = 0;
    DWORD lineCaps1 = 0;
    DWORD lineCaps2 = 0;
    DWORD defaultGamma = 0;
    // The UI flag word (presets without icons, the current-settings popup
    // opened with the sheet).
    DWORD uiFlags = 0;
};

class TestMessageSource : public DataMgr::IMessageDataSource {
public:
    UICore::CUICore* GetUICore() override { return engine; }
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return hasPrinterInfo ? &printerInfo : nullptr; }
    IUIResource* GetUIResource() override { return uiResource; }
    IUIResource* GetLightUIResource() override { return lightUIResource; }
    UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() override { return templates; }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override { return hasLogPrinter ? &logPrinter : nullptr; }
    DWORD GetItemValue(DWORD id, DWORD) override { return engine ? DataMgr::CurrentItemValue(*engine, id) : 0; }
    BOOL IsItemAvailable(DWORD id) override { return available.count(id) ? TRUE : FALSE; }

    UICore::CUICore* engine = nullptr;
    PRINTER_INFO_2W printerInfo{};
    bool hasPrinterInfo = true;
    IUIResource* uiResource = nullptr;
    IUIResource* lightUIResource = nullptr;
    UIRes::CUIStyleTemplateManager* templates = nullptr;
    TestLogPrinter logPrinter;
    bool hasLogPrinter = true;
    std::set<DWORD> available;
};

// Functions the driver's messages name: 6 colour mode, 40 stamp, 26 media
// type (its element 3 has no name); 30 offers only element 3 (the others are
// disabled); 31 has flagged elements; 14 is an integer.
inline std::string MessageModelSections()
{
    return "<f>"
           "<F f=\"6\" t=\"0\" r=\"20006\" b=\"30000\"><E e=\"1\" r=\"1\"/><E e=\"2\" r=\"2\" D=\"t\"/></F>"
           "<F f=\"40\" t=\"0\" r=\"20040\" b=\"30400\"><E e=\"0\" r=\"0\" D=\"t\"/><E e=\"3\" r=\"3\"/>"
           "<E e=\"9999\" r=\"9999\"/></F>"
           "<F f=\"26\" t=\"0\" r=\"20026\" b=\"30260\"><E e=\"1\" r=\"1\" D=\"t\"/><E e=\"2\" r=\"2\"/><E "
           "e=\"3\"/></F>"
           "<F f=\"30\" t=\"0\"><E e=\"1\" E=\"f\"/><E e=\"2\" E=\"f\"/><E e=\"3\" D=\"t\"/></F>"
           "<F f=\"31\" t=\"0\"><E e=\"1\" F=\"0x5\" D=\"t\"/><E e=\"2\" F=\"0x2\"/><E e=\"3\"/></F>" +
           IntFunction(14, 1, 99, 3) + "</f>";
}

class MessageFixture : public UIResourcesFixture {
protected:
    std::unique_ptr<UICore::CUICore> MakeEngine() override { return std::make_unique<UICore::CUICoreDataValidater>(); }
    void SetUp() override
    {
        UIResourcesFixture::SetUp();
        ASSERT_EQ(OpenSections(MessageModelSections()), S_OK);
        ASSERT_EQ(templates.Initialize(printer, &uiPaths, engine.get(), 0), 1);
        ASSERT_EQ(full.Initialize(&templates, &uiPaths), 1);
        ASSERT_EQ(light.Initialize(engine.get(), &uiPaths, 0), 1);
        source.engine = engine.get();
        source.printerInfo.pPrinterName = const_cast<LPWSTR>(u"Office");
        source.uiResource = &full;
        source.lightUIResource = &light;
        source.templates = &templates;
    }

    UIRes::CUIStyleTemplateManager templates;
    UIRes::CUIResourceUniv full;
    UIRes::CLightUIResourceUniv light;
    TestMessageSource source;
};

} // namespace zq::test
