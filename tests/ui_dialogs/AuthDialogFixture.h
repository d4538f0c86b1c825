// The confidential-job, password, restricted-function and authentication
// dialogs over the framework's fixture: a model with the confidential-job
// and authentication functions, a style template that binds the dialogs'
// controls to them (templates in uidialog.zqrc) and helpers that run a
// dialog with a script.
#pragma once

#include <functional>
#include <string>

#include "platform/Identity.h"
#include "tests/ui_dialogs/MessageDialogFixture.h"

namespace zq::test {

// Builds the function model and the style template that the dialog tests run on, and drives one
// dialog at a time over them. AuthModelSections writes the functions as XML, AuthStyleTemplate
// binds control ids to the same function ids, and the fixture puts the template in place before a
// test opens the model with OpenLine. Select and SetString then stage values, Run shows a dialog
// with a script acting as the user, and Current and String read back what the dialog left.
// Constants, model and template refer to each other by number, so a changed id has to change in
// all of them.
inline constexpr WORD kJobPage = 7100;
inline constexpr int kConfidentialBox = 7101;
inline constexpr int kConfidentialButton = 7102;
inline constexpr WORD kPasswordDialogTemplate = 7110;
inline constexpr int kPasswordEdit = 7111, kLoginStatic = 7112, kUserEdit = 7113, kJobEdit = 7114;
inline constexpr int kLoginRadio = 7115, kTypedRadio = 7116, kAsciiEdit = 7117;
inline constexpr WORD kOlderDialog = 7120;
inline constexpr int kOlderUser = 7121, kOlderJob = 7122, kOlderPassword = 7123;
inline constexpr WORD kRestrictDialog = 7130;
inline constexpr int kRestrictUser = 7131, kRestrictPassword = 7132;
// Both dialogs carry the same control ids, 57821 to 57826, so a single set of constants serves
// either one.
inline constexpr WORD kAuthSheetDialog = 57811, kAuthPrintDialog = 57851;
inline constexpr int kAuthLoginRadio = 57821, kAuthTypedRadio = 57822, kAuthLoginStatic = 57823;
inline constexpr int kAuthUserEdit = 57824, kAuthOneTimeRadio = 57825, kAuthStoreJobBox = 57826;
inline constexpr int kOK = 1, kCancel = 2;

// Writes a function with a single default entry whose n and x attributes hold the length limits:
// 446 with 4 and 8 becomes n="4" x="8" around an empty S. The value goes in unescaped, so it must
// not contain XML markup characters.
inline std::string StringFunction(DWORD fid, int minimum, int maximum, const std::string& value)
{
    return "<F f=\"" + std::to_string(fid) + "\" t=\"4\"><E e=\"0\" D=\"t\" n=\"" + std::to_string(minimum) +
           "\" x=\"" + std::to_string(maximum) + "\"><S g=\"64\">" + value + "</S></E></F>";
}

// Entries run from 0 to count - 1 and the one equal to defaultEid is marked D="t"; a defaultEid
// outside that range leaves every entry unmarked.
inline std::string ChoiceFunction(DWORD fid, int count, int defaultEid)
{
    std::string f = "<F f=\"" + std::to_string(fid) + "\" t=\"0\">";
    for (int e = 0; e < count; ++e)
        f += "<E e=\"" + std::to_string(e) + "\"" + (e == defaultEid ? " D=\"t\"" : "") + "/>";
    return f + "</F>";
}

// The product line (158), the page restriction (156), the confidential job
// (441 to 449, 850, 855), the older dialog's texts (312 to 314), the
// printable-ASCII text 854, authentication (192, 193, 801, 802) and the
// job arranger (112).
inline std::string AuthModelSections(int productLine)
{
    // The product line is simply the default entry of function 158, so it has to be 0 to 3 to mark
    // one.
    std::string f = ChoiceFunction(158, 4, productLine) + ChoiceFunction(156, 3, 0);
    for (DWORD fid : {441u, 443u, 448u, 449u, 850u, 855u, 192u, 801u})
        f += ChoiceFunction(fid, 2, 0);
    f += ChoiceFunction(193, 4, 0) + ChoiceFunction(112, 3, 0);
    // The limits matter to the OK tests: 446 takes 4 to 8 characters, so "123" is too short, and
    // 802 needs at least one. Only 445 starts with a text; the others start empty.
    f += StringFunction(444, 1, 15, "") + StringFunction(445, 1, 16, "report") + StringFunction(446, 4, 8, "") +
         StringFunction(854, 0, 20, "") + StringFunction(802, 1, 20, "") + StringFunction(312, 0, 20, "") +
         StringFunction(313, 0, 20, "") + StringFunction(314, 0, 8, "") + StringFunction(451, 0, 32, "") +
         StringFunction(452, 0, 32, "");
    return "<f>" + f + "</f>";
}

// A CL with f ties a control to a function. ON names the entry for a checked control and OF the
// one for an unchecked box; two radios share a function by having only an ON each, so 448 at 0
// belongs to 7115 and at 1 to 7116. Both controls of function 443 on page 7100 name dialog 7110 in
// OI.
inline std::string AuthStyleTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="7100"/></DO>
  <DE><PS DI="7100"/></DE>
  <DI>
    <DG DI="7100">
      <CL f="443" CL="7101" T="384" OI="7110"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
      <CL f="443" CL="7102" T="411" OI="7110"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="7110" T="378">
      <CL f="446" CL="7111" T="379"/>
      <CL f="444" CL="7112" T="380"/>
      <CL f="444" CL="7113" T="381"/>
      <CL f="445" CL="7114" T="382"/>
      <CL f="448" CL="7115" T="431"><ON><E e="0"/></ON></CL>
      <CL f="448" CL="7116" T="431"><ON><E e="1"/></ON></CL>
      <CL f="854" CL="7117" T="379"/>
      <CL CL="1" T="383"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="7120" T="432">
      <CL f="312" CL="7121" T="353"/>
      <CL f="313" CL="7122" T="354"/>
      <CL f="314" CL="7123" T="355"/>
      <CL CL="1" T="356"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="7130" T="372">
      <CL f="451" CL="7131" T="373"/>
      <CL f="452" CL="7132" T="374"/>
      <CL CL="1" T="375"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="57811" T="523">
      <CL f="801" CL="57821" T="526"><ON><E e="0"/></ON></CL>
      <CL f="801" CL="57822" T="527"><ON><E e="1"/></ON></CL>
      <CL f="802" CL="57823" T="525"/>
      <CL f="802" CL="57824" T="524"/>
      <CL f="193" CL="57825" T="529"><ON><E e="2"/></ON></CL>
      <CL f="112" CL="57826" T="535"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
      <CL CL="1" T="534"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="57851" T="523">
      <CL f="801" CL="57821" T="526"><ON><E e="0"/></ON></CL>
      <CL f="801" CL="57822" T="527"><ON><E e="1"/></ON></CL>
      <CL f="802" CL="57823" T="525"/>
      <CL f="802" CL="57824" T="524"/>
      <CL f="193" CL="57825" T="529"><ON><E e="2"/></ON></CL>
      <CL f="112" CL="57826" T="535"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
      <CL CL="1" T="534"/>
      <CL CL="2" T="18"/>
    </DG>
  </DI>
  <MI>
    <MG m="24" CI="5900" TI="5901" BT="1" c="-3"/>
  </MI>
</s>)";
}

