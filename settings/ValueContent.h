// Reading the numeric content of a value node's `Value` child the way the
// model files hold it.
#pragma once

#include <string>

#include "settings/CoreBaseInfo.h"

namespace UICore {

// The double held by the holder's `Value` child. The vocabulary types every
// Value as an integer, so a double read from a model file is whole in the
// integer view and keeps its fraction only in its text; a double stored at
// run time is read as such. False when there is no Value content.
bool ReadValueDouble(const CCoreBaseInfo* holder, double* value);

// True when the text is a decimal number with a fraction or an exponent
// ("2.5", "-0.25", "1e3"), which an integer would cut; the number in *value.
// A whole number, a hexadecimal one and anything that is no number are not.
bool IsFractionalNumberText(const std::u16string& text, double* value);

// The double a text gives as the C library reads it (0 when it is none).
double ParseDoubleText(const std::u16string& text);

} // namespace UICore
