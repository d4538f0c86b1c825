// Security-string fields of stamp texts: placeholders replaced by facts about
// the job and the machine when the stamp is drawn.
#include <cstdio>

#include "stamp/StampEnvironment.h"
#include "stamp/StampImage.h"

namespace Stamp {
namespace {

constexpr WCHAR kDocumentName[] = u"Document Name";
constexpr WCHAR kDefaultCount[] = u"1";
// Indexes above this one are the line-break entries, which ReplaceFields treats as the end of the
// text rather than as a field.
constexpr int kLastJobField = FieldCount;

const std::pair<int, const char16_t*> kPlaceholders[] = {
    {FieldUser, u"'user'"}, {FieldComputer, u"'pc'"},  {FieldIpAddress, u"'ip'"}, {FieldDate, u"'date'"},
    {FieldTime, u"'time'"}, {FieldDocument, u"'doc'"}, {FieldCount, u"'col'"},
};

} // namespace

// Both maps are copied and used at the next expansion: missing contributes just its keys, values
// overrides what GetSecurityString would compute.
int CStampImage::SetSecurityStrings(const StampFieldMap& missing, const StampFieldMap& values)
{
    if (!IsValid())
        return 0;
    missing_ = missing;
    values_ = values;
    return 1;
}

LCID CStampImage::DateLocale() const
{
    const LONG language = GetInt(LanguageId);
    return language ? static_cast<LCID>(language) : kLocaleUserDefault;
}

int CStampImage::GetSecurityString(std::u16string& out, int field, const SYSTEMTIME* time)
{
    out.clear();
    switch (field) {
    case FieldUser: return QueryUserName(out) ? 1 : 0;
    case FieldComputer: return QueryComputerName(out) ? 1 : 0;
    case FieldIpAddress: return GetLocalIpAddress(out);
    case FieldDate:
    case FieldTime: {
        // ReplaceFields passes a null time, so a stamp's date and time fields are taken at the
        // moment of expansion.
        const SYSTEMTIME when = time ? *time : LocalNow();
        const bool ok = field == FieldDate ? FormatLocaleDate(DateLocale(), when, out)
                                           : FormatLocaleTime(DateLocale(), when, out);
        if (!ok)
            out.clear();
        return ok ? 1 : 0;
    }
    case FieldDocument: out = kDocumentName; return 1;
    case FieldCount: out = kDefaultCount; return 1;
    default: return 0;
    }
}

std::u16string CStampImage::SourceText() const { return previewText_.empty() ? GetItem(Text).GetText() : previewText_; }

void CStampImage::BuildSearchMap(StampFieldMap& search) const
{
    search.clear();
    // A blank needle is skipped by ReplaceFields, so the placeholder of such a field stays in the
    // text as typed.
    for (const auto& [field, unused] : missing_)
        search[field] = u"";
    // emplace leaves an existing key alone, which keeps the blanks set just above.
    for (const auto& [field, placeholder] : kPlaceholders)
        search.emplace(field, placeholder);
    if (GetInt(Category) == 2) {
        // The document and count placeholders of these stamps stay as typed.
        search[FieldDocument] = u"";
        search[FieldCount] = u"";
    }
    // Styles 2 and 3 keep their line breaks here because SplitLines needs them later.
    if (IsTextStamp() && !IsTextStyle2Or3()) {
        search[FieldCarriageReturn] = u"\r";
        search[FieldLineFeed] = u"\n";
    }
}

// Scans left to right for the nearest needle. With a list, the fields found are recorded and not
// looked up, so the returned text lacks them.
std::u16string CStampImage::ReplaceFields(const std::u16string& text, const StampFieldMap& search,
                                          std::vector<int>* list)
{
    std::u16string result;
    std::size_t position = 0;
    for (;;) {
        std::size_t best = std::u16string::npos;
        int field = -1;
        for (const auto& [index, needle] : search) { // ascending: on a tie the lower index wins
            if (needle.empty())
                continue;
            const std::size_t at = text.find(needle, position);
            // npos is the largest value, so a first hit beats it and a failed find cannot.
            if (at < best) {
                best = at;
                field = index;
            }
        }
        result.append(text, position, best == std::u16string::npos ? std::u16string::npos : best - position);
        if (best == std::u16string::npos || field > kLastJobField)
            break; // a line break ends what an ordinary stamp draws
        if (list) {
            list->push_back(field);
        } else if (auto v = values_.find(field); v != values_.end()) {
            result += v->second;
        } else {
            // A value that cannot be obtained leaves the placeholder itself in the result.
            std::u16string value;
            result += GetSecurityString(value, field, nullptr) ? value : search.at(field);
        }
        // The scan goes on in the original text, so a placeholder inside an inserted value is not
        // expanded again.
        position = best + search.at(field).size();
    }
    return result;
}

// When fields is given, out stays empty and the list alone carries the answer.
int CStampImage::ExpandText(std::u16string& out, std::vector<int>* fields)
{
    out.clear();
    if (!IsValid() || !hasRecord_)
        return 0;
    StampFieldMap search;
    BuildSearchMap(search);
    std::u16string expanded = ReplaceFields(SourceText(), search, fields);
    if (!fields)
        out = std::move(expanded);
    return 1;
}

// Flags whether the text names the user, computer or address, and whether it holds the count
// field; date, time and document set neither. Other than text stamps succeed with both flags at
// zero.
int CStampImage::GetFieldUsage(int& identity, int& count)
{
    identity = count = 0;
    if (!IsTextStamp())
        return 1;
    std::u16string unused;
    std::vector<int> fields;
    if (!ExpandText(unused, &fields))
        return 0;
    for (int f : fields) {
        identity |= (f == FieldUser || f == FieldComputer || f == FieldIpAddress) ? 1 : 0;
        count |= f == FieldCount ? 1 : 0;
    }
    return 1;
}

} // namespace Stamp
