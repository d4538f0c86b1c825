// zqrc <description> <output.cpp>: the resource compiler of the build.
#include "tools/zqrc/ResourceDescription.h"

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace {

constexpr char kUsage[] = "usage: zqrc <description> <output.cpp>\n"
                          "Compiles a UI resource description into the C++ source of its resource tables.\n";

} // namespace

int main(int argc, char** argv)
{
    // Help is looked for in every argument before the count is checked, so "zqrc --help" prints to
    // standard output and returns 0, where any other single argument returns 2.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        // The output file is opened only after this succeeds, so a faulty description leaves an
        // earlier output untouched.
        std::string source = zq::rc::EmitTableSource(zq::rc::CompileDescription(argv[1]));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << source;
        // This catches a failed open too, as the stream then stays failed through the write.
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "zqrc: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
