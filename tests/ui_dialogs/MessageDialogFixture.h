// The framework's fixture with the feature dialogs' factories, a product line
// that names the custom message dialog's ids, a style template of the
// message, reset and about tests, and the per-user key of the driver.
#pragma once

#include <string>

#include "datamgr/MessageDescription.h"
#include "platform/Registry.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "ui/dialogs/FeatureDialogFactories.h"
#include "ui/framework/MessageDlg.h"

namespace zq::test {

inline constexpr char16_t kUserKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";
inline constexpr WORD kCustomMessageDialog = 4090;

// The user's DWORD of the sample driver's key; -1 when it is absent.
inline long long UserDword(const char16_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kUserKey, name, RRF_RT_ANY, &type, &value, &size) != ERROR_SUCCESS)
        return -1;
    return value;
}

// A product line that answers the custom message dialog's ids and nothing
// else.
class MessageIdsSubManager : public TestSubManager {
public:
    MessageIdsSubManager() : TestSubManager(1, &kSilent) {}
    UINT GetCustomMessageDialogID() override { return kCustomMessageDialog; }
    void GetCustomMessageDialogIds(std::span<DWORD> record) override
    {
        static constexpr DWORD kIds[] = {4092, 4093, 4094, 4095, 4091, 4100, 4104, 4101, 4102, 4105, 4106, 3004, 3005};
        for (std::size_t i = 0; i < record.size() && i < std::size(kIds); ++i)
            record[i] = kIds[i];
    }

private:
    static constexpr bool kSilent = false;
};

// The dialog tests' template: the custom message dialog's controls (4090),
// the settings dialog with the reset button (603 of 600), the about texts
// (4200), the reset confirmation (24) and messages: 200 custom with check
// box, 201 custom without, 202 a system box, 203 custom of one button.
inline std::string MessageStyleTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="600"/></DO>
  <DE><PS DI="600"/></DE>
  <DI>
    <DG DI="4090">
      <CL CL="4093" T="284"/>
      <CL CL="4094" T="364"/>
      <CL CL="4095" T="365"/>
    </DG>
    <DG DI="600">
      <CL f="40" CL="601" T="5"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
      <CL CL="603" T="220"/>
      <CL CL="1" T="17"/>
      <CL CL="1604" T="18"/>
    </DG>
    <DG DI="4200">
      <CL CL="4201" T="218"/>
      <CL CL="4202" T="219"/>
      <CL CL="4203" T="351"/>
    </DG>
  </DI>
  <MI>
    <MG m="24" CI="5900" TI="5901" BT="1" c="-3"/>
    <MG m="200" CI="5900" TI="5902" BT="5" c="-1" F="0x3"/>
    <MG m="201" CI="5900" TI="5902" BT="1" c="-2" F="0x1"/>
    <MG m="202" CI="5900" TI="5902" BT="0" c="-2"/>
    <MG m="203" CI="5900" TI="5903" BT="0" c="-4" F="0x1"/>
  </MI>
</s>)";
}

class MessageDialogFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        UIProc::InstallFeatureDialogFactories();
        WriteStyle(MessageStyleTemplate());
    }
    void TearDown() override
    {
        zq::ui::ResetMonitors();
        FrameworkFixture::TearDown();
    }

    bool OpenWith(const std::string& sections)
    {
        pendingSubManagers.push_back(std::make_unique<MessageIdsSubManager>());
        return Open(sections);
    }

    static long long UserValue(const char16_t* name) { return UserDword(name); }
    static void SetUserValue(const char16_t* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
};

// A custom message description as the style template makes it.
inline DataMgr::MessageDescription CustomMessage(DWORD buttonType, bool checkBox, std::u16string text = u"Text",
                                                 LONG icon = -1)
{
    DataMgr::MessageDescription info;
    info.title = u"Caption";
    info.text = std::move(text);
    info.custom = 1;
    info.buttonType = buttonType;
    info.iconId = static_cast<DWORD>(icon);
    info.secondFlag = checkBox ? 1 : 0;
    info.messageId = 200;
    return info;
}

// The rectangle of a dialog item in the dialog's client coordinates.
inline RECT ItemRect(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

} // namespace zq::test
