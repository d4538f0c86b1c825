/*
 * Remembers the warning texts of this process in one set under one mutex, and writes a text to
 * standard error when it is new to the set.
 */
#include "platform/Warning.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

namespace zq {

namespace {

std::mutex gToldMutex;
std::set<std::string>& Told()
{
    static auto* told = new std::set<std::string>; // lives until process exit
    return *told;
}

} // namespace

void WarnOnce(const std::string& text)
{
    // Held through the write, so that lines from two threads do not mix.
    std::lock_guard lock(gToldMutex);
    if (!Told().insert(text).second)
        return;
    std::fprintf(stderr, "%s: warning: %s\n", program_invocation_short_name, text.c_str());
    std::fflush(stderr);
}

void ForgetToldWarnings()
{
    std::lock_guard lock(gToldMutex);
    Told().clear();
}

} // namespace zq
