// The configuration values of a port: REG_SZ values of the port's key under
// the monitor's "Ports" key, reached through the spooler's registry callbacks.
#pragma once

#include <string>

#include "platform/WinTypes.h"

inline constexpr char16_t REG_ENTRY_URL1[] = u"URL1";
inline constexpr char16_t REG_ENTRY_ALLOW_CHANGE_URL[] = u"AllowChangeURL";
inline constexpr char16_t REG_ENTRY_DOMAIN_NAME[] = u"DomainName";
inline constexpr char16_t REG_ENTRY_LOGIN_ID[] = u"LoginID";
inline constexpr char16_t REG_ENTRY_LOGIN_MODE[] = u"LoginMode";
inline constexpr char16_t REG_ENTRY_DEVICE_ADDRESS[] = u"DeviceAddress";
inline constexpr char16_t kPortsKeyName[] = u"Ports";
inline constexpr char16_t kNoDomain[] = u"$Local";

namespace zq::portmon {

// Reads a port value (at most 260 characters). A value of another type than
// REG_SZ leaves `value` unchanged and answers 0. Opens the key read-only: a
// missing port key is not created.
DWORD ReadPortValue(const std::u16string& portName, const std::u16string& valueName, std::u16string* value);
DWORD WritePortValue(const std::u16string& portName, const std::u16string& valueName, const std::u16string& value);

} // namespace zq::portmon
