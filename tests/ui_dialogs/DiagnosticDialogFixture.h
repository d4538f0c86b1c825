// The output-settings, trace-log and spool-file dialogs over the feature dialogs' fixture: a
// product line that names the extended-setting ids, a style template with
// the dialogs (templates in uidialog.zqrc) and their messages, and the
// settings store of the printer with an administrator as the user.
#pragma once

#include <functional>
#include <string>

#include "tests/ui_dialogs/MessageDialogFixture.h"
#include "ui/dialogs/DialogSpoolFile.h"
#include "ui/dialogs/DialogTraceLog.h"

namespace zq::test {

// These numbers are repeated as plain digits in the style template below, and the radio and text
// ids again in DiagnosticIdsSubManager, so a change has to be made in every place that spells them
// out.
inline constexpr WORD kTraceLogDialog = 2400, kSpoolFileDialog = 2401;
inline constexpr int kTraceOff = 5662, kTraceErrors = 5663, kTraceCalls = 5664, kTraceAll = 5665;
inline constexpr int kCopyButton = 2420, kDeleteButton = 2421, kTraceUpdateButton = 2422;
inline constexpr int kSpoolModeRadios[] = {5682, 5683, 5684, 5685};
inline constexpr int kSpoolFolderText = 5692, kAutomaticTemp = 5695, kManualTemp = 5696;
inline constexpr int kRsnButton = 2430, kOpenFolderButton = 2431, kTempFolderButton = 2432;
inline constexpr int kSpoolUpdateButton = 2433;
inline constexpr WORD kOutputSettingsDialog = 2402;
inline constexpr int kOutputFileRadio = 2450, kOutputFileButton = 2451;
// Unlike the other two output controls, these ids come neither from this sub manager nor from the
// 24xx range; the template repeats them for dialog 2402.
inline constexpr int kOutputHereRadio = 39003, kOutputChosenRadio = 39004;

// Stands in for the product line: each override fills the caller's record by position, so the
// order of the ids counts as much as their values.
class DiagnosticIdsSubManager : public TestSubManager {
public:
    DiagnosticIdsSubManager() : TestSubManager(1, &kActive) {}
    void GetExtendedSettingsDialogIds(UIProc::IdRecord record) override
    {
        // Positions 2 to 5 are the trace radios, 6 to 9 the spool mode radios, 10 the folder text,
        // 11 and 12 the automatic and manual temp radios. Inserting an id in the middle would
        // shift all that follow.
        static constexpr WORD kIds[] = {5660, 5680, 5662, 5663, 5664, 5665, 5682, 5683, 5684, 5685, 5692, 5695, 5696};
        // The shorter side ends the loop. A record of 5 entries gets 5660, 5680, 5662, 5663 and
        // 5664; in one longer than 13, the entries past the table keep what the caller put there.
        for (std::size_t i = 0; i < record.size() && i < std::size(kIds); ++i)
            record[i] = kIds[i];
    }
    void GetOutputSettingsIds(UIProc::IdRecord record) override
    {
        static constexpr WORD kIds[] = {2441, 2442, 2443};
        for (std::size_t i = 0; i < record.size() && i < std::size(kIds); ++i)
            record[i] = kIds[i];
    }

private:
    // Static, because the constructor hands its address to the base class before any ordinary
    // member of this object would exist.
    static constexpr bool kActive = true;
};

inline std::string DiagnosticStyleTemplate()
{
    // The XML declaration follows the opening parenthesis directly, since a line break in front of
    // it would make the document malformed.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="600"/></DO>
  <DE><PS DI="600"/></DE>
  <DI>
    <DG DI="600">
      <CL CL="1" T="17"/>
    </DG>
    <DG DI="2400" T="400">
      <CL CL="5662" T="10"/>
      <CL CL="5663" T="10"/>
      <CL CL="5664" T="10"/>
      <CL CL="5665" T="10"/>
      <CL CL="2420" T="402"/>
      <CL CL="2421" T="403"/>
      <CL CL="2422" T="404"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="2402" T="298">
      <CL CL="2450" T="290"/>
      <CL CL="2451" T="495"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
      <CL CL="39003" T="288"/>
      <CL CL="39004" T="289"/>
    </DG>
    <DG DI="2401" T="401">
      <CL CL="5682" T="10"/>
      <CL CL="5683" T="10"/>
      <CL CL="5684" T="10"/>
      <CL CL="5685" T="10"/>
      <CL CL="5692" T="410"/>
      <CL CL="5695" T="10"/>
      <CL CL="5696" T="10"/>
      <CL CL="2430" T="405"/>
      <CL CL="2431" T="406"/>
      <CL CL="2432" T="407"/>
      <CL CL="2433" T="408"/>
      <CL CL="1" T="409"/>
      <CL CL="2" T="18"/>
    </DG>
  </DI>
  <MI>
    <MG m="67" CI="2410" TI="2411" BT="0" c="-4"/>
    <MG m="68" CI="2410" TI="2412" BT="0" c="-2"/>
    <MG m="69" CI="2410" TI="2413" BT="1" c="-3"/>
    <MG m="70" CI="2410" TI="2414" BT="0" c="-2"/>
    <MG m="71" CI="2410" TI="2415" BT="0" c="-4"/>
    <MG m="2440" CI="2410" TI="2444" BT="0" c="-2"/>
    <MG m="2441" CI="2410" TI="2445" BT="0" c="-2"/>
    <MG m="19" CI="2410" TI="39012" BT="1" c="-3"/>
    <MG m="39002" CI="2410" TI="39013" BT="0" c="-2"/>
  </MI>
</s>)";
}

