// The job type: the jobs that carry a user name get the Windows user's
// name when none is set, and a confidential job whose names or password do
// not fit opens the confidential-job dialog, whose Cancel takes the choice
// back.
#pragma once

#include "ui/framework/controls/Combo.h"

namespace UIProc {

class CJobTypeCombo : public CCombo {
public:
    using CCombo::CCombo;
    int OnSelChange() override;

private:
    // The confidential-job check after a committed choice of job type 3.
    int CheckConfidentialJob(int result, DWORD previous);
    int OpenConfidentialDialog(int result, DWORD previous);
};

// The Windows user's name; false when it cannot be read.
bool WindowsUserName(std::u16string& name);

} // namespace UIProc
