/*
 * Translates between names and ids of elements, attributes and value keywords through three
 * constant tables. Going from a name to an id scans the rows and compares short names; going from
 * an id to a name uses an index built on the first such lookup. Elements and attributes share
 * templates that also hand out a type column, chosen by a member pointer, while value keywords
 * have no such column. The lookups return 1 for a hit and 0 for a miss or unusable arguments.
 */
#include "settings/ConfigVocabulary.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/WideString.h"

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
    // All length characters matched, so the short name must end here too: "ab" with length 2 does
    // not match a row named "abc".
    return shortName[i] == 0;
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

// The first row of each id, by id: model images name every node and
// attribute by id, so this lookup runs for each of them.
template <typename Row, std::size_t N>
class IdIndex {
public:
    explicit IdIndex(const Row (&table)[N])
    {
        for (const Row& row : table) {
            lowest_ = std::min<long>(lowest_, row.id);
            highest_ = std::max<long>(highest_, row.id);
        }
        // One slot for each id from lowest to highest, so gaps cost a null pointer: ids 10 and 12
        // give three slots, with the middle one null.
        rows_.assign(N == 0 ? 0 : static_cast<std::size_t>(highest_ - lowest_ + 1), nullptr);
        for (const Row& row : table) {
            const Row*& slot = rows_[static_cast<std::size_t>(row.id - lowest_)];
            // With a repeated id the earlier row keeps the slot, the same row a scan from the top
            // would find.
            if (!slot)
                slot = &row;
        }
    }
    template <typename Id>
    const Row* Find(Id id) const
    {
        // Working in long lets an id below lowest_ turn negative and be rejected before it is used
        // as a subscript.
        const long at = static_cast<long>(id) - lowest_;
        return at < 0 || at >= static_cast<long>(rows_.size()) ? nullptr : rows_[static_cast<std::size_t>(at)];
    }

private:
    long lowest_ = std::numeric_limits<long>::max();
    long highest_ = std::numeric_limits<long>::min();
    std::vector<const Row*> rows_;
};

template <typename Row, std::size_t N, typename Id>
const Row* FindById(const Row (&table)[N], Id id)
{
    // There is one index for each combination of Row, N and Id, built from the table of the first
    // call. This holds because each row type here has a single table; a second table of equal type
    // and size would need its own index.
    static const IdIndex<Row, N> index(table);
    return index.Find(id);
}

void GiveName(const WCHAR* shortName, const WCHAR** name, std::size_t* length)
{
    if (name)
        *name = shortName;
    if (length)
        *length = zq::WideLength(shortName);
}

// By-name lookup of the element and attribute tables; the kind is the row's
// content type or value type.
template <typename Row, std::size_t N>
int KindedIdFromName(const Row (&table)[N], WORD Row::*kindField, const WCHAR* name, std::size_t length, SHORT* id,
                     WORD* kind)
{
    // Unusable arguments leave the id untouched, whereas a name that is not found sets it to -1.
    if (id == nullptr || length == 0 || name == nullptr)
        return 0;
    *id = -1;
    const Row* row = FindByName(table, name, length);
    if (!row)
        return 0;
    *id = row->id;
    if (kind)
        *kind = row->*kindField;
    return 1;
}

template <typename Row, std::size_t N>
int KindedNameFromId(const Row (&table)[N], WORD Row::*kindField, SHORT id, const WCHAR** name, std::size_t* length,
                     WORD* kind)
{
    // Each output may be null on its own, but a call that asks for nothing counts as a failure.
    if (!name && !length && !kind)
        return 0;
    const Row* row = FindById(table, id);
    if (!row)
        return 0;
    GiveName(row->shortName, name, length);
    if (kind)
        *kind = row->*kindField;
    return 1;
}

} // namespace

int ElementIdFromName(const WCHAR* name, std::size_t length, SHORT* id, WORD* contentType)
{
    return KindedIdFromName(SettingsVocabularyElements, &VocabularyElementRow::contentType, name, length, id,
                            contentType);
}

int ElementNameFromId(SHORT id, const WCHAR** name, std::size_t* length, WORD* contentType)
{
    return KindedNameFromId(SettingsVocabularyElements, &VocabularyElementRow::contentType, id, name, length,
                            contentType);
}

int AttributeIdFromName(const WCHAR* name, std::size_t length, SHORT* id, WORD* valueType)
{
    return KindedIdFromName(SettingsVocabularyAttributes, &VocabularyAttributeRow::valueType, name, length, id,
                            valueType);
}

int AttributeNameFromId(SHORT id, const WCHAR** name, std::size_t* length, WORD* valueType)
{
    return KindedNameFromId(SettingsVocabularyAttributes, &VocabularyAttributeRow::valueType, id, name, length,
                            valueType);
}

int ValueKeywordIdFromName(const WCHAR* name, std::size_t length, WORD* id)
{
    // The id is unsigned here, so an unknown name leaves 65535 in it, not -1.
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
