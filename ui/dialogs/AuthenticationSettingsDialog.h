// The user authentication dialog (kind 523): whether the job carries the
// Windows login name or a typed name, and the authentication mode. It is
// shown from a setting page (57811) and at print time (57851), where it
// stands in front of every other window.
#pragma once

#include "ui/dialogs/CommExPasswordControls.h"
#include "ui/dialogs/CommExPasswordDialog.h"
#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

inline constexpr WORD kAuthenticationSheetDialog = 57811;
inline constexpr WORD kAuthenticationPrintDialog = 57851;

// Functions of the authentication settings.
namespace AuthFunction {
inline constexpr DWORD Enabled = 192, Mode = 193, NameTyped = 801, UserName = 802;
inline constexpr DWORD JobArranger = 112;
} // namespace AuthFunction

// Elements of the authentication mode.
inline constexpr DWORD kAuthModeStored = 1;
inline constexpr DWORD kAuthModeAskAtPrint = 3;

class CAuthenticationSettingsDialog : public CCommExPasswordDialog {
public:
    CAuthenticationSettingsDialog(WORD dialogId, CUIDataPackageCommon* package);
    int OnInitDialog() override;

private:
    void StandInFront();
};

// The user name the printer data `Data002` holds; false when it cannot be
// read or its name field has no end within its 84 bytes.
bool ReadStoredAuthentication(IUIDataManager* data, DWORD* nameTyped, std::u16string* name);
// Whether the print-time mode and the logical printer ask for the per-job
// user records; StoreUserRecordsAfterOK stores them then.
bool StoresUserRecords(CComCtrl& control);
void StoreUserRecordsAfterOK(CComCtrl& control);

class CTextAuthenticationDlgUserName : public CTextCommExPasswordDlgUserName {
public:
    using CTextCommExPasswordDlgUserName::CTextCommExPasswordDlgUserName;
    int OnInit() override;
    int OnOK() override;
    int IsInputValid() override;

protected:
    DWORD TypedSwitch() const override { return AuthFunction::NameTyped; }
};

class CStaticAuthenticationDlgLoginName : public CStaticCommExPasswordDlgLoginName {
public:
    using CStaticCommExPasswordDlgLoginName::CStaticCommExPasswordDlgLoginName;
    int OnOK() override;
};

class CRadioAuthenticationDlgLoginName : public CRadio {
public:
    CRadioAuthenticationDlgLoginName(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                     DWORD value);
    int OnInit() override;
    void LoadValue() override;
    int AdjustState(int state) override;

private:
    DWORD value_;
};

class CRadioAuthenticationDlgOneTime : public CCommExPasswordFuncControl<CRadio> {
public:
    using CCommExPasswordFuncControl<CRadio>::CCommExPasswordFuncControl;
    int OnInit() override;
    int AdjustState(int state) override;
    int IsInputValid() override;

private:
    bool disabled_ = false;
};

class COKButtonAuthenticationDlg : public COKButtonCommExPasswordDlg {
public:
    using COKButtonCommExPasswordDlg::COKButtonCommExPasswordDlg;
};

class CCheckAuthenticationDlgStoreJobPC : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int OnInit() override;
    int AdjustState(int state) override;

private:
    bool shown_ = false;
};

} // namespace UIProc
