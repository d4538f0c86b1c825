// Reading the numeric content of a value node's `Value` child the way the
// model files hold it.
#pragma once

#include "settings/CoreBaseInfo.h"

namespace UICore {

// The double held by the holder's `Value` child. The vocabulary types every
// Value as an integer, so a double read from a model file is whole in the
// integer view and keeps its fraction only in its text; a double stored at
// run time is read as such. False when there is no Value content.
bool ReadValueDouble(const CCoreBaseInfo* holder, double* value);

} // namespace UICore
