// Starting a companion program of the printer: always by its absolute path,
// with the arguments as one command line that must fit the caller's limit.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace CommuUtil {

// Starts `program` with `arguments` as its command line (the caller gives it
// the leading blank it wants). Refuses a program that is not named by an
// absolute path, and arguments of `capacity` characters or more (a cut line
// would start the program with other arguments). The process and thread
// handles are released; TRUE when the program was started.
BOOL StartAbsoluteProgram(LPCWSTR program, const std::u16string& arguments, std::size_t capacity, WORD show,
                          DWORD creationFlags);

} // namespace CommuUtil
