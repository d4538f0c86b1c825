// zqspool init: creates and lays out the system root.
#include <cstdio>

#include "platform/SystemRoot.h"
#include "tools/zqspool/Command.h"

namespace {

int RunInit(const zq::spool::Args& args)
{
    if (!args.empty())
        return zq::spool::Fail("init", "takes no arguments");
    std::filesystem::path root = zq::ConfiguredSystemRoot();
    std::string error;
    if (!zq::InitSystemRoot(root, error))
        return zq::spool::Fail("init", error);
    std::printf("system root ready: %s\n", root.c_str());
    return 0;
}

const zq::spool::GroupRegistrar kSystem("machine", {
    {"init", "init", "creates the system root ($ZQ_SYSTEM_ROOT)", RunInit, false},
});

} // namespace
