// The stamp dialogs over the framework's fixture: a model with the stamp
// functions of slot 0, a style template of the stamp controls' dialog, a
// stamp manager per slot handed out by the test data manager, and the
// feature dialogs' factories.
#pragma once

#include <functional>
#include <string>

#include "stamp/StampManager.h"
#include "tests/settings/ValidatorFixture.h"
#include "tests/ui_dialogs/MessageDialogFixture.h"
#include "ui/dialogs/DialogStamp.h"
#include "ui/dialogs/StampManagerSource.h"

namespace zq::test {

inline constexpr WORD kStampControlsDialog = 2950;

// A string function with its stored text.
inline std::string StringFunction(DWORD fid, const std::string& text, int capacity)
{
    return "<F f=\"" + std::to_string(fid) + "\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"" + std::to_string(capacity) +
           "\">" + text + "</S></E></F>";
}

// Stamps 0 (none), 1 (built-in), 9999 (new), 10001 (user), 20001
// (administrator); the text, path, type, layout, angle, face and the style
// switches; function 57 an integer switch; administer (110), lock (170) and
// the slot's stamp lock (185).
inline std::string StampModelSections()
{
    std::string f = "<F f=\"40\" t=\"0\" y=\"10\" AE=\"2\"><E e=\"0\" D=\"t\"/><E e=\"1\"/><E e=\"9999\"/>"
                    "<E e=\"10001\"/><E e=\"20001\" AL=\"t\"/></F>";
    f += StringFunction(41, "", 64) + StringFunction(42, "", 288);
    f += ListFunction(43, {1, 2, 3}, 2) + ListFunction(44, {0, 50, 51}, 0);
    f += IntFunction(49, 0, 3600, 450) + StringFunction(50, "DejaVu Serif", 32);
    for (DWORD fid : {52u, 53u, 54u, 55u, 56u})
        f += ListFunction(fid, {0, 1}, 0);
    f += IntFunction(57, 0, 1, 0);
    f += ListFunction(45, {0, 1, 50, 51}, 0) + ListFunction(825, {0, 1}, 0);
    f += ListFunction(110, {0, 1}, 1) + ListFunction(170, {0, 1}, 0) + ListFunction(185, {0, 1}, 0);
    return "<f>" + f + "</f>";
}

inline std::string StampStyleTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="600"/></DO>
  <DE><PS DI="600"/></DE>
  <DI>
    <DG DI="600"><CL CL="1" T="17"/></DG>
    <DG DI="2950" T="295">
      <CL f="52" CL="2951" T="335"/>
      <CL f="57" CL="2952" T="335"/>
      <CL f="53" CL="2953" T="279"/>
      <CL f="41" CL="2954" T="334"/>
      <CL f="50" CL="2955" T="280"/>
      <CL f="49" CL="2956" T="336"/>
      <CL f="40" CL="2957" T="270"/>
      <CL f="43" CL="2958" T="333"><ON><E f="43" e="2"/></ON></CL>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="2960" T="295">
      <CL f="43" CL="2961" T="271"><ON><E e="2"/></ON></CL>
      <CL f="43" CL="2962" T="271"><ON><E e="3"/></ON></CL>
      <CL f="41" CL="2963" T="274"/>
      <CL f="41" CL="2964" T="274"/>
      <CL f="42" CL="2965" T="274"/>
      <CL f="42" CL="2966" T="275"/>
      <CL f="41" CL="2967" T="342"/>
      <CL f="42" CL="2968" T="342"/>
      <CL CL="2969" T="281"/>
      <CL f="40" CL="2970" T="268"/>
      <CL f="45" CL="2971" T="272"/>
      <CL f="41" CL="2972" T="394" OI="3860"/>
      <CL CL="1" T="282"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="2940" T="294">
      <CL f="40" CL="2941" T="269"/>
      <CL CL="2942" T="273"/>
      <CL f="43" CL="2943" T="271"><ON><E e="2"/></ON></CL>
      <CL f="43" CL="2944" T="271"><ON><E e="3"/></ON></CL>
      <CL f="41" CL="2945" T="274"/>
      <CL f="42" CL="2946" T="274"/>
      <CL f="42" CL="2947" T="275"/>
      <CL CL="2935" T="325"/>
      <CL f="40" CL="2948" T="277"/>
      <CL f="40" CL="2949" T="278"/>
      <CL CL="1" T="283"/>
      <CL CL="2" T="283"/>
    </DG>
    <DG DI="2980" T="295">
      <CL f="40" CL="2981" T="514"/>
      <CL f="186" CL="2982" T="326"/>
      <CL f="186" CL="2983" T="327"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="3860" T="386">
      <CL CL="3861" T="387"/>
      <CL CL="3862" T="388"/>
      <CL CL="3863" T="389"/>
      <CL CL="3864" T="390"/>
      <CL CL="3865" T="391"/>
      <CL CL="3866" T="392"/>
      <CL CL="3867" T="393"/>
      <CL CL="2" T="18"/>
    </DG>
  </DI>
  <MI>
    <MG m="9" CI="5900" TI="5910" BT="0" c="-1"/>
    <MG m="11" CI="5900" TI="5911" BT="0" c="-1"/>
    <MG m="12" CI="5900" TI="5912" BT="0" c="-1"/>
    <MG m="13" CI="5900" TI="5913" BT="0" c="-1"/>
    <MG m="28" CI="5900" TI="5914" BT="0" c="-1"/>
    <MG m="8" CI="5900" TI="5915" BT="1" c="-3"/>
    <MG m="10" CI="5900" TI="5916" BT="1" c="-3"/>
    <MG m="27" CI="5900" TI="5917" BT="0" c="-1"/>
    <MG m="51" CI="5900" TI="5918" BT="0" c="-1"/>
  </MI>
</s>)";
}