class AuthDialogFixture : public MessageDialogFixture {
protected:
    // The base class sets up first; the template is then written before any test body can call
    // OpenLine.
    void SetUp() override
    {
        MessageDialogFixture::SetUp();
        WriteStyle(AuthStyleTemplate());
    }
    bool OpenLine(int productLine) { return Open(AuthModelSections(productLine)); }

    // A failed ASSERT in a helper leaves only the helper, so the test body runs on after the
    // reported failure.
    void Select(DWORD fid, DWORD eid) { ASSERT_TRUE(data->SetItemValue(fid, eid, 0, nullptr, 0, 0, 0)) << fid; }
    DWORD Current(DWORD fid) { return data->GetItemValue(fid, 0); }
    void SetString(DWORD fid, const std::u16string& text)
    {
        UICore::MessageList messages;
        // The length passed includes the terminator: "alice" goes in as 6.
        ASSERT_EQ(engine->SetStringValue(fid, text.c_str(), static_cast<DWORD>(text.size() + 1), &messages, 0), S_OK);
    }
    std::u16string String(DWORD fid)
    {
        // The buffer starts zeroed and the call's result is not checked, so a read that writes
        // nothing comes back as an empty string.
        WCHAR buffer[260] = {};
        engine->GetStringValue(fid, buffer, 260, nullptr, 0);
        return buffer;
    }
    // Runs the dialog with the script; its result.
    int Run(WORD dialogId, std::function<void(HWND)> script)
    {
        // Scripts are kept by dialog id and must be registered before RunDialog, which returns
        // only with the dialog's result. A nested dialog can therefore get its own script before
        // the outer one runs.
        zq::ui::SetDialogScript(dialogId, [script](HWND dialog) { script(dialog); });
        return manager->RunDialog(nullptr, package.get(), dialogId);
    }
    // An id that is not in the dialog gives a null window, which reads as disabled.
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    static std::u16string Text(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }
    static void Type(HWND dialog, int id, std::u16string_view text)
    {
        // Typing adds to the text already in the box. The check is not fatal, so the script still
        // reaches the click that closes the dialog.
        EXPECT_TRUE(zq::ui::TypeText(GetDlgItem(dialog, id), text)) << id;
    }
    static void Click(HWND dialog, int id) { EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, id))) << id; }
};

} // namespace zq::test
