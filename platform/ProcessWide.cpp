#include "platform/ProcessWide.h"

#include <map>
#include <mutex>
#include <string>

namespace zq {

void* ProcessWideObject(const char* name, void* (*make)())
{
    // Never destroyed, as the objects they hold (see the header).
    static auto* mutex = new std::mutex;
    static auto* objects = new std::map<std::string, void*>;
    std::lock_guard lock(*mutex);
    void*& object = (*objects)[name];
    if (!object)
        object = make();
    return object;
}

} // namespace zq
