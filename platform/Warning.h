// Warnings of the machine's programs for the person who runs them: a fault the
// program worked around (a damaged file set aside, settings that could not be
// opened) is told on standard error as one line, "<program>: warning: <text>".
// A line is told once per process, however many libraries or loads of the
// process come upon the same fault.
#pragma once

#include <string>

namespace zq {

// Writes the warning line unless the process wrote the same text before.
void WarnOnce(const std::string& text);
// Lets every warning be told again (a test's cases each start afresh).
void ForgetToldWarnings();

} // namespace zq
