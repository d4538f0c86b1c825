// The configuration vocabulary: element kinds, attribute kinds and value
// keywords of every configuration file, with the six lookups. Lookups match
// the short names only, exactly and with case; names handed out point into
// the constant tables.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

namespace UICore {

// Content type of a node made by kind.
enum VocabularyContentType : WORD {
    ContentNone = 0,
    ContentInteger = 1,
    ContentDouble = 2,
    ContentText = 3,
    ContentBinary = 4,
    ContentDocument = 7,
};

// Value type of an attribute kind.
enum VocabularyValueType : WORD {
    ValueText = 0,
    ValueInteger = 1,
    ValueDouble = 2,
    ValueKeyword = 3,
};

// The id of a name that is in no table.
constexpr SHORT kVocabularyCustomId = 9;

struct VocabularyElementRow {
    SHORT id;
    const WCHAR* longName;
    const WCHAR* shortName;
    WORD contentType;
};

struct VocabularyAttributeRow {
    SHORT id;
    const WCHAR* longName;
    const WCHAR* shortName;
    WORD valueType;
};

struct VocabularyValueRow {
    WORD id;
    const WCHAR* longName;
    const WCHAR* shortName;
};

constexpr std::size_t kVocabularyElementCount = 84;
constexpr std::size_t kVocabularyAttributeCount = 242;
constexpr std::size_t kVocabularyValueCount = 13;

extern const VocabularyElementRow SettingsVocabularyElements[kVocabularyElementCount];
extern const VocabularyAttributeRow SettingsVocabularyAttributes[kVocabularyAttributeCount];
extern const VocabularyValueRow SettingsVocabularyValues[kVocabularyValueCount];

// Element kinds and attribute kinds the engine names directly.
namespace ElementKind {
constexpr SHORT Value = 14, String = 15, Binary = 21, ConfigData = 25, UserData = 27, DeltaConfigData = 29;
constexpr SHORT ModelInfo = 30, FunctionInfo = 31, ProhibitInfo = 32, PriorityInfo = 33;
constexpr SHORT Function = 42, Element = 43, Prohibit = 44;
} // namespace ElementKind

namespace AttributeKind {
constexpr SHORT Fid = 10, Eid = 11, Version = 28, MaxLength = 29, PrinterCategory = 114;
} // namespace AttributeKind

int ElementIdFromName(const WCHAR* name, std::size_t length, SHORT* id, WORD* contentType);
int ElementNameFromId(SHORT id, const WCHAR** name, std::size_t* length, WORD* contentType);
int AttributeIdFromName(const WCHAR* name, std::size_t length, SHORT* id, WORD* valueType);
int AttributeNameFromId(SHORT id, const WCHAR** name, std::size_t* length, WORD* valueType);
int ValueKeywordIdFromName(const WCHAR* name, std::size_t length, WORD* id);
int ValueKeywordNameFromId(WORD id, const WCHAR** name, std::size_t* length);

} // namespace UICore
