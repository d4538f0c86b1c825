// The framework's fixture with the setting pages' rows, a product line that
// answers the layout controls' id records as both lines do, and helpers that
// run a dialog of a template of the test's own and find its controls.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/TestControls.h"
#include "ui/pages/PageFactories.h"

namespace zq::test {

// The id records of the layout controls.
class LayoutIdsSubManager : public TestSubManager {
public:
    LayoutIdsSubManager() : TestSubManager(1, &kActive) {}
    void GetDuplexIds(UIProc::IdRecord r) override { Copy(r, {3050, 3051, 3052, 3053, 3054, 3055, 3063, 3064}); }
    void GetLineIdsA(UIProc::IdRecord r) override { Copy(r, {4010, 4011, 4012, 4013, 4014, 4015}); }
    void GetBindingMarginIds(UIProc::IdRecord r) override { Copy(r, {3975, 3979}); }
    void GetNupOrderIds(UIProc::IdRecord r) override { Copy(r, {3921, 3922, 3923}); }
    void GetPageOrderIconIds(UIProc::IdRecord r) override { Copy(r, {3203, 3205, 3202, 3204, 3209, 3211, 3208, 3210}); }

private:
    static constexpr bool kActive = true;
    static void Copy(UIProc::IdRecord record, std::initializer_list<WORD> ids)
    {
        std::size_t i = 0;
        for (WORD id : ids)
            if (i < record.size())
                record[i++] = id;
    }
};

// A list function of the given elements, the first the default.
inline std::string ListFunction(int fid, std::initializer_list<int> elements, int defaultEid = -1)
{
    std::string f = "<F f=\"" + std::to_string(fid) + "\" t=\"0\">";
    bool first = true;
    for (int e : elements) {
        const bool isDefault = defaultEid < 0 ? first : e == defaultEid;
        f += "<E e=\"" + std::to_string(e) + "\"" + (isDefault ? " D=\"t\"" : "") + "/>";
        first = false;
    }
    return f + "</F>";
}

inline std::string IntegerFunction(int fid, int minimum, int maximum, int value)
{
    return "<F f=\"" + std::to_string(fid) + "\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"" + std::to_string(minimum) +
           "\" x=\"" + std::to_string(maximum) + "\">" + std::to_string(value) + "</V></E></F>";
}

// The functions the duplex and binding controls read.
inline std::string DuplexModel()
{
    std::string f = "<F f=\"9\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/></F>";
    f += ListFunction(16, {1, 2});
    f += ListFunction(20, {0, 1, 3});
    f += ListFunction(26, {0, 1, 2});
    f += ListFunction(27, {0, 1, 2}, 2);
    f += IntegerFunction(28, 0, 500, 127);
    f += IntegerFunction(29, 0, 500, 200);
    f += ListFunction(31, {0, 1});
    f += ListFunction(109, {0, 1});
    f += ListFunction(112, {0, 1, 2});
    f += ListFunction(117, {1, 2, 3}, 2);
    f += ListFunction(150, {0, 1});
    for (int fid : {170, 181, 182, 202})
        f += ListFunction(fid, {0, 1});
    f += ListFunction(232, {0, 1, 2});
    return f;
}

// A dialog node of the style template with its OK button.
inline std::string DialogNode(int dialogId, const std::string& controls)
{
    return "<DG DI=\"" + std::to_string(dialogId) + "\">" + controls + "<CL CL=\"1\" T=\"17\"/></DG>";
}

// A style template of the dialogs (the first one the sheets' page) and the
// messages.
inline std::string LayoutTemplate(int firstDialog, const std::string& dialogs, const std::string& messages)
{
    const std::string page = "<PS DI=\"" + std::to_string(firstDialog) + "\"/>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO>)" + page +
           "</DO><DE>" + page + "</DE><DI>" + dialogs + "</DI><MI>" + messages + "</MI></s>";
}

class LayoutControlsFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        UIProc::InstallDriverUIFactories();
    }
    bool OpenLayout(const std::string& functions, const std::string& controls, int dialogId,
                    const std::string& moreDialogs = "", const std::string& messages = "")
    {
        WriteStyle(LayoutTemplate(dialogId, DialogNode(dialogId, controls) + moreDialogs, messages));
        pendingSubManagers.push_back(std::make_unique<LayoutIdsSubManager>());
        return Open("<f>" + functions + "</f>");
    }
    // Runs the dialog with the script; its result.
    int RunWith(WORD dialogId, const std::function<void(HWND)>& script, bool ok = false)
    {
        bool ran = false;
        zq::ui::SetDialogScript(dialogId, [&](HWND dialog) {
            ran = true;
            script(dialog);
            // An ended dialog keeps its window until the dialog box returns.
            if (ok && IsWindow(dialog))
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK))) << "the OK button";
            else if (IsWindow(dialog))
                EndDialog(dialog, IDCANCEL);
        });
        const int result = manager->RunDialog(nullptr, package.get(), dialogId);
        EXPECT_TRUE(ran) << "dialog " << dialogId << " was not shown";
        if (ok) {
            EXPECT_EQ(result, IDOK);
        }
        return result;
    }
    template <typename Control>
    static Control* ControlOf(HWND dialog, DWORD id)
    {
        UIProc::CDialogCommon* object = DialogOf(dialog);
        return object ? dynamic_cast<Control*>(object->FindControl(id)) : nullptr;
    }
    DWORD Value(DWORD fid) { return data->GetItemValue(fid, 0); }
    void Set(DWORD fid, DWORD value) { data->SetItemValue(fid, value, 0, nullptr, 0, 0, 0); }
    static std::u16string Text(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }
    static std::vector<std::u16string> ComboTexts(HWND combo)
    {
        std::vector<std::u16string> out;
        const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
            std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            out.emplace_back(text.c_str());
        }
        return out;
    }
};

} // namespace zq::test
