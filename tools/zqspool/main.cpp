// zqspool: the administrator's front end on the system root.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/SystemRoot.h"
#include "tools/zqspool/Command.h"

namespace {

using zq::spool::Groups;
using zq::spool::Subcommand;

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "usage: zqspool COMMAND [ARGS]\n");
    for (const auto& group : Groups()) {
        std::fprintf(to, "\n%s:\n", group.name);
        for (const auto& command : group.commands)
            std::fprintf(to, "  %-58s %s\n", command.usage, command.summary);
    }
}

const Subcommand* FindCommand(const std::string& name)
{
    for (const auto& group : Groups())
        for (const auto& command : group.commands)
            if (name == command.name)
                return &command;
    return nullptr;
}

int Run(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    const Subcommand* command = FindCommand(name);
    if (!command)
        return zq::spool::Fail(name, "unknown command (see 'zqspool help')");
    if (command->needsRoot) {
        std::filesystem::path root;
        std::string error;
        if (!zq::TrySystemRoot(root, error))
            return zq::spool::Fail(name, error);
    }
    return command->run(zq::spool::Args(argv + 2, argv + argc));
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return zq::spool::Fail(argc > 1 ? argv[1] : "zqspool", e.what());
    } catch (...) {
        return zq::spool::Fail(argc > 1 ? argv[1] : "zqspool", "unexpected failure");
    }
}