inline constexpr WORD kStampDialog = 2960;

// The stamp dialog ids of the tests' product line: the three-line text and
// the style names.
class StampIdsSubManager : public TestSubManager {
public:
    StampIdsSubManager() : TestSubManager(2, nullptr) {}
    void GetStampDialogIds(UIProc::IdRecord record, DWORD) override
    {
        static constexpr WORD kIds[] = {2964, 0, 0, 0, 0, 5920, 5921, 5922, 5923, 5924};
        for (std::size_t i = 0; i < record.size() && i < std::size(kIds); ++i)
            record[i] = kIds[i];
    }
};

// The test data manager with a stamp manager per slot.
class StampTestDataManager : public TestUIDataManager, public UIProc::IStampManagerSource {
public:
    Stamp::CStampManager* GetStampManagerOfSlot(int slot) override { return slot == 1 ? &slot1 : &slot0; }
    Stamp::CStampManager slot0{0};
    Stamp::CStampManager slot1{1};
};

class StampDialogFixture : public MessageDialogFixture {
protected:
    void SetUp() override
    {
        MessageDialogFixture::SetUp();
        zq::ui::ClearFileDialogs();
        WriteStyle(StampStyleTemplate());
    }
    void TearDown() override
    {
        zq::ui::ClearFileDialogs();
        MessageDialogFixture::TearDown();
    }

    bool OpenStamps()
    {
        pendingSubManagers.push_back(std::make_unique<MessageIdsSubManager>());
        pendingSubManagers.push_back(std::make_unique<StampIdsSubManager>());
        return Open(StampModelSections());
    }
    std::unique_ptr<TestUIDataManager> MakeDataManager() override { return std::make_unique<StampTestDataManager>(); }
    StampTestDataManager* Stamps() { return static_cast<StampTestDataManager*>(data); }

    void Set(DWORD fid, DWORD value) { ASSERT_TRUE(data->SetItemValue(fid, value, 0, nullptr, 0, 0, 0)); }
    DWORD Value(DWORD fid) { return data->GetItemValue(fid, 0); }
    std::u16string String(DWORD fid)
    {
        WCHAR buffer[300] = {};
        engine->GetStringValue(fid, buffer, 299, nullptr, 0);
        return buffer;
    }
    void SetString(DWORD fid, const std::u16string& text)
    {
        ASSERT_GE(engine->SetStringValue(fid, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0), 0);
    }

    // Runs the dialog of the template id with the script; mode 1 as the
    // device property sheets open it. A dialog the script leaves open ends
    // with -1 (its changes rolled back).
    INT_PTR RunStampDialog(WORD dialogId, int mode, const std::function<void(HWND)>& script)
    {
        zq::ui::SetDialogScript(dialogId, [&](HWND dialog) { script(dialog); });
        UIProc::CDialogStamp stampDialog(dialogId, package.get(), mode, 0);
        return stampDialog.DoModal(nullptr);
    }
};

} // namespace zq::test
