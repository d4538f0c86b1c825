// A dialog (or page layout) of the style template. Its control records come
// with the dialog framework that reads them.
#pragma once

#include "ui/resources/USTInfoBase.h"

namespace UIRes {

class CUSTDialogInfo : public CUSTInfoBase {};

} // namespace UIRes
