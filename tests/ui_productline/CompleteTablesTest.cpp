// The three factory tables as the driver module installs them, walked whole
// over the installed sample driver: every type value of the common control
// and dialog tables, of the ink line's and of the page line's, makes the
// class its row names (compared by the class's own name) with the extras the
// row hands it; every other control type makes nothing in the common table.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "settings/CoreBaseInfo.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "ui/dialogs/CommExPasswordDialog.h"
#include "ui/dialogs/DialogOutputSettings.h"
#include "ui/dialogs/DialogStamp.h"
#include "ui/dialogs/SecurityString.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/PropertySheetsManagerUniv.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/NumericText.h"
#include "ui/framework/controls/Slider.h"
#include "ui/framework/controls/SliderText.h"
#include "ui/framework/controls/StaticValueLimit.h"
#include "ui/pages/PageFactories.h"
#include "ui/pages/PaperSourceCombo.h"
#include "ui/productline/ProductLineFactories.h"
#include "uires/USTCondition.h"
#include "uires/USTControlInfo.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

constexpr int kCompleteTablesInkLine = 1;
// The ids of the nodes the walk makes its objects from.
constexpr WORD kControlDialog = 39500;
// The control, buddy and integration ids all differ, so an extras check can tell which attribute
// of the node reached the object.
constexpr DWORD kCtrlId = 39501;
constexpr DWORD kBuddyId = 39990;
constexpr DWORD kIntegrationId = 39991;
// Dialog ids are given out upwards from here, one per distinct dialog type. The three tables hold
// 26 distinct types, so ids 39800 to 39825 are used and stay clear of the control ids above.
constexpr WORD kFirstDialog = 39800;

// Turns a type into its readable name, such as "UIProc::CCombo". The demangler allocates the text
// with malloc, so it is released with free, which also accepts the null left by a failure. In that
// case the mangled name is returned, and the comparison fails with something to look at.
std::string ClassName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

// typeid on the dereferenced object gives the class really made, not the pointer's static type, as
// long as T has virtual functions. A null pointer becomes "nothing", so one string comparison
// covers both a wrong class and no object.
template <typename T>
std::string MadeClass(const std::unique_ptr<T>& object)
{
    return object ? ClassName(typeid(*object)) : "nothing";
}

using ControlCheck = std::function<bool(UIProc::CComCtrl*)>;

// Builds a check that the control is a Class, or derived from it, and that the getter returns the
// expected value. A null control or another class fails the cast and gives false. Value is deduced
// from the getter and from the argument, so both must have exactly the same type.
template <typename Class, typename Value>
ControlCheck Holds(Value (Class::*getter)() const, Value expected)
{
    return [=](UIProc::CComCtrl* control) {
        const auto* object = dynamic_cast<const Class*>(control);
        return object && (object->*getter)() == expected;
    };
}
// The page multiplier differs between rows of related sliders: type 4 expects 5 and type 25
// expects 1. The cast in Holds accepts derived classes, so the colour and stamp sliders use the
// same check.
ControlCheck Pages(int multiplier) { return Holds(&UIProc::CSlider::GetPageMultiplier, multiplier); }
ControlCheck DirectWrite(int mode) { return Holds(&UIProc::CNumericText::IsDirectWrite, mode); }
ControlCheck SourceMode(int mode) { return Holds(&UIProc::CPaperSourceCombo::GetMode, mode); }
ControlCheck Code(int code) { return Holds(&UIProc::CSecurityStringAddButton::GetCode, code); }
// Compares with the buddy id that ControlNode puts on each node, so it passes only if the row
// handed that attribute on to the object.
ControlCheck Buddy()
{
    return [](UIProc::CComCtrl* control) { return control && control->GetBuddyCtrlID() == kBuddyId; };
}
// The cast gives the argument the getter's type, without which Holds could not deduce Value. 39991
// fits a WORD, so nothing is cut off.
ControlCheck SliderOf() { return Holds(&UIProc::CSliderText::GetSliderId, static_cast<WORD>(kIntegrationId)); }
// A text the dialog fills that never asks to store a setting.
ControlCheck DisplayOnly()
{
    return [](UIProc::CComCtrl* control) { return control && control->IsValueChanged() == 0; };
}
// Both checks are held by value, so temporaries may be passed in. The second one runs only if the
// first passes.
ControlCheck CompleteTablesBoth(ControlCheck first, ControlCheck second)
{
    return [=](UIProc::CComCtrl* control) { return first(control) && second(control); };
}

// A row: the type, the class made (on a dialog item that is no extended
// combo box), and what the extras must have left in the object.
struct ControlRow {
    // Also the label SCOPED_TRACE prints, so a failure names the row by this number.
    DWORD type;
    const char* made;
    ControlCheck extras = nullptr;
};

