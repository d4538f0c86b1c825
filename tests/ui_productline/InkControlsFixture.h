// The ink line's setting controls on a dialog of the test's own: the
// product-line model with the test's functions added, a style template of
// one dialog holding the test's controls and an OK button, the ink line's
// control rows, and a data manager that keeps a quiet-mode choice as the
// line data managers do.
#pragma once

#include <functional>
#include <regex>
#include <string>

#include "platform/ui/UiDriver.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/productline/InkControlFactories.h"
#include "ui/productline/QuietModeChoice.h"

namespace zq::test {

class QuietModeData : public ProductLineData, public UIProc::IQuietModeChoice {
public:
    int GetQuietModeChoice() override { return choice; }
    void SetQuietModeChoice(int element) override { choice = element; }
    int ReadStoredQuietMode() override { return stored; }

    int choice = 0;
    int stored = 0;
};

inline std::string InkTemplate(int dialogId, const std::string& controls, const std::string& messages = "")
{
    const std::string page = "<PS DI=\"" + std::to_string(dialogId) + "\"/>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO>)" + page +
           "</DO><DE>" + page + "</DE><DI><DG DI=\"" + std::to_string(dialogId) + "\">" + controls +
           "<CL CL=\"1\" T=\"17\"/></DG></DI><MI>" + messages + "</MI></s>";
}

class InkControlsFixture : public ProductLineFixture {
protected:
    static constexpr WORD kDialog = 2100;

    std::unique_ptr<TestUIDataManager> MakeDataManager() override { return std::make_unique<QuietModeData>(); }

    // The ink line's model with the functions added (in place of the line's
    // own of the same id), and the dialog of the controls.
    bool OpenInk(const std::string& functions, const std::string& controls, const std::string& messages = "",
                 const std::string& prohibitions = "", const std::string& priorities = "")
    {
        WriteStyle(InkTemplate(kDialog, controls, messages));
        std::string line = ProductLineFunctions(1);
        const std::regex given("<F f=\"([0-9]+)\"");
        for (auto it = std::sregex_iterator(functions.begin(), functions.end(), given); it != std::sregex_iterator();
             ++it)
            line = std::regex_replace(line, std::regex("<F f=\"" + (*it)[1].str() + "\".*?</F>"), "");
        std::string sections = DialogModelSections();
        sections.replace(sections.find("<f>"), 3, "<f>" + line + functions);
        sections.replace(sections.find("<p>"), 3, "<p>" + prohibitions);
        sections.replace(sections.find("<y>"), 3, "<y>" + priorities);
        if (!Open(sections))
            return false;
        overlay = std::make_unique<OverlayResources>(&resources);
        data->uiResource = overlay.get();
        data->logPrinter.capsCommon = kMarkedMedia;
        auto inkOwned = std::make_unique<UIProc::CUIProcManagerInk>();
        ink = inkOwned.get();
        manager->AddSubManager(std::move(inkOwned));
        ink->Initialize(data);
        UIProc::RegisterInkControlFactories(UIProc::InkLineFactories());
        quiet = dynamic_cast<QuietModeData*>(data);
        return quiet != nullptr;
    }
    // Runs the dialog with the script and ends it with OK or Cancel; the
    // dialog's result.
    int RunWith(const std::function<void(HWND)>& script, bool ok)
    {
        bool ran = false;
        zq::ui::SetDialogScript(kDialog, [&](HWND dialog) {
            ran = true;
            script(dialog);
            if (ok && IsWindow(dialog))
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK))) << "the OK button";
            else if (IsWindow(dialog))
                EndDialog(dialog, IDCANCEL);
        });
        const int result = manager->RunDialog(nullptr, package.get(), kDialog);
        EXPECT_TRUE(ran) << "the dialog was not shown";
        return result;
    }
    template <typename Control>
    static Control* ControlOf(HWND dialog, DWORD id)
    {
        UIProc::CDialogCommon* object = DialogOf(dialog);
        return object ? dynamic_cast<Control*>(object->FindControl(id)) : nullptr;
    }
    DWORD Value(DWORD fid) { return data->GetItemValue(fid, 0); }
    static bool IsChecked(HWND dialog, int id)
    {
        return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    QuietModeData* quiet = nullptr;
};

} // namespace zq::test
