// The spool-file dialog (kind 401): the diagnostic mode ZQCLUE with the file
// its output goes to, the manual folder for temporary spool files and the
// printer's spool folder; diagnostic mode 3 holds the printer's queue paused
// so that the spooled files stay for inspection.
#pragma once

#include <array>
#include <string>

#include "ui/dialogs/DialogTraceLog.h"
#include "ui/framework/controls/OKButton.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

inline constexpr char16_t kDiagnosticKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE";
inline constexpr char16_t kDiagnosticModeValue[] = u"ZQCLUE";
inline constexpr char16_t kDiagnosticFileValue[] = u"ZQCLUEFILE";
inline constexpr char16_t kManualTempValue[] = u"TempFilePathManual";
inline constexpr char16_t kSpoolDirectoryValue[] = u"DefaultSpoolDirectory";
inline constexpr char16_t kDiagnosticFileTail[] = u"\\ORVIX\\PRINTER\\zqclue.rsn";
// The diagnostic mode that keeps the queue paused.
inline constexpr DWORD kPausedDiagnosticMode = 3;

class CDialogOutputSpoolFileSettings : public CDialogCommon {
public:
    using CDialogCommon::CDialogCommon;
    int OnInitDialog() override;
    // Reads the stored values once per dialog; 1 when they were read.
    int LoadSettings();
    // The mode of the checked radio; 0 when a radio is missing or the dialog
    // did not load.
    DWORD GetSelectedMode();
    // The manual-folder radio exists, the dialog loaded and it is checked.
    bool IsManualFolderChosen();
    // Stores the dialog's choices; the OK form fills in a missing diagnostic
    // file for mode 1 and tells the user. True when every write was done.
    bool StoreSettings(CComCtrl& reporter, bool fromOK);

    std::u16string& DiagnosticFile() { return diagnosticFile_; }
    std::u16string& ManualFolder() { return manualFolder_; }
    const std::u16string& SpoolFolder() const { return spoolFolder_; }

private:
    bool FindControls();

    std::array<CComCtrl*, 4> modeRadios_{};
    CComCtrl* folderText_ = nullptr;
    CComCtrl* automaticRadio_ = nullptr;
    CComCtrl* manualRadio_ = nullptr;
    DWORD mode_ = 0;
    bool manualChosen_ = false;
    std::u16string diagnosticFile_;
    std::u16string spoolFolder_;
    std::u16string manualFolder_;
    bool loaded_ = false;
};

class CButtonSelectOutputRSNFilePath : public CDiagnosticButton {
public:
    using CDiagnosticButton::CDiagnosticButton;
    int OnClick() override;
};

class CButtonOpenEMFFilePathFolder : public CDiagnosticButton {
public:
    using CDiagnosticButton::CDiagnosticButton;
    int OnClick() override;
};

class CButtonSelectOutputTMPFilePath : public CDiagnosticButton {
public:
    using CDiagnosticButton::CDiagnosticButton;
    int OnClick() override;
};

class CButtonUpdateOutputSpoolFile : public CDiagnosticButton {
public:
    using CDiagnosticButton::CDiagnosticButton;
    int OnClick() override;
};

class COKButtonOutputSpoolFile : public COKButton {
public:
    using COKButton::COKButton;
    int AdjustState(int state) override { return GetDialog() ? 0 : 2; }
    int OnClick() override;
};

// Shows the printer's spool folder; never editable.
class CTextEMFFilePathFolder : public CText {
public:
    using CText::CText;
    int AdjustState(int) override { return 2; }
    int OnInit() override;
};

} // namespace UIProc
