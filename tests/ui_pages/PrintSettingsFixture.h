// The print-setting combos over the dialog framework's fixture: the combos
// dialog (7600) of the dialog tests' resources with a style template of its
// own, a product line that answers the paper size, paper source and
// quality-name ids, and a model of the functions the combos read. Its
// engine moves the binding edge (27) back to 0 whenever the page layout
// (20, 23) changes, as the engine's layout correction does.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/TestControls.h"
#include "ui/framework/controls/Combo.h"
#include "ui/pages/PageFactories.h"

namespace zq::test {

namespace PagesId {
// These numbers are written out again in the style template's raw string, which cannot use the
// constants, so an id has to change in both places.
inline constexpr WORD Dialog = 7600, MultiPage = 7601, PaperSource = 7602, QualityCombo = 7603, QualityStatic = 7604,
                      ElementName = 7605, QualityName = 7606, PaperSize = 7607, OutputPaper = 7608, MediaType = 7609,
                      SourceSettingsDialog = 7650, CustomQualityDialog = 7651, FitToPageDialog = 7652,
                      UserPaperDialog = 7653, FitToPageCombo = 7660, SecondPaperSize = 7661, InkQualityCombo = 7610;
} // namespace PagesId

// The ids the product lines answer, with the tests' dialogs in place of the
// lines' own.
class PagesSubManager : public TestSubManager {
public:
    PagesSubManager() : TestSubManager(0, nullptr) {}
    void GetPaperSizeIds(UIProc::IdRecord r) override
    {
        // The position of an id is what tells the caller its role, so the order here matters as
        // much as the values.
        Copy(r, {PagesId::PaperSize, PagesId::SecondPaperSize, PagesId::OutputPaper, PagesId::FitToPageCombo,
                 PagesId::UserPaperDialog, PagesId::FitToPageDialog, 3334, 4638});
    }
    void GetPaperSourceIds(UIProc::IdRecord r) override
    {
        Copy(r, {PagesId::SourceSettingsDialog, 10279, 0, PagesId::SourceSettingsDialog});
    }
    void GetQualityNameTable(UIProc::IdRecord r) override
    {
        // One check guards both writes: a record of 22 entries or fewer is left wholly untouched,
        // entry 0 included. In a longer one, only entries 0 and 22 change.
        if (r.size() > 22) {
            r[0] = PagesId::CustomQualityDialog;
            r[22] = 10307;
        }
    }

private:
    static void Copy(UIProc::IdRecord record, std::initializer_list<WORD> ids)
    {
        // Fills the record from the front and drops the ids that do not fit: eight ids into a
        // record of four store the first four. In a longer record, the entries past the list keep
        // their values.
        std::size_t i = 0;
        for (WORD id : ids)
            if (i < record.size())
                record[i++] = id;
    }
};

// An engine whose layout correction puts the binding edge back to 0.
class LayoutEngine : public UICore::CUICore {
public:
    HRESULT SetCurrentElement(DWORD functionId, DWORD eid, UICore::MessageList* messages, DWORD restore,
                              DWORD dependency, DWORD front, DWORD resolve, DWORD* allApplied, DWORD reserved,
                              DWORD lockBypass) override
    {
        const HRESULT result = CUICore::SetCurrentElement(functionId, eid, messages, restore, dependency, front,
                                                          resolve, allApplied, reserved, lockBypass);
        // Runs after every successful set of 20 or 23, even one that picks the element already
        // current. The qualified call goes straight to the base class, so it does not pass through
        // this override again.
        if (result == S_OK && (functionId == 20 || functionId == 23))
            CUICore::SetCurrentElement(27, 0, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
        // The caller gets the result of its own change; that of the reset is dropped, and the null
        // message list keeps the reset out of the caller's messages.
        return result;
    }
};

inline std::string PagesStyleTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="7600"/></DO>
  <DE><PS DI="7600"/></DE>
  <DI>
    <DG DI="7600">
      <CL f="20" CL="7601" T="202"/>
      <CL f="7" CL="7602" T="319"/>
      <CL f="5" CL="7603" T="328"/>
      <CL f="5" CL="7604" T="423"/>
      <CL f="7" CL="7605" T="329"/>
      <CL f="5" CL="7606" T="330"/>
      <CL f="9" CL="7607" T="201"/>
      <CL f="35" CL="7608" T="201" F="0x20000"/>
      <CL f="1" CL="7609" T="306"/>
      <CL f="5" CL="7610" T="473"/>
      <CL CL="1" T="17"/>
    </DG>
    <DG DI="7650"><CL CL="1" T="17"/></DG>
    <DG DI="7651"><CL CL="1" T="17"/></DG>
    <DG DI="7652">
      <CL f="35" CL="7660" T="201"/>
      <CL CL="1" T="17"/>
    </DG>
    <DG DI="7653"><CL CL="1" T="17"/></DG>
  </DI>
  <MI>
    <MG m="177" CI="5010" TI="7620" BT="0" c="-2"/>
    <MG m="178" CI="5010" TI="7620" BT="0" c="-2" F="0x40"/>
    <MG m="180" CI="5010" TI="7621" BT="0" c="-2" F="0x40"/>
    <MG m="181" CI="5010" TI="7621" BT="5" c="-2" F="0x10"/>
  </MI>
</s>)";
}