// Tests derive from this to drive one dialog through Run and then look at the message boxes or the
// settings store.
class DiagnosticDialogFixture : public MessageDialogFixture {
protected:
    void SetUp() override
    {
        // The order matters: the base prepares the fixture first, the style and the sub manager
        // are supplied before Open, and the store is attached last because it dereferences data.
        MessageDialogFixture::SetUp();
        WriteStyle(DiagnosticStyleTemplate());
        // Queued answers and recorded dialogs live outside the fixture object, so they are cleared
        // both here and in TearDown to keep one test from feeding the next.
        zq::ui::ClearFileDialogs();
        zq::ui::ClearFolderDialogs();
        pendingSubManagers.push_back(std::make_unique<DiagnosticIdsSubManager>());
        // A failed Open leaves SetUp here, so the store is not attached to a model that did not
        // load.
        ASSERT_TRUE(Open(ModelSections()));
        store.Attach(printer, *data, framePaths);
    }
    void TearDown() override
    {
        zq::ui::ClearFileDialogs();
        zq::ui::ClearFolderDialogs();
        MessageDialogFixture::TearDown();
    }

    // SetUp calls this, so a derived fixture changes the model by overriding it; the override has
    // to work before the engine is open.
    virtual std::string ModelSections() { return DialogModelSections(); }

    // The script is registered under the dialog id before the dialog runs, and the lambda holds
    // its own copy, so it stays valid after this call returns. The result is whatever RunDialog
    // gives back.
    int Run(WORD dialogId, std::function<void(HWND)> script)
    {
        zq::ui::SetDialogScript(dialogId, [script](HWND dialog) { script(dialog); });
        return manager->RunDialog(nullptr, package.get(), dialogId);
    }
    static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    static void Click(HWND dialog, int id) { EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, id))) << id; }
    // The texts of the message boxes shown so far.
    static std::vector<std::u16string> MessageTexts()
    {
        std::vector<std::u16string> texts;
        for (const auto& box : zq::ui::ShownMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // The wider return type keeps -1 apart from every stored DWORD: 0xFFFFFFFF comes back as
    // 4294967295, not as -1.
    long long StoreDword(const char16_t* key, const char16_t* value)
    {
        DWORD read = 0;
        return store.store.QueryDWORDAtPath(key, value, &read) ? static_cast<long long>(read) : -1;
    }
    // An empty result can mean a missing value or a stored empty string; pass found to tell them
    // apart.
    std::u16string StoreString(const char16_t* key, const char16_t* value, bool* found = nullptr)
    {
        WCHAR text[MAX_PATH] = {};
        const bool read = store.store.QueryStringAtPath(key, value, text, MAX_PATH) != FALSE;
        if (found)
            *found = read;
        return text;
    }

    UsageLog store;
};

} // namespace zq::test