// Joins with the literal after it, so UI "CCombo" becomes "UIProc::CCombo". It is undefined again
// after the last table.
#define UI "UIProc::"
// clang-format off
const ControlRow kCommonControls[] = {
    // Generic controls.
    {1, UI "CCombo"}, {2, UI "CButton"}, {3, UI "CIconButton"}, {4, UI "CSlider", Pages(5)},
    {5, UI "CCheckBox"}, {6, UI "CText"}, {7, UI "CNumericText", DirectWrite(1)},
    {8, UI "CSpinText", CompleteTablesBoth(Buddy(), DirectWrite(0))}, {9, UI "CSliderText", CompleteTablesBoth(SliderOf(), DirectWrite(0))},
    {10, UI "CRadio"}, {11, UI "CPushLikeRadio"}, {12, UI "CListBox"}, {13, UI "CStatic"}, {14, UI "CStaticIcon"},
    {15, UI "CStaticBitmap"}, {16, UI "CStatic"}, {17, UI "COKButton"}, {18, UI "CCancelButton"},
    {19, UI "CHelpButton"}, {20, UI "CResetDialogButton"}, {21, UI "CStaticRange"},
    {22, UI "CStaticValueLimit", Holds(&UIProc::CStaticValueLimit::GetSelector, 1)},
    {23, UI "CStaticValueLimit", Holds(&UIProc::CStaticValueLimit::GetSelector, 0)},
    {24, UI "CStaticFontWeight"}, {25, UI "CLevelSlider", Pages(1)}, {26, UI "CCloseButton"},
    {27, UI "CStaticValueCurrent"},
    // Print-setting controls.
    {201, UI "CPaperSizeCombo"}, {202, UI "CMultiPageCombo"}, {203, UI "CPreviewAndXWDCheckBox"},
    {208, UI "CZoomCheck"}, {209, UI "CScaleEdit", Buddy()}, {221, UI "CNupOrderPushLikeRadio"},
    {222, UI "CPosterMaskPicture"}, {223, UI "CDuplexBindingPosRadio"}, {224, UI "CDuplexBindingPosIcon"},
    {225, UI "CDuplexBindingMarginSpinText", Buddy()}, {226, UI "CDuplexBindingMarginRange"},
    {227, UI "CDuplexBookletCheckBox"}, {228, UI "CDuplexBindingMethodRadio"}, {306, UI "CPaperTypeComboInk"},
    {319, UI "CPaperSourceCombo", SourceMode(0)}, {322, UI "CPaperSourceCombo", SourceMode(1)},
    {323, UI "CPaperSourceCombo", SourceMode(2)}, {320, UI "CDuplexCheckBox"}, {328, UI "CQualityModeCombo"},
    {329, UI "CResElementName"}, {330, UI "CResQualityName"}, {358, UI "CButtonImageOption"},
    {397, UI "COrientationRadio"}, {399, UI "CPaperTypeComboV2"}, {422, UI "CDuplexCombo"},
    {423, UI "CQualityModeStatic"},
    // 499 and 500 on a plain combo item; on an extended one they make their
    // icon combos (checked with the layout page below).
    {499, UI "CMultiPageCombo"}, {500, UI "CDuplexCombo"},
    {506, UI "CJobTypeCombo"}, {519, UI "CJobTypeSettingsButton"}, {528, UI "COutputbinCombo"},
    {530, UI "CCheckDetectCancelPrinting"}, {531, UI "CSlipSheetSpinText", Buddy()},
    // Current settings, previews and setting indicators.
    {204, UI "CCurrentSettingsBtn"}, {207, UI "CCopiesIcon"}, {285, UI "CCurrentSettingsPicture"},
    {286, UI "CCurrentSettingsFirstCheckBox"}, {287, UI "CCurrentSettingsCloseBtn"},
    {288, UI "COutputMyselfRadio"}, {289, UI "COutputSelectPrinterRadio"},
    {331, UI "CCurrentSimplePreviewPicture"}, {367, UI "CCurrentSimplePreviewPictureWithCollate"},
    {449, UI "CCurrentSimplePreviewPictureEx"}, {450, UI "CCollateIcon"}, {451, UI "CPrinterOrPaperPicture"},
    {452, UI "CPrinterOrPaperPicture"}, {453, UI "CQualityIcon"}, {455, UI "CDirectionIcon"},
    {468, UI "CColorIcon"}, {472, UI "COrvixColorIcon"}, {493, UI "CCurrentMachineImagePicture"},
    {494, UI "CCurrentMachineImagePicture"}, {496, UI "CPageOrderIcon"}, {497, UI "CSortIcon"},
    {498, UI "CCombo"}, {501, UI "CCurrentSettingsPictureForFinishing"},
    // Presets.
    {229, UI "CIconListViewPreset"}, {230, UI "CIconButtonPresetListUp", Buddy()},
    {231, UI "CIconButtonPresetListDown", Buddy()}, {232, UI "CButtonPresetListReset", Buddy()},
    {233, UI "CIconListViewUserPreset"}, {234, UI "CListViewUserPresetIcon"}, {235, UI "CTextUserPresetName"},
    {236, UI "CTextUserPresetComment"}, {237, UI "CListViewUserPresetSettings"}, {238, UI "CTextUserPresetDate"},
    {239, UI "CButtonSaveUserPreset", Buddy()}, {240, UI "CButtonDeleteUserPreset", Buddy()},
    {339, UI "CIconButtonPresetListShow", Buddy()}, {340, UI "CIconButtonPresetListHide", Buddy()},
    // User-defined paper sizes.
    {241, UI "CListBoxUserPaperSize"}, {242, UI "CTextUserPaperSizeName"},
    {243, UI "CSpinTextUserPaperSize", Buddy()}, {244, UI "CSpinTextUserPaperSize", Buddy()},
    {245, UI "CUserPaperSizeRange"}, {246, UI "CButtonSaveUserPaperSize"}, {247, UI "CButtonDeleteUserPaperSize"},
    {248, UI "COKButtonUserPaperSize"}, {321, UI "CCheckBoxAdminLockUserPaperSize"},
    {368, UI "CCheckBoxAutoDuplexUserPaperSize"}, {369, UI "CStaticMessageUserPaperSize"},
    {412, UI "CBorderlessSelectUserPaperSize<UIProc::CRadio>"},
    {413, UI "CBorderlessSelectUserPaperSize<UIProc::CRadio>"}, {414, UI "CComboBorderlessWidthUserPaperSize"},
    {462, UI "CBorderlessSelectUserPaperSize<UIProc::CCheckBox>"},
    {463, UI "CSpinTextUserPaperSizeLappedOver", Buddy()}, {464, UI "CComboBorderlessWidthUserPaperSizeLappedOver"},
    {465, UI "CUserPaperSizeRangeBorderless"},
    // Colour adjustment.
    {249, UI "CColorManageRadio"}, {250, UI "CResetRVNButton"}, {251, UI "CCMYSlider", Pages(5)},
    {252, UI "CColorCircleDensitySlider", Pages(5)}, {253, UI "CColorCirclePosSpinText", Buddy()},
    {254, UI "CPreviewImage"}, {255, UI "CPreviewImage"}, {256, UI "CColorCirclePicture"}, {257, UI "CQMVImage"},
    // Stamps.
    {268, UI "CStampMarkPicture"}, {269, UI "CStampMarkList"}, {270, UI "CStampMarkName"},
    {271, UI "CStampTypeRadio"}, {272, UI "CStampPositionCombo"}, {273, UI "CStampUserNameText"},
    {274, UI "CStampStringText"}, {275, UI "CStampBrowseButton"}, {276, UI "CStampCombo"},
    {277, UI "CStampSaveButton"}, {278, UI "CStampDeleteButton"}, {279, UI "CStampTextOrderCheck"},
    {280, UI "CStampFontCombo"}, {281, UI "CStampStyleList"}, {282, UI "CStampOKButton"},
    {283, UI "CStampUserOKCancelButton"}, {325, UI "CStampAdminLockCheckBox"}, {326, UI "CStampAdminLockCombo"},
    {327, UI "CStampAdminLockSettingButton"}, {333, UI "CStampRadio"}, {334, UI "CStampText"},
    {335, UI "CStampCheckBox"}, {336, UI "CStampSlider", Pages(5)}, {337, UI "CStampCombo"},
    {338, UI "CStampSliderText", SliderOf()}, {341, UI "CStampStatic"}, {342, UI "CStampStringTextTitle"},
    {387, UI "CSecurityStringAddButton", Code(8)}, {388, UI "CSecurityStringAddButton", Code(11)},
    {389, UI "CSecurityStringAddButton", Code(10)}, {390, UI "CSecurityStringAddButtonCOL", Code(14)},
    {391, UI "CSecurityStringAddButton", Code(9)}, {392, UI "CSecurityStringAddButton", Code(12)},
    {393, UI "CSecurityStringAddButtonDOC", Code(13)}, {394, UI "CStampSecurityStrDlgButton"},
    // (The adders without a click of their own are the plain adder with their code.)
    {514, UI "CStampmarkCombo"},
    // Messages and output.
    {284, UI "CNotShowCheckBox"}, {290, UI "COutputFileRadio"}, {364, UI "COKButtonCustomMsgDlg"}, {365, UI "CCancelButtonCustomMsgDlg"},
    {448, UI "CNotShowDialogCheckBox"}, {495, UI "COutputPrintSettingsFileButton"},
    // Printer information and utility.
    {212, UI "CPrintQueueButton"}, {213, UI "CDriverUpdateButton"}, {214, UI "CLanguageCombo"},
    {215, UI "CTechnicalSupportButton"}, {217, UI "CTarvexLiteButton"}, {218, UI "CVersionText"},
    {219, UI "CCopyrightText"}, {220, UI "CButtonResetDefault"}, {304, UI "CRetryConnectPrinterButton"},
    {305, UI "CRetryConnectPrinterButton"}, {311, UI "CListBoxPrinterInfo"},
    {312, UI "CPrinterInfoManualUpdateButton"}, {314, UI "COKButtonManualSetPrinterInfo"},
    {315, UI "CListBoxManualSetOptionBin"}, {316, UI "CListBoxManualSetOptionBin"},
    {317, UI "CPrinterInfoManualModelSelectCombo"}, {485, UI "CPrinterInfoManualModelSelectCombo"},
    {349, UI "CPrinterAndOptionInfoButton"}, {351, UI "CProductNameText"}, {359, UI "CChangeDestPrinterButton"},
    {360, UI "CRemotePrintLogButton"}, {361, UI "CPrinterInfoManualCategorySelectCombo"},
    {480, UI "CSoftwareUpdateButton"}, {483, UI "CExtendSettingCommonButton"},
    {484, UI "CPrinterInfoManualCategoryWithMarketSeriesSelectCombo"},
    // Passwords, confidential jobs and authentication.
    {353, UI "CPassWordDlgUserName"}, {354, UI "CPassWordDlgJobName"}, {355, UI "CPassWordDlgPassWord"},
    {356, UI "CPassWordDlgOKButton"}, {373, UI "CRestrictFunctionDlgUserName"},
    {374, UI "CRestrictFunctionDlgPassWord"}, {375, UI "CRestrictFunctionDlgOKButton"},
    {379, UI "CTextCommExPasswordDlgPassword"}, {380, UI "CStaticCommExPasswordDlgLoginName"},
    {381, UI "CTextCommExPasswordDlgUserName"}, {382, UI "CTextCommExPasswordDlgJobName"},
    {383, UI "COKButtonCommExPasswordDlg"}, {384, UI "CCheckBoxConfidentialJob"}, {411, UI "CButtonConfidentialJob"},
    {431, UI "CRadioCommExPasswordDlgLoginName"}, {524, UI "CTextAuthenticationDlgUserName"},
    {525, UI "CStaticAuthenticationDlgLoginName"}, {526, UI "CRadioAuthenticationDlgLoginName"},
    {527, UI "CRadioAuthenticationDlgLoginName"}, {529, UI "CRadioAuthenticationDlgOneTime"},
    {534, UI "COKButtonAuthenticationDlg"}, {535, UI "CCheckAuthenticationDlgStoreJobPC"},
    // Trace log and spool-file output.
    {402, UI "CButtonRenameCopyOutputTraceLogFile"}, {403, UI "CButtonDeleteOutputTraceLogFile"},
    {404, UI "CButtonUpdateOutputTraceLog"}, {405, UI "CButtonSelectOutputRSNFilePath"},
    {406, UI "CButtonOpenEMFFilePathFolder"}, {407, UI "CButtonSelectOutputTMPFilePath"},
    {408, UI "CButtonUpdateOutputSpoolFile"}, {409, UI "COKButtonOutputSpoolFile"},
    {410, UI "CTextEMFFilePathFolder"},
    // Header and footer.
    {515, UI "CCombo"}, {516, UI "CHeaderFooterFontNameCombo"}, {517, UI "CHeaderFooterFontStyleList"},
    {518, UI "CHeaderFooterTextEdit"}, {521, UI "CHeaderFooterFontSizeRange"},
};

