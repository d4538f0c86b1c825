// The stamp choice controls: the stamp combo's OK switch for some printer
// types, the administrator's stamp list and its settings button.
#include <gtest/gtest.h>

#include "tests/ui_dialogs/StampDialogFixture.h"

namespace zq::test {
namespace {

constexpr WORD kChoiceDialog = 2980;
constexpr int kAdminCombo = 2982, kAdminSettings = 2983, kStampChoiceControlsOK = 1;

// The stamp model with the administrator's stamp choice sharing the stamps,
// and the functions 70 and 15 of the stamp combo's OK.
std::string ChoiceModel()
{
    std::string model = StampModelSections();
    // The search for the closing tag is case-sensitive, so it finds the end of the whole section
    // and not the "</F>" of a function. The new functions land behind the existing ones, inside
    // the same element.
    model.insert(model.rfind("</f>"), "<F f=\"186\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/><E e=\"9999\"/>"
                                      "<E e=\"10001\"/><E e=\"20001\" AL=\"t\"/></F>" +
                                          ListFunction(70, {0, 1}, 0) + ListFunction(15, {0, 1}, 0));
    return model;
}

class StampChoiceControlsTest : public StampDialogFixture {
protected:
    void SetUp() override
    {
        StampDialogFixture::SetUp();
        // The same two sub-managers as in OpenStamps, but the model opened is the extended one.
        pendingSubManagers.push_back(std::make_unique<MessageIdsSubManager>());
        pendingSubManagers.push_back(std::make_unique<StampIdsSubManager>());
        ASSERT_TRUE(Open(ChoiceModel()));
    }
};

TEST_F(StampChoiceControlsTest, OKSwitchesFunction15OnlyForItsPrinterTypes)
{
    // Function 15 goes to 1 only when function 70 is 1 and the printer type fits: 0x21 and 0x7F
    // do, 0x31 and 0x02 do not, and 0x21 with function 70 at 0 changes nothing.
    const struct {
        DWORD printerType;
        DWORD function70;
        DWORD expected15;
    } cases[] = {
        {0x21, 1, 1}, {0x7F, 1, 1}, {0x31, 1, 0}, {0x21, 0, 0}, {0x02, 1, 0},
    };
    for (const auto& c : cases) {
        // Reset for each row, so that a 1 from the row before cannot pass for this row's result.
        Set(15, 0);
        Set(70, c.function70);
        data->logPrinter.printerType = c.printerType;
        const INT_PTR result = RunStampDialog(kChoiceDialog, 0, [&](HWND dialog) {
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampChoiceControlsOK)));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(Value(15), c.expected15) << std::hex << c.printerType << " with 70 at " << c.function70;
    }
}

TEST_F(StampChoiceControlsTest, TheAdministratorsListLeavesOutTheNewStampAndUserStamps)
{
    Set(186, 20001);
    RunStampDialog(kChoiceDialog, 0, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kAdminCombo);
        // The entries are compared by the stamp id in their item data, in list order. Of the
        // model's 0, 1, 9999, 10001 and 20001, the new stamp 9999 and the user stamp 10001 must be
        // missing.
        std::vector<DWORD> ids;
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            ids.push_back(static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, i, 0)));
        EXPECT_EQ(ids, (std::vector<DWORD>{0, 1, 20001}));
        const auto selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 without a selection, which must not be used as an index in the
        // next message.
        ASSERT_GE(selected, 0);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, selected, 0), 20001);
    });
}

TEST_F(StampChoiceControlsTest, TheSettingsButtonNeedsAnAdministratorStamp)
{
    // A built-in stamp and an administrator stamp; the button is checked as the dialog opens,
    // before anything is clicked.
    for (const DWORD stamp : {1u, 20001u}) {
        Set(186, stamp);
        RunStampDialog(kChoiceDialog, 0, [&](HWND dialog) {
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kAdminSettings)) != FALSE, stamp == 20001) << stamp;
        });
    }
}

} // namespace
} // namespace zq::test
