// The status objects this module handed to callers of DRVUIExFunc1. A caller
// gives them back as plain pointers, so only a pointer found here is ever
// used or deleted: anything else is refused instead of being trusted.
#pragma once

#include <memory>

namespace CommuUtil {
class CBidiInk;
}

namespace UIExpFunc {

// Takes ownership; the pointer the caller receives.
CommuUtil::CBidiInk* IssueStatusObject(std::unique_ptr<CommuUtil::CBidiInk> status);
// The object when this module issued it and it is still alive; else null.
CommuUtil::CBidiInk* FindIssuedStatusObject(const void* pointer);
// Deletes an issued object; false (and nothing deleted) for any other pointer.
bool DeleteIssuedStatusObject(const void* pointer);

} // namespace UIExpFunc
