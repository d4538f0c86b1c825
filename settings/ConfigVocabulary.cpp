#include "settings/ConfigVocabulary.h"

namespace UICore {

namespace {

// Equal up to both terminators; the length only bounds the comparison.
bool ShortNameMatches(const WCHAR* name, std::size_t length, const WCHAR* shortName)
{
    std::size_t i = 0;
    for (; i < length; ++i) {
        if (name[i] != shortName[i])
            return false;
        if (name[i] == 0)
            return true;
    }
    return shortName[i] == 0;
}

std::size_t Length(const WCHAR* text)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

template <typename Row, std::size_t N>
const Row* FindByName(const Row (&table)[N], const WCHAR* name, std::size_t length)
{
    for (const Row& row : table) {
        if (ShortNameMatches(name, length, row.shortName))
            return &row;
    }
    return nullptr;
}

template <typename Row, std::size_t N, typename Id>
const Row* FindById(const Row (&table)[N], Id id)
{
    for (const Row& row : table) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

void GiveName(const WCHAR* shortName, const WCHAR** name, std::size_t* length)
{
    if (name)
        *name = shortName;
    if (length)
        *length = Length(shortName);
}

} // namespace

int ElementIdFromName(const WCHAR* name, std::size_t length, SHORT* id, WORD* contentType)
{
    if (id == nullptr || length == 0 || name == nullptr)
        return 0;
    *id = -1;
    const VocabularyElementRow* row = FindByName(SettingsVocabularyElements, name, length);
    if (!row)
        return 0;
    *id = row->id;
    if (contentType)
        *contentType = row->contentType;
    return 1;
}

int ElementNameFromId(SHORT id, const WCHAR** name, std::size_t* length, WORD* contentType)
{
    if (!name && !length && !contentType)
        return 0;
    const VocabularyElementRow* row = FindById(SettingsVocabularyElements, id);
    if (!row)
        return 0;
    GiveName(row->shortName, name, length);
    if (contentType)
        *contentType = row->contentType;
    return 1;
}

int AttributeIdFromName(const WCHAR* name, std::size_t length, SHORT* id, WORD* valueType)
{
    if (id == nullptr || length == 0 || name == nullptr)
        return 0;
    *id = -1;
    const VocabularyAttributeRow* row = FindByName(SettingsVocabularyAttributes, name, length);
    if (!row)
        return 0;
    *id = row->id;
    if (valueType)
        *valueType = row->valueType;
    return 1;
}

int AttributeNameFromId(SHORT id, const WCHAR** name, std::size_t* length, WORD* valueType)
{
    if (!name && !length && !valueType)
        return 0;
    const VocabularyAttributeRow* row = FindById(SettingsVocabularyAttributes, id);
    if (!row)
        return 0;
    GiveName(row->shortName, name, length);
    if (valueType)
        *valueType = row->valueType;
    return 1;
}

int ValueKeywordIdFromName(const WCHAR* name, std::size_t length, WORD* id)
{
    if (id == nullptr || length == 0 || name == nullptr)
        return 0;
    *id = static_cast<WORD>(-1);
    const VocabularyValueRow* row = FindByName(SettingsVocabularyValues, name, length);
    if (!row)
        return 0;
    *id = row->id;
    return 1;
}

int ValueKeywordNameFromId(WORD id, const WCHAR** name, std::size_t* length)
{
    if (!name && !length)
        return 0;
    const VocabularyValueRow* row = FindById(SettingsVocabularyValues, id);
    if (!row)
        return 0;
    GiveName(row->shortName, name, length);
    return 1;
}

} // namespace UICore
