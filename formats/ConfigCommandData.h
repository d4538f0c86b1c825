// The port configuration block: the port UI fills it from its dialog and sends
// it through XcvDataW with the command "ConfigCommandOK"; the monitor reads it.
// Each field is a zero-terminated UTF-16 string in a fixed-size array.
#pragma once

#include <cstddef>

#pragma pack(push, 1)
struct _SConfigCommandData {
    char16_t serverUrl[260];
    char16_t domain[260];
    char16_t deviceAddress[16];
};
#pragma pack(pop)
static_assert(sizeof(_SConfigCommandData) == 1072);
static_assert(offsetof(_SConfigCommandData, domain) == 520);
static_assert(offsetof(_SConfigCommandData, deviceAddress) == 1040);
