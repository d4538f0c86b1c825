// The generic controls over the dialog tests' framework: a model with one
// function for each control of the gallery dialog (700), the mirrored
// dialog (740) and the indicators (750), a sub-manager that answers the
// indicator records as the ink line does, and helpers that run a dialog of
// the template and find its controls.
#pragma once

#include <functional>
#include <string>

#include "platform/SystemInfo.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/TestControls.h"

namespace zq::test {

// Functions 60 to 85 of the gallery and its variants, the indicator functions (3, 6, 15 to
// 19, 459, 465), the length unit (109), administrator access (110) and the
// change flags (119).
inline std::string ControlsModelSections()
{
    // D="t" marks the element a function starts with, so offOn(60) gives <F f="60" t="0"> with the
    // elements 0 and 1 and starts at 0.
    auto list = [](int fid, const std::string& elements) {
        return "<F f=\"" + std::to_string(fid) + "\" t=\"0\">" + elements + "</F>";
    };
    auto offOn = [&](int fid) { return list(fid, "<E e=\"0\" D=\"t\"/><E e=\"1\"/>"); };
    // An integer function has one element, whose V holds the minimum in n, the maximum in x and
    // the default as its text. The last argument is spliced into the E tag behind its other
    // attributes, so it has to begin with a space, as the unit " U=\"5\"" of function 67 does.
    auto integer = [](int fid, int minimum, int maximum, int value, const std::string& element = "") {
        return "<F f=\"" + std::to_string(fid) + "\" t=\"2\"><E e=\"0\" D=\"t\"" + element + "><V n=\"" +
               std::to_string(minimum) + "\" x=\"" + std::to_string(maximum) + "\">" + std::to_string(value) +
               "</V></E></F>";
    };
    auto name = [](const std::string& text) { return "<N li=\"1033\">" + text + "</N>"; };
    std::string f;
    f += list(3, "<E e=\"3\"/><E e=\"4\" D=\"t\"/><E e=\"5\"/><E e=\"6\"/>");
    f += list(6, "<E e=\"1\"/><E e=\"2\" D=\"t\"/>");
    for (int fid : {15, 17, 18, 19, 60, 61, 109})
        f += offOn(fid);
    f += list(16, "<E e=\"1\" D=\"t\"/><E e=\"2\"/>");
    f += list(62, "<E e=\"1\" D=\"t\"/><E e=\"2\"/><E e=\"3\"/>");
    f += list(63, "<E e=\"1\" D=\"t\" c=\"7400\">" + name("Plain") + "</E><E e=\"2\" c=\"7401\">" + name("Glossy") +
                      "</E><E e=\"3\">" + name("Matte") + "</E>");
    f += "<F f=\"64\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"21\">Draft</S></E></F>";
    f += integer(65, -50, 100, 10);
    f += integer(66, 0, 999, 20);
    // U is the step of the slider over this function: one line of the track bar moves the value by
    // 5.
    f += integer(67, 0, 100, 50, " U=\"5\"");
    // The ids have gaps, so a test can tell a slider's position from the element's id: position 2
    // stands for element 9.
    f += list(68, "<E e=\"3\" D=\"t\"/><E e=\"7\"/><E e=\"9\"/><E e=\"12\"/>");
    // E="f" makes element 2 unselectable. The list box leaves it out, and its second entry is
    // element 3.
    f += list(69, "<E e=\"1\" D=\"t\">" + name("One") + "</E><E e=\"2\" E=\"f\">" + name("Two") + "</E><E e=\"3\">" +
                      name("Three") + "</E>");
    f += list(70, "<E e=\"1\" D=\"t\"/><E e=\"2\"/>");
    f += list(71, "<E e=\"1\" D=\"t\" IM=\"7402\">" + name("Small") + "</E><E e=\"2\" IM=\"7402\" imd=\"7400\">" +
                      name("Large") + "</E>");
    // There is no element 4. The level slider still runs from 1 to 5, and its test asks about the
    // missing id.
    f += list(72, "<E e=\"1\" D=\"t\"/><E e=\"2\"/><E e=\"3\"/><E e=\"5\"/>");
    f += "<F f=\"74\" t=\"4\"><E e=\"0\" D=\"t\" U=\"3\" n=\"0\" x=\"5\"><S g=\"30\"></S></E></F>";
    f += "<F f=\"75\" t=\"4\"><E e=\"0\" D=\"t\" U=\"1\" n=\"0\" x=\"4\"><S g=\"30\"></S></E></F>";
    f += integer(76, 0, 999, 105);
    f += integer(77, -10, 10, 0);
    // Both the maximum and the default are above 65535, so a bound or a position cut to 16 bits
    // would show as another number.
    f += integer(78, 0, 100000, 70000);
    f += list(79, "<E e=\"1\" D=\"t\" R=\"255\" G=\"0\" B=\"0\"/><E e=\"2\" R=\"0\" G=\"0\" B=\"255\"/>");
    f += list(80, "<E e=\"1\" D=\"t\" R=\"255\" G=\"0\" B=\"0\"/><E e=\"2\" R=\"0\" G=\"255\"/>");
    f += integer(81, -127, 2540, 0);
    f += "<F f=\"82\" t=\"4\"><E e=\"0\" D=\"t\" d=\"5101\"><S g=\"60\">stored</S></E></F>";
    f += list(84, "<E e=\"1\" D=\"t\" E=\"f\"/><E e=\"2\"/><E e=\"3\"/>");
    f += integer(85, -5, 20, 0);
    f += list(459, "<E e=\"1\" D=\"t\"/><E e=\"2\"/>");
    f += list(465, "<E e=\"0\" D=\"t\"/><E e=\"1\"/>");
    f += "<F f=\"110\" t=\"0\"><E e=\"0\"/><E e=\"1\" D=\"t\"/></F>";
    f += IntFunction(119, 0, 0x7FFFFFFF, 0);
    return "<f>" + f + "</f>";
}

// The ink line's records of the indicators and its fixed-quality answer.
class IndicatorSubManager : public TestSubManager {
public:
    IndicatorSubManager() : TestSubManager(0, nullptr) {}

