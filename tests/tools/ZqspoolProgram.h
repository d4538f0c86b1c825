// Runs the built zqspool with the arguments given, to its end.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace zq::test {

inline ProcessResult Zqspool(const std::vector<std::string>& args) { return RunProgram(ZQSPOOL_PATH, args); }

} // namespace zq::test