// A type number identifies a class only within its table: 211 and 385 stand here and in the page
// table with different classes. Each table is therefore walked through its own maker.
const ControlRow kInkControls[] = {
    {206, UI "CQuietModeCheckBox"}, {258, UI "CStmCheck"}, {259, UI "CPaperThickCheck"},
    {454, UI "CCurrentSimplePreviewPictureCIJP"}, {482, UI "CPaperSizeComboCIJP"},
    {260, UI "CPaperWidthCheck"}, {302, UI "CPaperSourceComboInk", SourceMode(0)}, {313, UI "CDensitySlider", Pages(5)},
    {366, UI "CQuietModeComboBox"}, {398, UI "CPaperSourceComboInkV2", SourceMode(0)}, {460, UI "CResLevelStatic"},
    {461, UI "CResLevelSlider"}, {466, UI "CColorManagementMethodCombo"}, {467, UI "CTonalityTypeCombo"},
    {470, UI "CPaperTypeComboRecommendInputBinAndPaperSize"}, {490, UI "CResQualityNameInk"},
    {491, UI "CPaperSourceComboInkV2", SourceMode(1)}, {536, UI "CSelectiveCompBkCheck"},
    {385, UI "CExtendSettingButton"},
    {205, UI "CInkLevelsButton"}, {210, UI "CIJPUtilButton"}, {211, UI "CStatusMonitorButton"},
    {216, UI "CInkOrderButton"}, {532, UI "CButtonHeadPowerCleaning"}, {533, UI "CStaticHeadPowerCleaning"},
    {261, UI "CAutoDupCheck"}, {262, UI "CPrinterID"}, {263, UI "CPrinterPrnBtn"}, {264, UI "CPrinterCondition"},
    {265, UI "CPrintPageEdit"}, {266, UI "CPrintPageEdit"}, {267, UI "CPrinterCondition2"},
    {363, UI "CPrinterCondition2"}, {347, UI "CPrintPageStatic"}, {348, UI "CPrintPageStatic"},
    {350, UI "CAutoDupGroup"}, {377, UI "CStatusSheetPrintBtn"}, {439, UI "CPrinterPageTotalStatic"},
    {362, UI "CADFPaperCountEdit", DisplayOnly()}, {440, UI "CPrinterBordPageEdit", DisplayOnly()},
    // The power timers: one class per part of a timer, made with the timer.
    {308, UI "CTimerSettingCondition"}, {309, UI "CTimerSettingCombo"}, {310, UI "CTimerSettingBtn"},
    {332, UI "CTimerSettingGroup"}, {509, UI "CTimerSettingGroup"}, {343, UI "CTimerSettingGroup"},
    {344, UI "CTimerSettingCondition"}, {345, UI "CTimerSettingCombo"}, {346, UI "CTimerSettingBtn"},
    {426, UI "CTimerSettingGroup"}, {427, UI "CTimerSettingCondition"}, {428, UI "CTimerSettingCombo"},
    {429, UI "CTimerSettingBtn"}, {502, UI "CTimerSettingGroup"}, {503, UI "CTimerSettingCondition"},
    {504, UI "CTimerSettingCombo"}, {505, UI "CTimerSettingBtn"}, {507, UI "CTimerSettingsSpinText", Buddy()},
    {508, UI "CSleepTimerRange"},
    {442, UI "CPaperSourceInfoCombo"}, {444, UI "CCheckPaperInfoButton"}, {445, UI "CSetPrinterPaperInfoButton"},
    {447, UI "CClosePaperUnMatchAlertButton"}, {510, UI "CSetPrinterPaperInfoRearButton"},
    {511, UI "CPaperUnMatchPriorityStaticText"}, {512, UI "CPaperUnMatchPriorityStaticText"},
    {357, UI "CListViewUserPresetSettings"},
    {473, UI "CQualityModeComboInternalCIJ"}, {474, UI "CListViewUserPresetSettingsCIJP"},
    {475, UI "CUserPresetCombo"}, {481, UI "CColorMenuCombo"},
    {513, UI "CColorStaticText"}, {522, UI "CPrinterInfoManualUpdateButtonInk"},
};

