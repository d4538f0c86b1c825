// The trace entry of an implementation method: its label ("namespace::class::
// method") when trace mode bit 0 is set. Tracing never changes the last error
// that the method reports.
#pragma once

namespace DDI {

void TraceMethod(const char* label);

} // namespace DDI
