// Buttons of the utility pages that leave the driver's own settings: the print
// queue, the extended settings with their key chords, the update programs,
// the technical support site, the companion programs, and the cloud-print
// connector's remote print log and destination change. None binds a setting.
#pragma once

#include <string>

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

class CPrintQueueButton : public CIconButton {
public:
    using CIconButton::CIconButton;
    int OnClick() override;
};

// Pressed with Ctrl+1 (UI entry 510 at 3) or Ctrl+2 (entry 512 at 3) it opens
// the line's extended-setting dialogs instead of its own dialog.
class CExtendSettingCommonButton : public CIconButton {
public:
    using CIconButton::CIconButton;
    int OnClick() override;
};

class CPrinterAndOptionInfoButton : public CExtendSettingCommonButton {
public:
    using CExtendSettingCommonButton::CExtendSettingCommonButton;
};

// Starts the driver's update program: the navigator (INI key KERLOSEXE) or
// the download program (DOWN_EXE with DOWN_DLL); which button stands for
// which program follows the line's update-button ids.
class CDriverUpdateButton : public CButton {
public:
    using CButton::CButton;
    int OnInit() override;
    int AdjustState(int state) override;
    int OnClick() override;

    virtual int UsesBuildInfoProgram() { return 0; }
    virtual int UsesNavigatorProgram() { return 0; }
    virtual int UsesDownloadProgram() { return 0; }

    int IsUsable() const { return usable_; }
    const std::u16string& ProgramPath() const { return program_; }

private:
    // The program's parameters; false when a name cannot be passed safely.
    bool BuildParameters(std::u16string& parameters);

    int navigator_ = 0;
    int usable_ = 0;
    std::u16string program_;
};

class CSoftwareUpdateButton : public CDriverUpdateButton {
public:
    using CDriverUpdateButton::CDriverUpdateButton;
    int UsesBuildInfoProgram() override { return 1; }
};

// Opens the technical support target the registry names for the driver: a
// key file, else a support address.
class CTechnicalSupportButton : public CButton {
public:
    enum Kind : BYTE { None = 0, KeyFile = 1, SupportAddress = 2 };

    using CButton::CButton;
    int OnInit() override;
    int AdjustState(int state) override;
    int OnClick() override;

    Kind GetKind() const { return kind_; }
    const std::u16string& Target() const { return target_; }

private:
    bool FindTarget(const char16_t* suffix, const char16_t* valueName);

    int usable_ = 0;
    Kind kind_ = None;
    std::u16string target_;
};

class CRemotePrintLogButton : public CIconButton {
public:
    using CIconButton::CIconButton;
    int OnClick() override;
};

// Starts the job-arranging tool through the data manager's companion-program
// launcher.
class CTarvexLiteButton : public CIconButton {
public:
    using CIconButton::CIconButton;
    int OnClick() override;
};

// Starts the device-operation tool for the printer; tool option 1 or 0 comes
// from the factory row.
class CRetryConnectPrinterButton : public CIconButton {
public:
    CRetryConnectPrinterButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               int toolOption)
        : CIconButton(dialog, node, package), toolOption_(toolOption)
    {
    }
    int AdjustState(int state) override;
    int OnClick() override;
    int ToolOption() const { return toolOption_; }

private:
    int toolOption_ = 0;
};

// Signs in through the cloud-print connector and, when the printer's model
// changed, takes the new model's information through the device-operation
// core module.
class CChangeDestPrinterButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

// Quotes a value for a command line by the platform's argument rules: the
// backslashes before the closing quote are doubled. False (and nothing
// appended) for a value holding a double quote, which no quoting passes
// through a program's argument split unchanged.
bool AppendQuotedArgument(std::u16string& line, const std::u16string& value);

// Whether a support target may be opened: an http or https address, or an
// existing document that is not a program.
bool IsOpenableSupportTarget(const std::u16string& target);

} // namespace UIProc