// Types 245, 285 and 331 are also rows of the common table, where they make the classes without
// the Page ending. Only the page line's own maker is expected to give the classes named here.
const ControlRow kPageControls[] = {
    {211, UI "CStatusMonitorButtonPage"}, {245, UI "CUserPaperSizeRangePage"},
    {285, UI "CCurrentSettingsPicturePage"}, {318, UI "CTonerLevelsButton"},
    {331, UI "CCurrentSimplePreviewPicturePage"}, {385, UI "CExtendSettingButtonPage"},
    {433, UI "CPaperTypeComboV2Page"}, {434, UI "CPaperSourceComboSizeAndMediaPriority", SourceMode(0)},
    {435, UI "CPaperSizeComboPage"}, {436, UI "CPaperSourceComboSizeAndMediaPriority", SourceMode(1)},
    {437, UI "CPaperSourceComboSizeAndMediaPriority", SourceMode(2)}, {438, UI "COKButtonUserPaperSizePage"},
    {492, UI "CPrinterSettingButton"},
};

// Rows of the ink table that the setting pages also give the common table.
const DWORD kInkRowsInCommon[] = {473, 481, 513};

using DialogCheck = std::function<bool(UIProc::CDialogCommon*)>;

// Types 294 and 370 make the same class, as do 295 and 371, so the class name cannot tell the two
// rows of a pair apart; the slot, 0 or 1, does. CDialogUserStamp rows use this check too, so that
// class has to derive from CDialogStamp for them to pass.
DialogCheck Stamp(int slot)
{
    return [=](UIProc::CDialogCommon* dialog) {
        const auto* stamp = dynamic_cast<UIProc::CDialogStamp*>(dialog);
        // Opened without a parent: the first stamp argument is 0.
        return stamp && stamp->GetStampSlot() == slot && stamp->GetMode() == 0;
    };
}
// Types 378 and 430 both make CCommExPasswordDialog and differ only in the mode, 0 and 1.
DialogCheck PasswordMode(DWORD mode)
{
    return [=](UIProc::CDialogCommon* dialog) {
        const auto* password = dynamic_cast<UIProc::CCommExPasswordDialog*>(dialog);
        return password && password->GetMode() == mode;
    };
}
// One class serves the common type 298, which expects 0, and the ink type 415, which expects 1.
// This value shows that the right row was taken.
DialogCheck QualityNames(int used)
{
    return [=](UIProc::CDialogCommon* dialog) {
        const auto* output = dynamic_cast<UIProc::CDialogOutputSettings*>(dialog);
        return output && output->UsesQualityNameTable() == used;
    };
}
// The walks pass null for the last two arguments of the maker, so the dialog has no parent to take
// a slot from and must report 0.
DialogCheck NoParentSlot()
{
    return [](UIProc::CDialogCommon* dialog) {
        const auto* add = dynamic_cast<UIProc::CSecurityStringAddDialog*>(dialog);
        return add && add->GetStampSlot() == 0;
    };
}
// A node can only come from the entry that SetUp wrote into the installed XML, so this shows that
// the dialog id was looked up. The pointer needs no null test, because WalkDialogs runs the extras
// only on a dialog that was made.
DialogCheck OwnNode()
{
    return [](UIProc::CDialogCommon* dialog) { return dialog->GetNode() != nullptr; };
}

