// One object for the whole process, whichever of its modules asks for it.
// Code of a static library linked into a program and into a driver module it
// loads keeps a global of its own in each; state that must be one for the
// process (what a journal records, whoever writes) asks for it here by name.
// The object is made by the first module that asks and is never destroyed,
// so that a module unloaded before the others leaves them nothing dangling:
// keep such objects plain (no virtual functions).
#pragma once

namespace zq {

// The object kept under `name`, made by `make` if there is none yet.
void* ProcessWideObject(const char* name, void* (*make)());

template <typename T>
T& ProcessWide(const char* name)
{
    return *static_cast<T*>(ProcessWideObject(name, []() -> void* { return new T(); }));
}

} // namespace zq
