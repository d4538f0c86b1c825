// zqrc <description> <output.cpp>: the resource compiler of the build.
#include "tools/zqrc/ResourceDescription.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: zqrc <description> <output.cpp>\n";
        return 2;
    }
    try {
        std::string source = zq::rc::EmitTableSource(zq::rc::CompileDescription(argv[1]));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << source;
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "zqrc: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