// Works like ControlRow, but the type is not put on a node handed to the maker. It is the key into
// dialogIds, and the maker gets the dialog id found there.
struct DialogRow {
    DWORD type;
    const char* made;
    DialogCheck extras = nullptr;
};

// Types 292, 352 and 432 are in the page table as well, with other classes. Both tables then use
// the same dialog id, and the maker that is asked decides the class.
const DialogRow kCommonDialogs[] = {
    {291, UI "CDialogUserPreset"}, {292, UI "CDialogUserPaperSize"}, {293, UI "CDialogPoster"},
    {294, UI "CDialogUserStamp", Stamp(0)}, {370, UI "CDialogUserStamp", Stamp(1)},
    {295, UI "CDialogStamp", Stamp(0)}, {371, UI "CDialogStamp", Stamp(1)}, {296, UI "CDialogColorManage"},
    {297, UI "CDialogCurrentSettings"}, {298, UI "CDialogOutputSettings", QualityNames(0)},
    {352, UI "CPassWordDlg"}, {432, UI "CPassWordDlg"}, {372, UI "CRestrictFunctionDlg"},
    {378, UI "CCommExPasswordDialog", PasswordMode(0)}, {430, UI "CCommExPasswordDialog", PasswordMode(1)},
    {386, UI "CSecurityStringAddDialog", NoParentSlot()}, {400, UI "CDialogOutputTraceLogSettings"},
    {401, UI "CDialogOutputSpoolFileSettings"}, {523, UI "CAuthenticationSettingsDialog"},
    // Any other type: the plain dialog with the node found.
    {999, UI "CDialogCommon", OwnNode()},
};

// Type 415 reuses the class of the common type 298, so its extras matter more than its name.
const DialogRow kInkDialogs[] = {
    {307, UI "CDialogPinfo"}, {376, UI "CDialogPinfoForFY11Model"}, {441, UI "CDialogPaperSourceInfo", OwnNode()},
    {446, UI "CDialogPaperUnMatchAlert", OwnNode()}, {415, UI "CDialogOutputSettings", QualityNames(1)},
};

