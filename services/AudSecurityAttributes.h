// Security attributes of the settings store's folder, data file and mutex,
// built from their descriptor texts. Every user of the machine shares the
// store, so its objects grant every user read, write and delete (the file)
// or full access (the mutex), labelled low integrity so that low-integrity
// processes may write them too.
#pragma once

#include "platform/FileApi.h"
#include "platform/Security.h"
#include "platform/WinTypes.h"

namespace AUDF {

inline constexpr WCHAR kAudFileSecurity[] = u"D:(A;CI;SDFRFW;;;WD)(A;OI;SDFRFW;;;WD)S:(ML;;NW;;;LW)";
inline constexpr WCHAR kAudFileSecurityNoLabel[] = u"D:(A;CI;SDFRFW;;;WD)(A;OI;SDFRFW;;;WD)";
inline constexpr WCHAR kAudMutexSecurity[] = u"D:(A;CI;FA;;;WD)(A;OI;FA;;;WD)S:(ML;;NW;;;LW)";
inline constexpr WCHAR kAudMutexSecurityNoLabel[] = u"D:(A;CI;FA;;;WD)(A;OI;FA;;;WD)";

// Security attributes from a descriptor text, or from the same text without
// its label part when the platform cannot convert the first.
class CAudSecurityAttributes {
public:
    CAudSecurityAttributes(LPCWSTR text, LPCWSTR withoutLabel);
    ~CAudSecurityAttributes();
    CAudSecurityAttributes(const CAudSecurityAttributes&) = delete;
    CAudSecurityAttributes& operator=(const CAudSecurityAttributes&) = delete;

    // Null when neither text could be converted.
    LPSECURITY_ATTRIBUTES Get();

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

} // namespace AUDF
