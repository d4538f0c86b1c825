// The version line of the about page: the version label, the driver's
// version (the model's own version string when it has a short one) with the
// build number, and the configuration API version when the model gives one.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CVersionText : public CStatic {
public:
    using CStatic::CStatic;
    int OnInit() override;

private:
    bool ReadVersion(std::u16string& version);
};

} // namespace UIProc
