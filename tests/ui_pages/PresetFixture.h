// The preset controls over a small model: model presets 101 (a full preset
// of media 2), 102 (a shortcut of colour 2) and 103 (a shortcut naming the
// group of paper sizes 2 and 3), user presets added by the tests, and the
// dialogs of the page's list (660) and of the all-presets list (670).
#pragma once

#include <string>
#include <vector>

#include "platform/Registry.h"
#include "tests/support/ListViewItems.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "ui/pages/IconListViewPreset.h"
#include "ui/pages/PageFactories.h"

namespace zq::test {

inline constexpr WORD kPresetPage = 660;
inline constexpr WORD kAllPresets = 670;
inline constexpr int kPageList = 661;
inline constexpr int kAllList = 671;
inline constexpr char16_t kPresetUserKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";

inline std::string PresetModelSections()
{
    auto list = [](int fid, const std::string& elements) {
        return "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><N li=\"1033\">F" + std::to_string(fid) + "</N>" +
               elements + "</F>";
    };
    auto named = [](int eid, const std::string& extra = "") {
        return "<E e=\"" + std::to_string(eid) + "\"" + extra + "><N li=\"1033\">E" + std::to_string(eid) + "</N></E>";
    };
    return "<i><u><J i=\"611\"/></u></i><f>" + list(1, named(1, " D=\"t\"") + named(2) + named(3)) +
           list(7, named(1, " D=\"t\"") + named(2)) +
           list(9, named(1, " D=\"t\" gi=\"1\"") + named(2, " gi=\"2\"") + named(3, " gi=\"2\"")) +
           list(16, named(1, " D=\"t\"") + named(2)) + list(40, named(1, " D=\"t\"") + named(2)) +
           "<F f=\"111\" t=\"0\" F=\"0x4\"><N li=\"1033\">Presets</N>"
           "<E e=\"0\" D=\"t\"><N li=\"1033\">None</N></E>"
           "<E e=\"101\" c=\"4770\"><N li=\"1033\">Photo</N><R><E f=\"1\" e=\"2\"/></R></E>"
           "<E e=\"102\" c=\"4771\" SP=\"t\"><N li=\"1033\">Grey</N><R><E f=\"40\" e=\"2\"/></R></E>"
           "<E e=\"103\" c=\"4770\" SP=\"t\"><N li=\"1033\">Big</N><R><E f=\"9\" SG=\"2\"/></R></E>"
           "</F>"
           "<F f=\"114\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"0\" x=\"65535\">1033</V></E></F>"
           "<F f=\"110\" t=\"0\"><E e=\"0\"/><E e=\"1\" D=\"t\"/></F></f>"
           "<y><F f=\"111\"/><F f=\"1\"/><F f=\"7\"/><F f=\"9\"/><F f=\"16\"/><F f=\"40\"/></y>";
}

// The same presets as the sample models have them: element 0 sets the
// defaults of what it names (media), and element 20, which the model does
// not show, names settings that match no preset.
inline std::string PresetModelWithDefaultsSections()
{
    std::string model = PresetModelSections();
    const std::string none = "<E e=\"0\" D=\"t\"><N li=\"1033\">None</N></E>";
    model.replace(model.find(none), none.size(),
                  "<E e=\"0\" D=\"t\" SP=\"t\"><N li=\"1033\">Defaults</N><R><E f=\"1\" C=\"t\"/></R></E>"
                  "<E e=\"20\" S=\"f\"><N li=\"1033\">No preset</N></E>");
    return model;
}

inline std::string PresetStyleTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="660"/></DO>
  <DE><PS DI="660"/></DE>
  <DI>
    <DG DI="660">
      <CL f="111" CL="661" T="229"/>
      <CL CL="662" T="230" BC="661"/>
      <CL CL="663" T="231" BC="661"/>
      <CL CL="664" T="232" BC="661"/>
      <CL CL="1" T="17"/>
    </DG>
    <DG DI="291" T="291">
      <CL f="111" CL="2911" T="233"/>
      <CL CL="2912" T="235"/>
      <CL CL="2913" T="236"/>
      <CL CL="2914" T="238"/>
      <CL f="111" CL="2915" T="239" BC="2911"/>
      <CL f="111" CL="2916" T="240" BC="2911"/>
      <CL CL="1" T="17"/>
      <CL CL="2917" T="234"/>
      <CL f="111" CL="2918" T="237"/>
    </DG>
    <DG DI="690" T="291">
      <CL f="111" CL="2911" T="233"/>
      <CL CL="2912" T="235"/>
      <CL CL="2913" T="236"/>
      <CL CL="2914" T="238"/>
      <CL f="111" CL="2919" T="474"/>
      <CL CL="1" T="17"/>
    </DG>
    <DG DI="680">
      <CL f="111" CL="681" T="475"/>
      <CL CL="1" T="17"/>
    </DG>
    <DG DI="670">
      <CL f="111" CL="671" T="233"/>
      <CL CL="672" T="230" BC="671"/>
      <CL CL="673" T="231" BC="671"/>
      <CL CL="675" T="339" BC="671"/>
      <CL CL="676" T="340" BC="671"/>
      <CL CL="1" T="17"/>
    </DG>
  </DI>
  <MI>
    <MG m="4" CI="5900" TI="5940" BT="1"/>
    <MG m="5" CI="5900" TI="5941" BT="0"/>
    <MG m="6" CI="5900" TI="5942" BT="1"/>
  </MI>
</s>)";
}

