// A CZQRegCtrl that works as the user of the active console session, so that
// per-user values written from inside the spooler land in that user's hive.
// Impersonation starts in the constructor and ends in the destructor, on the
// constructing thread; when it cannot be set up the object works under the
// caller's identity.
#pragma once

#include "services/ConsoleUserImpersonation.h"
#include "services/ZQRegCtrl.h"

class CZQRegCtrlImpersonate : public CZQRegCtrl {
public:
    CZQRegCtrlImpersonate();
    ~CZQRegCtrlImpersonate() override;

    bool IsImpersonating() const { return impersonation_.IsImpersonating(); }

private:
    CConsoleUserImpersonation impersonation_;
};