    void GetQualityIconIds(UIProc::IdRecord r) override
    {
        Copy(r, {6956, 6957, 6962, 6958, 6959, 6960, 6963, 6961, 6955});
    }
    // Read at each call, so a test can change the answer through the fixture's pointer at any
    // time.
    int IsFixedQualityIcon() override { return fixedQuality ? 1 : 0; }
    void GetDirectionIconIds(UIProc::IdRecord r) override
    {
        // The record takes pairs, and the second half of the loop condition keeps a pair whole:
        // pair 3 puts 7123 at index 6 and 7131 at index 7, while a record of five words gets two
        // pairs and keeps its last word as it was.
        for (std::size_t i = 0; i < 8 && 2 * i + 1 < r.size(); ++i) {
            r[2 * i] = static_cast<WORD>(7120 + i);
            r[2 * i + 1] = static_cast<WORD>(7128 + i);
        }
    }
    void GetPageOrderIconIds(UIProc::IdRecord r) override { Copy(r, {3203, 3205, 3202, 3204, 3209, 3211, 3208, 3210}); }
    void GetSortIconIds(UIProc::IdRecord r) override { Copy(r, {57472, 57473, 57471}); }

    bool fixedQuality = false;

private:
    // Fills the record from the front in the order given. Ids that do not fit are dropped, and
    // words beyond the last id keep what they held.
    static void Copy(UIProc::IdRecord record, std::initializer_list<WORD> ids)
    {
        std::size_t i = 0;
        for (WORD id : ids)
            if (i < record.size())
                record[i++] = id;
    }
};

// A test first changes the template if it needs to, then calls OpenControls and then RunWith. The
// values are read from the engine and the data manager, the texts from the windows, so both sides
// of a control can be compared.
class ControlsFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        auto sub = std::make_unique<IndicatorSubManager>();
        // Taken before the move, which leaves the unique_ptr empty; the object itself stays at its
        // address.
        indicators = sub.get();
        pendingSubManagers.push_back(std::move(sub));
    }
    void TearDown() override
    {
        // Puts back a Windows version that a test has set, so that the next test does not start
        // with it.
        zq::platform::ResetReportedWindowsVersion();
        FrameworkFixture::TearDown();
    }
    // The fixture's template with one text replaced, so that a test binds a
    // control of the gallery to another function or type.
    void ReplaceInTemplate(const std::string& from, const std::string& to)
    {
        // The text must match the template exactly, with its spaces and the order of its
        // attributes, and only the first match is replaced. If it is missing, the assertion leaves
        // just this helper: the test is marked as failed but goes on with the style it had.
        std::string xml = DialogStyleTemplate();
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
        WriteStyle(xml);
    }
    bool OpenControls() { return Open(ControlsModelSections()); }

    // Runs the dialog with the script; its result.
    int RunWith(WORD dialogId, const std::function<void(HWND)>& script)
    {
        // Tells a dialog that never opened from one whose script passed. Without it the checks in
        // the script would be skipped in silence.
        bool ran = false;
        // The script has to be set before RunDialog, which returns only when the dialog has ended.
        // That is also why the lambda may hold the locals by reference.
        zq::ui::SetDialogScript(dialogId, [&](HWND dialog) {
            ran = true;
            script(dialog);
            // A script may have closed the dialog itself. Otherwise it is ended here, even after a
            // failed ASSERT in the script, since that returns from the script alone; the result is
            // then IDCANCEL.
            if (IsWindow(dialog))
                EndDialog(dialog, IDCANCEL);
        });
        const int result = manager->RunDialog(nullptr, package.get(), dialogId);
        EXPECT_TRUE(ran) << "dialog " << dialogId << " was not shown";
        return result;
    }
    template <typename Control>
    static Control* ControlOf(HWND dialog, DWORD id)
    {
        // Null when the window has no dialog object, when the id has no control and when the
        // control is of another class, so callers assert the pointer before they use it.
        UIProc::CDialogCommon* object = DialogOf(dialog);
        return object ? dynamic_cast<Control*>(object->FindControl(id)) : nullptr;
    }
    DWORD Value(DWORD fid) { return data->GetItemValue(fid, 0); }
    // Values are held as DWORD; the cast brings back the sign, so a stored 4294967246 reads as
    // -50.
    LONG IntValue(DWORD fid) { return static_cast<LONG>(data->GetItemValue(fid, 0)); }
    std::u16string StringValue(DWORD fid)
    {
        // Zeroed first, so the result is an empty string if nothing is written. The returned
        // string ends at the first NUL.
        WCHAR buffer[64] = {};
        engine->GetStringValue(fid, buffer, 64, nullptr, 0);
        return buffer;
    }
    static std::u16string Text(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }
    static SIZE ClientSize(HWND window)
    {
        RECT r{};
        GetClientRect(window, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    // Not owned: the object belongs to the unique_ptr that SetUp hands on.
    IndicatorSubManager* indicators = nullptr;
};

} // namespace zq::test
