/*
 * Defines the page's destructor; applying is left to the base class.
 */
#include "ui/productline/PropertySheetPage.h"

namespace UIProc {

CPropertySheetPage::~CPropertySheetPage() = default;

} // namespace UIProc
