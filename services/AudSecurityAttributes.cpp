/*
 * Turns a descriptor text into attributes for creating shared objects, retrying without the label;
 * the pointer from Get stays valid only while the object lives.
 */
#include "services/AudSecurityAttributes.h"

#include "platform/Memory.h"

namespace AUDF {

CAudSecurityAttributes::CAudSecurityAttributes(LPCWSTR text, LPCWSTR withoutLabel)
{
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor_, nullptr) &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(withoutLabel, SDDL_REVISION_1, &descriptor_, nullptr))
        descriptor_ = nullptr;
    attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
}

CAudSecurityAttributes::~CAudSecurityAttributes()
{
    // The conversion function allocates the descriptor with LocalAlloc, so LocalFree must release
    // it.
    if (descriptor_ != nullptr)
        LocalFree(descriptor_);
}

LPSECURITY_ATTRIBUTES CAudSecurityAttributes::Get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

} // namespace AUDF
