// The quiet mode a property sheet edits: the data manager keeps the user's
// choice while the sheet is open, and only OK writes it to the driver's
// settings store and the settings; a sheet closed with Cancel leaves both as
// they were. The quiet-mode check box and combo share this.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace DataMgr {
class CDataManagerCommon;
}

namespace UIProc {

class CComCtrl;

// The quiet-mode choice of a data manager and the stored quiet mode it is
// compared with at OK.
class IQuietModeChoice {
public:
    virtual ~IQuietModeChoice() = default;
    virtual int GetQuietModeChoice() = 0;
    virtual void SetQuietModeChoice(int element) = 0;
    // The stored "SilentMode", else the model's default element.
    virtual int ReadStoredQuietMode() = 0;
};

// The choice of the control's ink-line data manager, or of a data manager
// that keeps one itself; null for any other.
std::unique_ptr<IQuietModeChoice> QuietModeChoiceOf(CComCtrl& control);
// The choice of an ink-line data manager; null for another line's.
std::unique_ptr<IQuietModeChoice> QuietModeChoiceOf(DataMgr::CDataManagerCommon* dataManager);

// The OK of both quiet-mode controls: when the choice differs from the
// stored quiet mode, writes "SilentMode" and selects the choice in the
// control's function. Nothing without printer information, store, engine
// or choice. Always 1.
int CommitQuietModeChoice(CComCtrl& control);

} // namespace UIProc
