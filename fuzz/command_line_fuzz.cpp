// Splits arbitrary UTF-16 text as a command line: the split must never read
// past the text, and the pointer array must hold what the split gave.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Memory.h"
#include "platform/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string line;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        line += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    auto args = zq::SplitCommandLine(line);
    std::u16string terminated = line.substr(0, line.find(u'\0'));
    if (terminated.empty())
        return 0;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(terminated.c_str(), &count);
    if (!argv)
        abort();
    auto expected = zq::SplitCommandLine(terminated);
    if (count != static_cast<int>(expected.size()))
        abort();
    for (int i = 0; i < count; ++i)
        if (expected[i] != argv[i])
            abort();
    LocalFree(argv);
    return 0;
}
