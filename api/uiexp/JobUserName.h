// The user name a job carries when the user did not give one.
#pragma once

#include <cstddef>

namespace UIExpFunc {

inline constexpr std::size_t kJobUserNameField = 16;

// The logged-on user's name, cut from its end to 15 bytes, terminated in the
// field; "ORVIXUser" when the name cannot be read or is empty.
void SetDefaultJobUserName(char (&field)[kJobUserNameField]);

} // namespace UIExpFunc
