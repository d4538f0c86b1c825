// The trace-log dialog (kind 400): four radios choose the driver's TraceMode
// in the settings store, which every entry point of the driver reads to
// decide whether it writes trace.log; buttons store the choice and copy or
// delete trace.log. The helpers below are shared with the spool-file dialog.
#pragma once

#include <array>
#include <string>

#include "ui/framework/DialogCommon.h"
#include "ui/framework/controls/Button.h"

namespace UIProc {

// Positions in the product line's record of extended-setting dialog ids.
namespace ExtendedSettingId {
inline constexpr std::size_t TraceRadios = 2;
inline constexpr std::size_t SpoolRadios = 6;
inline constexpr std::size_t SpoolFolderText = 10;
inline constexpr std::size_t AutomaticTempRadio = 11;
inline constexpr std::size_t ManualTempRadio = 12;
inline constexpr std::size_t Count = 13;
} // namespace ExtendedSettingId

inline constexpr char16_t kTraceModeKey[] = u"SOFTWARE\\ORVIX\\PRINTER";
inline constexpr char16_t kTraceModeValue[] = u"TraceMode";
inline constexpr char16_t kTraceLogTail[] = u"\\ORVIX\\PRINTER\\trace.log";

// Messages of the diagnostic dialogs.
namespace DiagnosticMessage {
inline constexpr DWORD Stored = 67;
inline constexpr DWORD NotStored = 68;
inline constexpr DWORD ConfirmDelete = 69;
inline constexpr DWORD NotDeleted = 70;
inline constexpr DWORD DiagnosticFileChosen = 71;
// The copy of the trace log could not be made (the chosen file and why).
inline constexpr DWORD NotCopied = 2441;
} // namespace DiagnosticMessage

// The product line's extended-setting dialog ids; zeros without a manager.
std::array<WORD, ExtendedSettingId::Count> ExtendedSettingIds(CUIProcManagerCommon* manager);
bool IsRadioChecked(CComCtrl* radio);
void SetRadioChecked(CComCtrl* radio, bool checked);
// The common application-data folder (made when missing) followed by the
// tail; empty when the folder cannot be had.
std::u16string CommonAppDataFile(const char16_t* tail);

class CDialogOutputTraceLogSettings : public CDialogCommon {
public:
    using CDialogCommon::CDialogCommon;
    int OnInitDialog() override;
    // The mode of the checked radio; 0 when a radio is missing or the dialog
    // did not load.
    DWORD SelectedMode();

private:
    bool FindRadios();

    std::array<CComCtrl*, 4> radios_{};
    DWORD mode_ = 0;
    bool loaded_ = false;
};

// The buttons of both diagnostic dialogs are there whenever they sit in a
// dialog.
class CDiagnosticButton : public CButton {
public:
    using CButton::CButton;
    int AdjustState(int state) override;
};

class CButtonRenameCopyOutputTraceLogFile : public CDiagnosticButton {
public:
    using CDiagnosticButton::CDiagnosticButton;
    int OnClick() override;
};

class CButtonDeleteOutputTraceLogFile : public CDiagnosticButton {
public:
    using CDiagnosticButton::CDiagnosticButton;
    int OnClick() override;
};

class CButtonUpdateOutputTraceLog : public CDiagnosticButton {
public:
    using CDiagnosticButton::CDiagnosticButton;
    int OnClick() override;
};

} // namespace UIProc