// A line with preset icons: it answers the image list's counts and the
// preset resource table, nothing else.
class PresetLineManager : public TestSubManager {
public:
    static constexpr int kModelIcons = 3, kUserIcons = 4;
    PresetLineManager() : TestSubManager(1, &inactive_) {}
    int GetImageListFirstCount() override { return kModelIcons; }
    int GetImageListSecondCount() override { return kUserIcons; }
    void GetPresetIds(UIProc::IdRecord record) override
    {
        const WORD ids[] = {4770, 4800, 4778, 3846, 3847, 3848, 7900};
        for (std::size_t i = 0; i < record.size() && i < std::size(ids); ++i)
            record[i] = ids[i];
    }

private:
    const bool inactive_ = false;
};

// The data manager's set mode is the engine's dependency switch: mode 1
// applies an element's recommendations, as choosing a preset needs.
class PresetDataManager : public TestUIDataManager {
public:
    BOOL SetItemValue(DWORD id, DWORD value, DWORD mode, std::vector<DWORD>* messages, DWORD, DWORD, DWORD) override
    {
        if (!engine || engine->GetFunctionType(id) == UICore::FunctionValueType::Integer)
            return TestUIDataManager::SetItemValue(id, value, mode, messages, 0, 0, 0);
        ++setCalls;
        return engine->SetCurrentElement(id, value, messages, 0, mode == 1 ? 1 : 0, 0, 1, nullptr, 0, 0) == S_OK;
    }
};

class PresetFixture : public FrameworkFixture {
protected:
    std::unique_ptr<TestUIDataManager> MakeDataManager() override { return std::make_unique<PresetDataManager>(); }

    void SetUp() override
    {
        FrameworkFixture::SetUp();
        UIProc::InstallDriverUIFactories();
        WriteStyle(PresetStyleTemplate());
    }

    bool OpenPresets() { return Open(PresetModelSections()); }

    // A user preset of the current settings with the date text.
    void AddUserPreset(DWORD id, const std::u16string& date)
    {
        UICore::CNodeDataAccessor element;
        ASSERT_EQ(engine->AddCustomElement(111, id, &element), S_OK);
        SetDate(id, date);
        ASSERT_EQ(engine->SetRecommendFromCurrent(element, UIProc::CIconListViewPreset::CollectPresetScope(*engine), 0),
                  S_OK);
    }
    void SetDate(DWORD id, const std::u16string& date)
    {
        const DWORD maxLength = 32;
        ASSERT_EQ(engine->SetElementString(UICore::CNodeDataAccessor::Element(111, id), UIProc::PresetAttr::DateChild,
                                           date.c_str(), static_cast<DWORD>(date.size()), &maxLength),
                  S_OK);
    }

    static void WriteOrder(const std::vector<WORD>& words)
    {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, kPresetUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        std::vector<BYTE> bytes;
        for (WORD w : words)
            bytes.insert(bytes.end(), {static_cast<BYTE>(w & 0xFF), static_cast<BYTE>(w >> 8)});
        RegSetValueExW(key, UIProc::kPresetOrderValue, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    // The words of "PresetOrder"; empty when it is missing.
    static std::vector<WORD> ReadOrder()
    {
        std::vector<BYTE> bytes(256);
        DWORD size = static_cast<DWORD>(bytes.size());
        DWORD type = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, kPresetUserKey, UIProc::kPresetOrderValue, RRF_RT_ANY, &type, bytes.data(),
                         &size) != ERROR_SUCCESS)
            return {};
        std::vector<WORD> words;
        for (DWORD i = 0; i + 1 < size; i += 2)
            words.push_back(static_cast<WORD>(bytes[i] | (bytes[i + 1] << 8)));
        return words;
    }

    // The ids the list shows, in item order.
    static std::vector<DWORD> Ids(HWND list) { return zq::test::ListViewItemData(list); }
    // The text of a cell of a report list view.
    static std::u16string Cell(HWND list, int row, int column) { return zq::test::ListViewCellText(list, row, column); }
    static int Selected(HWND list) { return zq::test::ListViewSelection(list); }

    // Runs the dialog with the script; OK ends it when the script leaves it open.
    void Run(WORD dialogId, const std::function<void(HWND)>& script, bool ok = true)
    {
        zq::ui::SetDialogScript(dialogId, [&](HWND dialog) {
            script(dialog);
            if (IsWindow(dialog))
                zq::ui::ClickButton(GetDlgItem(dialog, ok ? IDOK : IDCANCEL));
        });
        manager->RunDialog(nullptr, package.get(), dialogId);
    }

    DWORD Current(DWORD fid) { return data->GetItemValue(fid, 0); }
};

} // namespace zq::test