// Only 324 is a type of its own here; the other rows replace the class the common table gives for
// the same number.
const DialogRow kPageDialogs[] = {
    {292, UI "CDialogUserPaperSizePage"}, {324, UI "CDialogPrintSTS"}, {352, UI "CPassWordDlgPage"},
    {432, UI "CPassWordDlgPage"},
};
// clang-format on
#undef UI

// Builds a control node in memory, without any XML. The buddy and integration ids are set for
// every type, so whether an object holds one of them depends on its row and not on the node. Tests
// that need a real dialog item pass its id as ctrlId.
std::unique_ptr<UIRes::CUSTControlInfo> ControlNode(DWORD type, DWORD ctrlId = kCtrlId)
{
    UICore::CCoreBaseInfo node;
    node.SetKind(UIRes::USTKind::Control);
    // Type 0 writes no Type attribute at all, so the walk that starts at 0 also covers a node
    // without a type.
    if (type)
        node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::Type, static_cast<LONG>(type));
    node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::CtrlId, static_cast<LONG>(ctrlId));
    node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::BuddyCtrlId, static_cast<LONG>(kBuddyId));
    node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::IntegrationCtrlId, static_cast<LONG>(kIntegrationId));
    auto record = std::make_unique<UIRes::CUSTControlInfo>();
    record->SetNode(node);
    return record;
}

// Installs the sample driver, adds one dialog node per dialog type to its XML, and keeps copies of
// the two line tables. A test first calls OpenUniversal, which fills ink and page, then walks the
// rows; WithoutLineTables comes after that when only the common tables may answer.
class CompleteTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns only from that helper, so SetUp has to ask for
        // the failure itself and stop before it works on a half-installed driver.
        InstallSheetModules(driver);
        if (HasFatalFailure())
            return;
        // The rows as the driver module installs them.
        UIProc::InstallDriverUIFactories();
        // One dialog node per dialog type of the three tables.
        std::string xml = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
        // The dialog that owns the walked controls gets a node without a type.
        std::string nodes = "<DG DI=\"" + std::to_string(kControlDialog) + "\"/>";
        WORD id = kFirstDialog;
        // The map is keyed by type, so a type found in two tables gets a single node: the 29 rows
        // of the three tables leave 26 entries. The zeros are placeholders until the loop below
        // gives out the ids.
        for (const DialogRow& row : kCommonDialogs)
            dialogIds[row.type] = 0;
        for (const DialogRow& row : kInkDialogs)
            dialogIds[row.type] = 0;
        for (const DialogRow& row : kPageDialogs)
            dialogIds[row.type] = 0;
        // The map runs in ascending type order and did is a reference, so each id is stored back.
        // Type 291 gets 39800, 292 gets 39801, and the first node reads <DG DI="39800" T="291"/>.
        for (auto& [type, did] : dialogIds) {
            did = id++;
            nodes += "<DG DI=\"" + std::to_string(did) + "\" T=\"" + std::to_string(type) + "\"/>";
        }
        // The nodes go in just before the first closing tag, which makes them the last children of
        // that list. Without the tag insert would have no valid position, so the test stops here.
        const auto end = xml.find("</DI>");
        ASSERT_NE(end, std::string::npos);
        xml.insert(end, nodes);
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete before a test opens its package. Only the installed copy is replaced; the
        // sample folder is just read.
        std::ofstream(DriverInstallation::DriverFolder() / "ZQUSTX.XML", std::ios::binary | std::ios::trunc) << xml;
    }
    // The line tables are global and a test may have emptied them. They go back to the copies made
    // when the fixture was built, so the next test does not start with this one's rows.
    void TearDown() override
    {
        zq::ui::ClearScripts();
        UIProc::InkLineFactories() = savedInk;
        UIProc::PageLineFactories() = savedPage;
    }
    // The package of the ink printer; the line tables are complete once its
    // UI manager has filled its own table (some rows come with that).
    std::unique_ptr<UIProc::CUIDataPackageUniv> OpenUniversal()
    {
        // Returns null if the package has no UI manager. Tests assert on the result, and may then
        // use GetUIProcManager() without a check of their own.
        auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
        EXPECT_EQ(package->InitializeForLine(kCompleteTablesInkLine, driver.Printer(DriverLine::Ink), 1, 0), 1);
        // These are copies, so a test can still ask the ink and page tables after the global ones
        // have been emptied.
        ink = UIProc::InkLineFactories();
        page = UIProc::PageLineFactories();
        // The explicit move is needed: a conditional expression is not a plain local name, so the
        // return would otherwise try to copy the unique_ptr.
        return package->GetUIProcManager() ? std::move(package) : nullptr;
    }
    // The common tables alone: the line tables answer nothing.
    void WithoutLineTables()
    {
        // Must run after OpenUniversal, which copies the tables; the other way round those copies
        // would be taken from emptied tables.
        UIProc::InkLineFactories() = UIProc::CProductLineFactories();
        UIProc::PageLineFactories() = UIProc::CProductLineFactories();
    }
    // Makes one control per row, compares its class and then runs the extras. The expectations do
    // not stop the loop, so one run reports every wrong row. The array is taken by reference so
    // that N is its real length.
    template <std::size_t N>
    void WalkControls(const ControlRow (&rows)[N],
                      const std::function<std::unique_ptr<UIProc::CComCtrl>(UIRes::CUSTControlInfo*)>& make)
    {
        for (const ControlRow& row : rows) {
            SCOPED_TRACE(row.type);
            // Declared before the control and so destroyed after it: the node outlives the object
            // made from it.
            const auto node = ControlNode(row.type);
            const std::unique_ptr<UIProc::CComCtrl> made = make(node.get());
            EXPECT_EQ(MadeClass(made), row.made);
            // A control that was not made has already failed the name comparison as "nothing", so
            // its extras are skipped.
            if (made && row.extras) {
                EXPECT_TRUE(row.extras(made.get())) << "the extras of " << row.made;
            }
        }
    }
    // Same walk for dialogs, but the maker is given only a dialog id and has to find the type
    // through the XML node.
    template <std::size_t N>
    void WalkDialogs(const DialogRow (&rows)[N],
                     const std::function<std::unique_ptr<UIProc::CDialogCommon>(WORD dialogId)>& make)
    {
        for (const DialogRow& row : rows) {
            SCOPED_TRACE(row.type);
            // at() throws for a type without an id, so a new dialog table also has to be added to
            // the loops in SetUp.
            const std::unique_ptr<UIProc::CDialogCommon> made = make(dialogIds.at(row.type));
            EXPECT_EQ(MadeClass(made), row.made);
            if (made && row.extras) {
                EXPECT_TRUE(row.extras(made.get())) << "the extras of " << row.made;
            }
        }
    }

    // Members are built in this order and destroyed in reverse: the system root and the locale are
    // in place before the driver installation is built and stay until it is gone.
    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    // Copied while the fixture is built, before SetUp installs the driver's rows, so TearDown puts
    // back the state from before the test.
    UIProc::CProductLineFactories savedInk = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
    UIProc::CProductLineFactories ink;
    UIProc::CProductLineFactories page;
    // Dialog type to the id of the node that SetUp wrote for it.
    std::map<DWORD, WORD> dialogIds;
};

} // namespace

