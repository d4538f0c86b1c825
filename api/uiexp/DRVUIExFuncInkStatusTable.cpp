/*
 * Holds issued status objects in one map keyed by their own address, so a lookup compares
 * addresses without dereferencing what the caller passed. Issuing moves ownership into the map,
 * finding lends the pointer, and deleting ends its life; one mutex guards the map throughout.
 */
#include "api/uiexp/DRVUIExFuncInkStatusTable.h"

#include <map>
#include <mutex>

#include "services/BidiInk.h"

namespace UIExpFunc {

namespace {

struct SIssued {
    std::mutex lock;
    std::map<const void*, std::unique_ptr<CommuUtil::CBidiInk>> objects;
};

SIssued& Issued()
{
    static SIssued issued;
    return issued;
}

} // namespace

CommuUtil::CBidiInk* IssueStatusObject(std::unique_ptr<CommuUtil::CBidiInk> status)
{
    if (status == nullptr)
        return nullptr;
    SIssued& issued = Issued();
    std::lock_guard guard(issued.lock);
    // Read before the move, which leaves `status` empty.
    CommuUtil::CBidiInk* pointer = status.get();
    issued.objects.emplace(pointer, std::move(status));
    return pointer;
}

CommuUtil::CBidiInk* FindIssuedStatusObject(const void* pointer)
{
    SIssued& issued = Issued();
    std::lock_guard guard(issued.lock);
    const auto found = issued.objects.find(pointer);
    return found != issued.objects.end() ? found->second.get() : nullptr;
}

bool DeleteIssuedStatusObject(const void* pointer)
{
    // Declared outside the locked block so the object's destructor runs after the mutex is
    // released.
    std::unique_ptr<CommuUtil::CBidiInk> doomed;
    {
        SIssued& issued = Issued();
        std::lock_guard guard(issued.lock);
        const auto found = issued.objects.find(pointer);
        if (found == issued.objects.end())
            return false;
        doomed = std::move(found->second);
        issued.objects.erase(found);
    }
    return true;
}

} // namespace UIExpFunc
