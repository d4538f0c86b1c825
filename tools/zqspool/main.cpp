// zqspool: the administrator's front end on the system root.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/SystemRoot.h"
#include "tools/zqspool/Command.h"

namespace {

using zq::spool::Groups;
using zq::spool::Subcommand;

constexpr char kHelp[] = "--help";
constexpr std::size_t kUsageColumn = 58;

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "usage: zqspool COMMAND [ARGS]\n"
                     "       zqspool help COMMAND, or zqspool COMMAND --help: the usage of one command\n");
    for (const auto& group : Groups()) {
        std::fprintf(to, "\n%s:\n", group.name);
        for (const auto& command : group.commands) {
            // A usage too long for the column has its summary on the next line.
            const std::string usage = zq::spool::UsageLine(command);
            if (usage.size() <= kUsageColumn)
                std::fprintf(to, "  %-*s %s\n", static_cast<int>(kUsageColumn), usage.c_str(), command.summary);
            else
                std::fprintf(to, "  %s\n  %*s %s\n", usage.c_str(), static_cast<int>(kUsageColumn), "",
                             command.summary);
        }
    }
}

int PrintCommandUsage(const Subcommand& command)
{
    std::printf("usage: zqspool %s\n  %s\n", zq::spool::UsageLine(command).c_str(), command.summary);
    return 0;
}

enum class OptionCheck { Run, Help, Refused };

// Reads the command line against the command's option table: --help (where an
// option may stand) asks for the usage, and an option the table does not hold
// is refused before the command runs, so that no command reads it as a name.
OptionCheck CheckOptions(const Subcommand& command, const zq::spool::Args& args)
{
    const std::string what = command.name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == kHelp)
            return OptionCheck::Help;
        if (word.rfind("--", 0) != 0 || word == "--")
            continue;
        const auto& options = command.options;
        const auto found = std::find_if(options.begin(), options.end(),
                                        [&](const zq::spool::OptionSpec& option) { return word == option.name; });
        if (found == options.end()) {
            zq::spool::Fail(what, options.empty() ? word + " is not an option: " + what +
                                                        " takes none (see 'zqspool help " + what + "')"
                                                  : "unknown option " + word + " (see 'zqspool help " + what + "')");
            return OptionCheck::Refused;
        }
        if (found->value != nullptr)
            ++i; // the option's value, whatever it reads
    }
    return OptionCheck::Run;
}

int Run(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "help" || name == kHelp || name == "-h") {
        if (argc == 2) {
            PrintUsage(stdout);
            return 0;
        }
        if (argc > 3)
            return zq::spool::Fail("help", "give one command, as in 'zqspool help print'");
        const Subcommand* command = zq::spool::FindCommand(argv[2]);
        if (!command)
            return zq::spool::Fail("help", std::string("there is no command ") + argv[2] + " (see 'zqspool help')");
        return PrintCommandUsage(*command);
    }
    const Subcommand* command = zq::spool::FindCommand(name);
    if (!command)
        return zq::spool::Fail(name, "unknown command (see 'zqspool help')");
    const zq::spool::Args args(argv + 2, argv + argc);
    switch (CheckOptions(*command, args)) {
    case OptionCheck::Help: return PrintCommandUsage(*command);
    case OptionCheck::Refused: return 1;
    case OptionCheck::Run: break;
    }
    if (command->needsRoot) {
        std::filesystem::path root;
        std::string error;
        if (!zq::TrySystemRoot(root, error))
            return zq::spool::Fail(name, error);
    }
    return command->run(args);
}

} // namespace

int main(int argc, char** argv)
{
    zq::spool::TakeUserFileMask();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return zq::spool::Fail(argc > 1 ? argv[1] : "zqspool", e.what());
    } catch (...) {
        return zq::spool::Fail(argc > 1 ? argv[1] : "zqspool", "unexpected failure");
    }
}
