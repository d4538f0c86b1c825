// Reading what `zqspool settings` lists, one function a line:
// `function FID "NAME": element E "TEXT" ...` or `... value V ...`.
#pragma once

#include <cstdlib>
#include <string>

namespace zq::test {

// The element a list function holds in a settings listing; -1 when it is not
// listed (or holds a value, not an element).
inline long ElementOf(const std::string& settings, int fid)
{
    const std::string lines = "\n" + settings;
    const std::size_t at = lines.find("\nfunction " + std::to_string(fid) + " \"");
    if (at == std::string::npos)
        return -1;
    const std::size_t end = lines.find('\n', at + 1);
    const std::size_t element = lines.find(": element ", at);
    if (element == std::string::npos || element > end)
        return -1;
    return std::strtol(lines.c_str() + element + 10, nullptr, 10);
}

} // namespace zq::test