TEST_F(CompleteTablesTest, EveryCommonControlTypeMakesItsClassAndNoOtherTypeMakesOne)
{
    auto package = OpenUniversal();
    ASSERT_NE(package, nullptr);
    // From here on CreateControl can be answered only by the common table. With the line tables
    // still filled, a type that the common table lacks might be made from one of them.
    WithoutLineTables();
    UIProc::CUIProcManagerCommon& manager = *package->GetUIProcManager();
    UIProc::CDialogCommon dialog(kControlDialog, package.get());
    const auto common = [&](UIRes::CUSTControlInfo* node) {
        return manager.CreateControl(&dialog, package.get(), node);
    };
    WalkControls(kCommonControls, common);
    // Collects the types that are allowed to make something; the sweep at the end skips them.
    std::set<DWORD> listed;
    for (const ControlRow& row : kCommonControls)
        listed.insert(row.type);
    for (DWORD type : kInkRowsInCommon) {
        listed.insert(type);
        const auto node = ControlNode(type);
        // The expected class comes from the copied ink table instead of a second list of names.
        // Two nulls would compare equal as well, but the ink test below pins the classes of 473,
        // 481 and 513 by name.
        EXPECT_EQ(MadeClass(common(node.get())), MadeClass(ink.MakeControl(&dialog, package.get(), node.get())))
            << type;
    }
    // The range goes well past 536, the highest control type in the tables, and takes in the gaps
    // between rows. Type 205, for example, is an ink row and must make nothing here.
    for (DWORD type = 0; type <= 1000; ++type) {
        if (listed.count(type))
            continue;
        const auto node = ControlNode(type);
        EXPECT_EQ(MadeClass(common(node.get())), "nothing") << type;
    }
}

// Asks the copied ink table directly, not through the manager, so a row missing there cannot be
// covered by the common table.
TEST_F(CompleteTablesTest, EveryInkControlTypeMakesItsClass)
{
    auto package = OpenUniversal();
    ASSERT_NE(package, nullptr);
    UIProc::CDialogCommon dialog(kControlDialog, package.get());
    WalkControls(kInkControls,
                 [&](UIRes::CUSTControlInfo* node) { return ink.MakeControl(&dialog, package.get(), node); });
    // Type 17 is COKButton in the common table; the ink table by itself must answer null for it.
    const auto outside = ControlNode(17);
    EXPECT_EQ(ink.MakeControl(&dialog, package.get(), outside.get()), nullptr) << "a common type";
}

TEST_F(CompleteTablesTest, EveryPageControlTypeMakesItsClass)
{
    auto package = OpenUniversal();
    ASSERT_NE(package, nullptr);
    UIProc::CDialogCommon dialog(kControlDialog, package.get());
    WalkControls(kPageControls,
                 [&](UIRes::CUSTControlInfo* node) { return page.MakeControl(&dialog, package.get(), node); });
    // Type 205 is CInkLevelsButton in the ink table, and the page table must not know it.
    const auto outside = ControlNode(205);
    EXPECT_EQ(page.MakeControl(&dialog, package.get(), outside.get()), nullptr) << "an ink type";
}

