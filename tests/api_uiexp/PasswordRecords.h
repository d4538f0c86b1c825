// Caller records of the job password dialog as the tests fill them: the
// first four bytes marked, each text cut to its field without a terminator
// when it fills the field.
#pragma once

#include <cstring>

#include "api/ZQDriverAPI.h"

namespace zq::test {

inline SJobPasswordRecord PasswordRecord(const char* password, const char* user, const char* job)
{
    SJobPasswordRecord record{};
    std::memset(record.reserved, 0xA5, sizeof(record.reserved));
    std::strncpy(record.jobPassword, password, sizeof(record.jobPassword));
    std::strncpy(record.userName, user, sizeof(record.userName));
    std::strncpy(record.jobName, job, sizeof(record.jobName));
    return record;
}

inline bool SameRecord(const SJobPasswordRecord& a, const SJobPasswordRecord& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace zq::test
