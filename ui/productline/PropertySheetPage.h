// The page line's property-sheet page (page nodes of type 303): the common
// page, so that its apply checks no paper, unlike the ink line's page.
#pragma once

#include "ui/framework/PropertySheetCommon.h"

namespace UIProc {

class CPropertySheetPage : public CPropertySheetCommon {
public:
    using CPropertySheetCommon::CPropertySheetCommon;
    ~CPropertySheetPage() override;
};

} // namespace UIProc