// The elements of the model's list functions; a test replaces some.
inline std::map<int, std::string> PagesModelFunctions()
{
    const auto name = [](const char* text) { return std::string("<N li=\"1033\">") + text + "</N>"; };
    // Each list below marks exactly one element with D, and not necessarily the first: functions 5
    // and 110 mark element 1.
    std::map<int, std::string> f;
    f[20] = R"(<E e="0" D="t" r="7610"/><E e="1" r="7611"/><E e="2" r="7612"/>)";
    f[23] = R"(<E e="0" D="t" r="7613"/><E e="1" r="7614"/>)";
    // Element 0 has to stay in this list, because LayoutEngine sets 27 to it after a change of 20
    // or 23.
    f[27] = R"(<E e="0" D="t"/><E e="1"/><E e="2"/>)";
    f[7] = "<E e=\"1\" D=\"t\">" + name("Auto") + "</E><E e=\"2\">" + name("Tray") + "</E><E e=\"3\">" +
           name("Manual") + "</E>";
    f[136] = R"(<E e="0" D="t"/><E e="1"/>)";
    for (int fid : {821, 822, 823, 824})
        f[fid] = R"(<E e="0" D="t"/><E e="1"/><E e="2"/>)";
    f[5] = "<E e=\"0\"/><E e=\"1\" D=\"t\">" + name("Standard") + "</E><E e=\"2\">" + name("Fine") + "</E>";
    f[26] = R"(<E e="0" D="t"/><E e="1"/>)";
    f[110] = R"(<E e="0"/><E e="1" D="t"/>)";
    // Shared by functions 9 and 35, so both offer the same elements 1 to 3 and differ only in how
    // they declare element 256.
    const std::string papers = "<E e=\"1\" D=\"t\">" + name("A4") + "</E><E e=\"2\">" + name("Letter") +
                               "</E><E e=\"3\" L=\"t\">" + name("Ledger") + "</E>";
    // The 890 and 12000 here are the same numbers PagesModelSections passes for functions 10 and
    // 11; keep them in step.
    f[9] = papers + "<E e=\"256\" F2=\"1\" uk=\"890\" UK=\"12000\">" + name("Custom") + "</E>";
    f[35] = papers + "<E e=\"256\">" + name("Custom") + "</E>";
    f[34] = R"(<E e="0" D="t"/><E e="1"/><E e="2"/>)";
    f[112] = R"(<E e="0" D="t"/><E e="1"/>)";
    f[1] = "<E e=\"1\" D=\"t\" gi=\"1\">" + name("Plain") + "</E><E e=\"2\" F=\"64\" RI=\"2\" gi=\"2\">" +
           name("Photo") + "</E><E e=\"3\" gi=\"1\">" + name("Recycled") + "</E>";
    return f;
}

