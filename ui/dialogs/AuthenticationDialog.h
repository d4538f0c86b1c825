// The holders of the print-time authentication dialog: a UI data package of
// the printer's product line of their own, into which the job's
// authentication settings are copied before the dialog runs, and the run
// itself as the document events and the extended UI function ask for it.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

class CUIDataPackageCommon;

class CAuthenticationDialogCommon {
public:
    CAuthenticationDialogCommon();
    virtual ~CAuthenticationDialogCommon();
    CAuthenticationDialogCommon(const CAuthenticationDialogCommon&) = delete;
    CAuthenticationDialogCommon& operator=(const CAuthenticationDialogCommon&) = delete;

    // 1 with the package of the line made for the printer; 0 otherwise (the
    // holder then keeps none).
    virtual int Initialize(HANDLE printer) = 0;
    // 1 when the dialog may be run: the authentication functions of the
    // source are copied into the holder's own settings.
    int ImportSettings(UICore::CUICore* source);
    CUIDataPackageCommon* GetPackage() const { return package_.get(); }

protected:
    int Keep(std::unique_ptr<CUIDataPackageCommon> package, HANDLE printer);

private:
    std::unique_ptr<CUIDataPackageCommon> package_;
};

class CAuthenticationDialogInk : public CAuthenticationDialogCommon {
public:
    int Initialize(HANDLE printer) override;
};

class CAuthenticationDialogPage : public CAuthenticationDialogCommon {
public:
    int Initialize(HANDLE printer) override;
};

// Whether the job's settings ask for the dialog at print time: function 192
// at 1 and 193 at 3 and, when the job arranger counts, 112 not at 1.
bool NeedsPrintTimeAuthentication(UICore::CUICore& engine, bool jobArrangerCounts);

// Which holder the run makes.
enum class AuthenticationHolder { Ink, Page };

// Runs dialog 57851 for the printer over the job's settings when they ask
// for it. True when the job may go on: no dialog was needed or the user
// confirmed it. A job that needs the dialog never goes on without it: a
// holder that cannot be made, settings that cannot be imported, a dialog
// that cannot be shown and Cancel all answer false.
bool RunPrintTimeAuthentication(HANDLE printer, UICore::CUICore& engine, AuthenticationHolder holder,
                                bool jobArrangerCounts);

} // namespace UIProc
