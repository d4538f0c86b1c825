// The records keyword objects exchange: offered options, parameter limits,
// what a ticket carries beside an option, and the entries of the mapping
// resources (type 1000) between keyword values and option names.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace PTProvider {

// The psk keywords of an option's `constrained` attribute.
enum ConstraintKind : LONG {
    kConstraintNone = 1,
    kConstraintPrintTicketSettings = 2,
    kConstraintAdminSettings = 3,
    kConstraintDeviceSettings = 4,
};

// The selection types of a PrintCapabilities feature.
enum SelectionType : LONG {
    kSelectionPickOne = 1,
    kSelectionPickMany = 2,
};

struct OptionRecord {
    LONG value = 0;
    LONG constraint = kConstraintNone;
    std::u16string displayName; // empty: none
};

// An option record with two words its class fills.
struct OptionRecordEx : OptionRecord {
    DWORD word1 = 0;
    DWORD word2 = 0;
};

struct StringLimits {
    LONG minLength = 0;
    LONG maxLength = 0;
    std::u16string defaultValue;
};

struct IntegerLimits {
    LONG minimum = 0;
    LONG maximum = 0;
    LONG defaultValue = 0;
    LONG multiple = 0;
};

// What a ticket gives beside the keyword value: the parameter text, a custom
// size, a direction code or a gutter, by class.
struct KeywordExtra {
    std::u16string text;
    LONG number = 0;
    SIZE size{};
};

#pragma pack(push, 1)
struct MappingEntry {
    WORD value;         // the keyword value
    WORD publicNameId;  // string of the keywords-namespace option name; 0: private name only
    WORD privateNameId; // string of the private-namespace option name
    WORD displayNameId; // string of the display name (module of path id 6); 0: the element's name
};
#pragma pack(pop)
static_assert(sizeof(MappingEntry) == 8);

inline constexpr WORD kMappingResourceType = 1000;

} // namespace PTProvider
