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
constexpr char kShortHelp[] = "-h";
constexpr char kVersion[] = "--version";
constexpr char kEndOfOptions[] = "--";
constexpr std::size_t kUsageColumn = 58;
// help itself, listed as every command is.
const Subcommand kHelpCommand{"help", "help [COMMAND]",
                              "prints the usage of every command, or of one (also COMMAND --help or -h)", nullptr};

bool AsksForHelp(const std::string& word) { return word == kHelp || word == kShortHelp; }

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "usage: zqspool COMMAND [ARGS]\n"
                     "       zqspool help COMMAND, or zqspool COMMAND --help (or -h): the usage of one command\n"
                     "       zqspool --version: the version of the package\n");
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

// Reads the command line against the command's option table: --help or -h
// (where an option may stand) asks for the usage, an option the table does
// not hold is refused before the command runs, so that no command reads it as
// a name, and so is a second value of an option that takes one. "--" ends the
// options: what follows it is read as names only.
OptionCheck CheckOptions(const Subcommand& command, const zq::spool::Args& args)
{
    const std::string what = command.name;
    std::vector<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (AsksForHelp(word))
            return OptionCheck::Help;
        if (word == kEndOfOptions)
            break;
        if (word.rfind("--", 0) != 0)
            continue;
        const auto& options = command.options;
        const auto found = std::find_if(options.begin(), options.end(),
                                        [&](const zq::spool::OptionSpec& option) { return word == option.name; });
        const std::string echoed = zq::spool::EchoInput(word);
        if (found == options.end()) {
            zq::spool::Fail(what, options.empty() ? echoed + " is not an option: " + what +
                                                        " takes none (see 'zqspool help " + what + "')"
                                                  : "unknown option " + echoed + " (see 'zqspool help " + what + "')");
            return OptionCheck::Refused;
        }
        if (found->value == nullptr)
            continue;
        if (!found->repeatable && std::find(given.begin(), given.end(), word) != given.end()) {
            zq::spool::Fail(what, word + " is given twice: it takes one " + found->value + " (" +
                                      zq::spool::CommandUsage(what) + ")");
            return OptionCheck::Refused;
        }
        given.push_back(word);
        ++i; // the option's value, whatever it reads
    }
    return OptionCheck::Run;
}

// The words a command reads. "--" stays only when the command has options and
// a word after it looks like one, for the command's own reading to take that
// word as a name; otherwise it ends nothing and goes, so that no command
// takes it for a name.
zq::spool::Args CommandWords(const Subcommand& command, const zq::spool::Args& args)
{
    zq::spool::Args words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != kEndOfOptions) {
            words.push_back(args[i]);
            continue;
        }
        const bool optionLike = std::any_of(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end(),
                                            [](const std::string& word) { return word.rfind("--", 0) == 0; });
        if (optionLike && !command.options.empty())
            words.push_back(args[i]);
        words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        break;
    }
    return words;
}

int Run(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == kVersion) {
        if (argc > 2)
            return zq::spool::Fail(kVersion, "takes no arguments");
        std::printf("zqspool %s\n", ZQ_PACKAGE_VERSION);
        return 0;
    }
    if (name == "help" || AsksForHelp(name)) {
        if (argc == 2) {
            PrintUsage(stdout);
            return 0;
        }
        if (argc > 3)
            return zq::spool::Fail("help", "give one command, as in 'zqspool help print'");
        const std::string asked = argv[2];
        if (asked == kHelpCommand.name || AsksForHelp(asked))
            return PrintCommandUsage(kHelpCommand);
        const Subcommand* command = zq::spool::FindCommand(asked);
        if (!command)
            return zq::spool::Fail("help",
                                   "there is no command " + zq::spool::EchoInput(asked) + " (see 'zqspool help')");
        return PrintCommandUsage(*command);
    }
    const Subcommand* command = zq::spool::FindCommand(name);
    if (!command)
        return zq::spool::Fail(zq::spool::EchoInput(name), "unknown command (see 'zqspool help')");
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
    return command->run(CommandWords(*command, args));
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
