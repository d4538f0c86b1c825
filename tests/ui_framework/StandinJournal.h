// The calls a stand-in recorded in its folder of the system root, a line each.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"

namespace zq::test {

inline std::vector<std::string> StandinJournal(const char* folder)
{
    std::ifstream in(zq::SystemRoot() / folder / "calls");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zq::test