// `rules`: the model's prohibition section, if any.
inline std::string PagesModelSections(const std::map<int, std::string>& functions, const std::string& rules = "")
{
    std::string text = "<f>";
    for (const auto& [fid, elements] : functions)
        text += "<F f=\"" + std::to_string(fid) + "\" t=\"0\">" + elements + "</F>";
    // The integer functions are added here for every model, so the map should not hold 10, 11 or
    // 119 as well. 2100 and 2970 are the sides of A4 in tenths of a millimetre, matching the paper
    // marked with D. The rules follow the closing tag because they form a section of their own.
    return text + IntFunction(10, 890, 12000, 2100) + IntFunction(11, 890, 12000, 2970) +
           IntFunction(119, 0, 0x7FFFFFFF, 0) + "</f>" + rules;
}

class PrintSettingsFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        UIProc::InstallDriverUIFactories();
        WriteStyle(PagesStyleTemplate());
    }
    // Every test on this fixture gets the correcting engine, so a test that wants a binding edge
    // other than 0 must select 27 after 20 and 23, not before.
    std::unique_ptr<UICore::CUICore> MakeEngine() override { return std::make_unique<LayoutEngine>(); }

    bool OpenPages(const std::map<int, std::string>& functions = PagesModelFunctions(), const std::string& rules = "")
    {
        // Queued ahead of Open, which takes only the model text and so has to find the product
        // line already waiting.
        pendingSubManagers.push_back(std::make_unique<PagesSubManager>());
        return Open(PagesModelSections(functions, rules));
    }

    // Runs the combos dialog with the script; its result.
    int RunPages(const std::function<void(HWND)>& script)
    {
        // The dialog script captures this flag and the caller's script by reference, so it is
        // valid only while this call runs.
        bool ran = false;
        zq::ui::SetDialogScript(PagesId::Dialog, [&](HWND dialog) {
            ran = true;
            script(dialog);
            // The script may have closed the dialog itself, for example by pressing OK, and then
            // its own result stands. Otherwise the dialog is ended here with IDCANCEL, since
            // RunDialog would not return while it stays open.
            if (IsWindow(dialog))
                EndDialog(dialog, IDCANCEL);
        });
        const int result = manager->RunDialog(nullptr, package.get(), PagesId::Dialog);
        // Without this check, a dialog that never opened would skip all the script's expectations
        // and the test could still pass.
        EXPECT_TRUE(ran) << "the combos dialog was not shown";
        return result;
    }
    // The follow-up dialog ends with the result; counts how often it opened.
    void AnswerDialog(WORD dialogId, int result, int* opened)
    {
        // Register this before the step that opens the dialog. The counter is kept as a pointer
        // and only added to, so it must outlive the dialog and start from a value the caller has
        // set.
        zq::ui::SetDialogScript(dialogId, [result, opened](HWND dialog) {
            ++*opened;
            EndDialog(dialog, result);
        });
    }

    template <typename Control>
    static Control* ControlOf(HWND dialog, DWORD id)
    {
        UIProc::CDialogCommon* object = DialogOf(dialog);
        // Null also when the control exists but is of another class than the one asked for.
        return object ? dynamic_cast<Control*>(object->FindControl(id)) : nullptr;
    }
    static std::vector<std::u16string> Items(HWND dialog, int id)
    {
        std::vector<std::u16string> items;
        auto* combo = ControlOf<UIProc::CCombo>(dialog, static_cast<DWORD>(id));
        // A missing control, or one that is not a CCombo, gives an empty list, just as a combo
        // without items does.
        for (int i = 0; combo && i < combo->GetCount(); ++i) {
            // The entry is added before its text is read, so positions in the result match the
            // combo's item indexes.
            items.emplace_back();
            combo->GetItemText(i, items.back());
        }
        return items;
    }
    static int Selection(HWND dialog, int id)
    {
        // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected.
        return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
    }
    static std::u16string Text(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }
    DWORD Value(DWORD fid) { return data->GetItemValue(fid, 0); }
    // A failed assertion leaves only this helper; the calling test carries on unless it checks for
    // a fatal failure itself.
    void Select(DWORD fid, DWORD eid) { ASSERT_TRUE(data->SetItemValue(fid, eid, 0, nullptr, 0, 0, 0)) << fid; }
};

} // namespace zq::test