// The line tables are asked through their copies and the common one through the manager. The
// common walk stands last because it empties the global line tables for the rest of the test.
TEST_F(CompleteTablesTest, EveryDialogTypeOfTheThreeTablesMakesItsClass)
{
    auto package = OpenUniversal();
    ASSERT_NE(package, nullptr);
    UIProc::IUIDataManager* data = package->GetDataManager();
    {
        SCOPED_TRACE("ink");
        // Only the dialog id is handed over. The two nulls leave the dialog without a parent,
        // which Stamp and NoParentSlot rely on.
        const auto make = [&](WORD did) { return ink.MakeDialog(data, did, package.get(), nullptr, nullptr); };
        WalkDialogs(kInkDialogs, make);
    }
    {
        SCOPED_TRACE("page");
        WalkDialogs(kPageDialogs,
                    [&](WORD did) { return page.MakeDialog(data, did, package.get(), nullptr, nullptr); });
    }
    {
        SCOPED_TRACE("common");
        WithoutLineTables();
        UIProc::CUIProcManagerCommon& manager = *package->GetUIProcManager();
        // Type 999 has a node but no row of its own, so it shows the fallback: a plain
        // CDialogCommon that still has its node.
        WalkDialogs(kCommonDialogs,
                    [&](WORD did) { return manager.CreateDialog(did, package.get(), nullptr, nullptr); });
    }
}

namespace {

// DocumentSheet ignores its LPARAM and finds the manager here. It has to be set before the sheet
// opens and is cleared once the sheet has closed.
UIProc::CPropertySheetsManagerCommon* CompleteTablesG_sheets = nullptr;

// The sheet calls this for several reasons, and pages are added only on the first,
// PROPSHEETUI_REASON_INIT; the others are just answered with success. If the pages cannot be made
// it returns -1, which makes opening the sheet fail.
LONG DocumentSheet(PPROPSHEETUI_INFO info, LPARAM)
{
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return 1;
    return CompleteTablesG_sheets->CreatePages(info->hComPropSheet, info->pfnComPropSheet) ? 1 : -1;
}

} // namespace

// The extended-combo rows on the sample's layout page, whose item 1201 is an
// extended combo box and item 1203 a plain one.
TEST_F(CompleteTablesTest, TheExtendedComboRowsFollowTheDialogItem)
{
    constexpr WORD kLayoutPage = 103;
    // The third id, 39501, belongs to no item of the layout page, so it covers the case where the
    // dialog item is missing.
    constexpr DWORD kExtendedItem = 1201, kPlainItem = 1203, kNoItem = kCtrlId;
    struct Row {
        DWORD type;
        const char* extended;
        const char* plain; // the same on a dialog without the item
    };
    // The icon combos of 499 and 500 and the header-footer colour combo on an
    // extended combo box item, their plain combos elsewhere.
    // clang-format off
    const Row rows[] = {
        {276, "UIProc::CStampColorComboEx", "UIProc::CStampCombo"},
        {498, "UIProc::CIconComboEx", "UIProc::CCombo"},
        {499, "UIProc::CMultiPageIconCombo", "UIProc::CMultiPageCombo"},
        {500, "UIProc::CDuplexIconCombo", "UIProc::CDuplexCombo"},
        {515, "UIProc::CHeaderFooterColorComboEx", "UIProc::CCombo"},
    };
    // clang-format on
    UIProc::CPropertySheetsManagerUniv sheets;
    // The line is chosen before Initialize, which opens the printer's package.
    sheets.SetProductLine(kCompleteTablesInkLine);
    ASSERT_EQ(
        sheets.Initialize(driver.Printer(DriverLine::Ink), kInkPrinterName, 1, UIProc::CallerKind::DocumentSheets), 1);
    auto* package = sheets.GetPackage();
    ASSERT_NE(package, nullptr);
    UIProc::CUIProcManagerCommon& manager = *package->GetUIProcManager();
    CompleteTablesG_sheets = &sheets;
    // Without this flag the test would pass with nothing compared if the layout page did not turn
    // up among the pages.
    bool checked = false;
    // The script is queued first because CommonPropertySheetUIW below does not return until the
    // sheet closes. For the same reason the locals captured by reference are still alive while it
    // runs.
    zq::ui::QueuePropertySheetScript([&](HWND sheet) {
        for (int i = 0; i < static_cast<int>(sheets.Pages().size()); ++i) {
            // The page has to be made current first, since the next message returns the window of
            // the current page only.
            SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
            const auto window = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            // The dialog object is read from a property of the page window. It is null on a window
            // without that property, and such a page is passed over like one with another dialog
            // id.
            auto* dialog = static_cast<UIProc::CDialogCommon*>(GetPropW(window, UIProc::kDialogObjectProperty));
            if (!dialog || dialog->GetDialogId() != kLayoutPage)
                continue;
            checked = true;
            for (const Row& row : rows) {
                SCOPED_TRACE(row.type);
                // Each row is tried on three items: 499, for example, must give
                // CMultiPageIconCombo on 1201, but CMultiPageCombo on 1203 and on the missing
                // 39501. The live page is passed as the dialog, so there are real items to
                // inspect.
                for (const auto& [item, expected] :
                     {std::pair{kExtendedItem, row.extended}, {kPlainItem, row.plain}, {kNoItem, row.plain}}) {
                    const auto node = ControlNode(row.type, item);
                    EXPECT_EQ(MadeClass(manager.CreateControl(dialog, package, node.get())), expected) << item;
                }
            }
        }
        // Stands after the loop so that it is sent whether or not the layout page was found. It
        // closes the sheet, which ends the blocking call below with CPSUI_CANCEL.
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    DWORD result = 0;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, DocumentSheet, 0, &result), CPSUI_CANCEL);
    // sheets is a local of this test, so the global pointer must not outlive it.
    CompleteTablesG_sheets = nullptr;
    EXPECT_TRUE(checked) << "the layout page was not shown";
}
