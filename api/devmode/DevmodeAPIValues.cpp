// Values of functions: reading, validating and setting them, with the
// published element ids of the functions that hide their own.
#include <limits>
#include <vector>

#include "api/devmode/DevmodeAPI.h"
#include "datamgr/DataManagerCommon.h"
#include "services/AUDFCtrl.h"
#include "settings/UICoreDataValidater.h"

namespace DevmodeAPI {

namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kLanguageFunction = 114;
constexpr DWORD kPaperFunction = 9, kQualityFunction = 5;
constexpr DWORD kUserWidthFunction = 10, kUserLengthFunction = 11, kPaperSourceFunction = 7;
constexpr DWORD kPreviewFunctions[] = {112, 113};
constexpr DWORD kPublishesCamouflageBit = 0x1;
constexpr WCHAR kPrintPreviewOff[] = u"PRINTPREVIEWOFF";
// The longest text read from the settings model.
constexpr DWORD kMaxTextChars = 32768;

} // namespace

// Two conditions: the function must be a list and bit 0 of its second flag word must be set. For
// other functions, or without an engine, published and internal ids are the same.
bool CDevmodeAPI::PublishesCamouflage(DWORD functionId)
{
    UICore::CUICoreDataValidater* engine = Engine();
    return engine != nullptr && engine->GetFunctionType(functionId) == ValueType::List &&
           (engine->GetFunctionFlags2(functionId) & kPublishesCamouflageBit) != 0;
}

// Gives the CamouflageEid attribute where the function publishes one and the element has it, else
// the element's own id. If element 3 carries 300, callers see 300.
DWORD CDevmodeAPI::PublishedId(DWORD functionId, DWORD eid)
{
    LONG published = 0;
    if (PublishesCamouflage(functionId) && GetElementAttribute(functionId, eid, Attr::CamouflageEid, &published)) {
        return static_cast<DWORD>(published);
    }
    return eid;
}

// Reverse of PublishedId, by searching the element list: 300 leads back to element 3. If two
// elements publish the same id, the first in list order wins. An id that no element carries is
// returned unchanged, which also covers elements without the attribute.
DWORD CDevmodeAPI::InternalId(DWORD functionId, DWORD published)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || !PublishesCamouflage(functionId)) {
        return published;
    }
    UICore::AccessorList elements;
    if (engine->GetElementList(functionId, &elements, 0) != S_OK) {
        return published;
    }
    for (const CNodeDataAccessor& element : elements) {
        LONG camouflage = 0;
        if (GetElementAttribute(functionId, element.id2, Attr::CamouflageEid, &camouflage) &&
            static_cast<DWORD>(camouflage) == published) {
            return element.id2;
        }
    }
    return published;
}

int CDevmodeAPI::IsFunctionType(DWORD functionId, DWORD type)
{
    UICore::CUICoreDataValidater* engine = Engine();
    return engine != nullptr && engine->HasFunction(functionId) && engine->GetFunctionType(functionId) == type ? 1 : 0;
}

HRESULT CDevmodeAPI::ReadCurrentInt(DWORD functionId, LONG* value, DWORD useDefault)
{
    LONG minimum = 0, maximum = 0;
    return Engine()->GetIntValue(functionId, value, &minimum, &maximum, useDefault);
}

// Reads lists and integers alike as a DWORD: lists give the published id of the current element,
// integers their bits, so -1 comes back as 0xFFFFFFFF. Function 114 goes through GetLanguageId.
// Other types give 1, and value is left alone when the list or plain integer read fails.
HRESULT CDevmodeAPI::GetValue(DWORD functionId, DWORD* value, DWORD useDefault)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || value == nullptr) {
        return E_FAIL;
    }
    if (IsFunctionType(functionId, ValueType::List)) {
        DWORD eid = 0;
        const HRESULT read = engine->GetCurrentElementId(functionId, &eid, useDefault);
        if (read == S_OK) {
            *value = PublishedId(functionId, eid);
        }
        return read;
    }
    if (!IsFunctionType(functionId, ValueType::Integer)) {
        return 1;
    }
    if (functionId == kLanguageFunction) {
        return GetLanguageId(value, useDefault);
    }
    LONG read = 0;
    const HRESULT result = ReadCurrentInt(functionId, &read, useDefault);
    if (result == S_OK) {
        *value = static_cast<DWORD>(read);
    }
    return result;
}

HRESULT CDevmodeAPI::GetDoubleValue(DWORD functionId, double* value, DWORD useDefault)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || value == nullptr) {
        return E_FAIL;
    }
    if (!IsFunctionType(functionId, ValueType::Double)) {
        return 1;
    }
    double minimum = 0, maximum = 0;
    return engine->GetDoubleValue(functionId, value, &minimum, &maximum, useDefault);
}

HRESULT CDevmodeAPI::GetStringValue(DWORD functionId, std::u16string* text, DWORD useDefault)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || text == nullptr) {
        return E_FAIL;
    }
    text->clear();
    if (!IsFunctionType(functionId, ValueType::String)) {
        return 1;
    }
    // The first call, with room for one character, serves to learn the maximum length, so its
    // result is ignored. The buffer gets one slot more: a maximum of 10 gives 11, a maximum of 0
    // gives 2, and 32768 is the ceiling.
    DWORD maxLength = 0;
    WCHAR probe[1] = {};
    engine->GetStringValue(functionId, probe, 1, &maxLength, useDefault);
    const DWORD capacity = std::min<DWORD>(std::max<DWORD>(maxLength, 1) + 1, kMaxTextChars);
    std::vector<WCHAR> buffer(capacity, 0);
    const HRESULT read = engine->GetStringValue(functionId, buffer.data(), capacity, &maxLength, useDefault);
    if (read != S_OK) {
        return read;
    }
    buffer.back() = 0;
    text->assign(buffer.data());
    // An empty text is reported as 1, the same result as for a function that is not a string;
    // SetStringValue relies on this and accepts 1.
    return text->empty() ? 1 : S_OK;
}

// Takes published ids for lists. The default is fetched first if asked for, then the value is
// validated, then compared with the current one, and the engine is changed last. An invalid value
// gives E_INVALIDARG even when it equals the current one.
HRESULT CDevmodeAPI::SetValue(DWORD functionId, DWORD value, DWORD useDefault, DWORD force, DWORD ignoreStates)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr) {
        return E_FAIL;
    }
    const DWORD given = value;
    if (useDefault != 0) {
        if (const HRESULT read = GetValue(functionId, &value, 1); read != S_OK) {
            return read;
        }
    }
    if (IsValueValid(functionId, value, ignoreStates, 0) == 0) {
        return E_INVALIDARG;
    }
    DWORD current = 0;
    // An unchanged value returns here unless force is set, so it also skips the store update at
    // the end. If the current value can't be read, the set goes ahead.
    if (GetValue(functionId, &current, 0) == S_OK && force == 0 && current == value) {
        return S_OK;
    }
    HRESULT result = 1;
    if (IsFunctionType(functionId, ValueType::List)) {
        result = engine->SetCurrentElement(functionId, InternalId(functionId, value), nullptr, useDefault, force, 0, 1,
                                           nullptr, 0, 0);
    } else if (IsFunctionType(functionId, ValueType::Integer) && functionId == kLanguageFunction) {
        if (value != current) {
            result = SetLanguage(given, useDefault);
            if (result != S_OK && useDefault == 0) {
                result = SetLanguage(current, 0);
            }
        } else {
            result = S_OK;
        }
    } else if (IsFunctionType(functionId, ValueType::Integer)) {
        result = engine->SetIntValue(functionId, static_cast<LONG>(value), nullptr, useDefault);
    }
    if (result == S_OK) {
        StorePrintPreviewOff(functionId);
    }
    return result;
}

// Runs after a successful set and acts for functions 112 and 113 alone, writing 0 under the
// driver's name. It returns nothing, so a missing store or driver name does not turn the set into
// a failure.
void CDevmodeAPI::StorePrintPreviewOff(DWORD functionId)
{
    if (functionId != kPreviewFunctions[0] && functionId != kPreviewFunctions[1]) {
        return;
    }
    IAUDFCtrl* store = DataManager()->GetAUDFController();
    const PRINTER_INFO_2W* info = DataManager()->GetPrinterInfo2();
    if (store == nullptr || info == nullptr || info->pDriverName == nullptr) {
        return;
    }
    store->SetDWORDValue(kAUDFPrinterRoot, info->pDriverName, nullptr, kPrintPreviewOff, 0);
}

// Same sequence as SetValue. The unnamed last parameter has no effect. Equality is exact, so a
// value that differs in its last bit is set again.
HRESULT CDevmodeAPI::SetDoubleValue(DWORD functionId, double value, DWORD useDefault, DWORD force, DWORD)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr) {
        return E_FAIL;
    }
    if (!IsFunctionType(functionId, ValueType::Double)) {
        return 1;
    }
    if (useDefault != 0) {
        if (const HRESULT read = GetDoubleValue(functionId, &value, 1); read != S_OK) {
            return read;
        }
    }
    if (IsDoubleValid(functionId, value) == 0) {
        return E_INVALIDARG;
    }
    double current = 0;
    if (GetDoubleValue(functionId, &current, 0) == S_OK && force == 0 && current == value) {
        return S_OK;
    }
    return engine->SetDoubleValue(functionId, value, nullptr, useDefault);
}

HRESULT CDevmodeAPI::SetStringValue(DWORD functionId, const WCHAR* text, DWORD useDefault, DWORD force, DWORD)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr) {
        return E_FAIL;
    }
    if (!IsFunctionType(functionId, ValueType::String)) {
        return 1;
    }
    std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
    if (useDefault != 0) {
        // 1 is accepted because GetStringValue reports an empty default that way; the type was
        // checked above, and value is empty then.
        if (const HRESULT read = GetStringValue(functionId, &value, 1); read != S_OK && read != 1) {
            return read;
        }
    }
    if (IsStringValid(functionId, value.c_str()) == 0) {
        return E_INVALIDARG;
    }
    std::u16string current;
    const HRESULT read = GetStringValue(functionId, &current, 0);
    if ((read == S_OK || read == 1) && force == 0 && current == value) {
        return S_OK;
    }
    return engine->SetStringValue(functionId, value.c_str(), static_cast<DWORD>(value.size() + 1), nullptr, useDefault);
}

// Both outputs are zeroed first. When the current paper can't be read the result is still S_OK
// with 0 by 0, so callers have to look at the sizes too; a failed size read returns its error with
// the zeros in place.
HRESULT CDevmodeAPI::GetPaperDimensions(DWORD* width, DWORD* length)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || width == nullptr || length == nullptr) {
        return E_FAIL;
    }
    *width = 0;
    *length = 0;
    DWORD paper = 0;
    if (engine->GetCurrentElementId(kPaperFunction, &paper, 0) != S_OK) {
        return S_OK;
    }
    SIZE size{};
    const HRESULT read = engine->GetPaperDimensions(kPaperFunction, paper, &size);
    if (read == S_OK) {
        *width = static_cast<DWORD>(size.cx);
        *length = static_cast<DWORD>(size.cy);
    }
    return read;
}

HRESULT CDevmodeAPI::GetDefaultMargins(SMargins* margins)
{
    UICore::CUICoreDataValidater* engine = Engine();
    DWORD paper = 0;
    if (engine == nullptr || margins == nullptr || engine->GetCurrentElementId(kPaperFunction, &paper, 0) != S_OK) {
        return E_FAIL;
    }
    return GetElementDefaultMargins(kPaperFunction, paper, margins) != 0 ? S_OK : E_FAIL;
}

// Both resolutions are read into locals before either output is written, so a failure leaves the
// caller's values untouched.
HRESULT CDevmodeAPI::GetResolution(DWORD* horizontal, DWORD* vertical)
{
    UICore::CUICoreDataValidater* engine = Engine();
    DWORD quality = 0;
    LONG h = 0, v = 0;
    if (engine == nullptr || horizontal == nullptr || vertical == nullptr ||
        engine->GetCurrentElementId(kQualityFunction, &quality, 0) != S_OK ||
        !GetElementAttribute(kQualityFunction, quality, Attr::ResH, &h) ||
        !GetElementAttribute(kQualityFunction, quality, Attr::ResV, &v)) {
        return E_FAIL;
    }
    *horizontal = static_cast<DWORD>(h);
    *vertical = static_cast<DWORD>(v);
    return S_OK;
}

// For functions 10 and 11 the limits come from the current element of function 7, unless raw is
// set. If that element lacks one of the two attributes the engine's own range is used, so low and
// high are kept local until both are known.
HRESULT CDevmodeAPI::GetIntRange(DWORD functionId, LONG* minimum, LONG* maximum, DWORD raw)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || minimum == nullptr || maximum == nullptr) {
        return E_FAIL;
    }
    if (!IsFunctionType(functionId, ValueType::Integer)) {
        return 1;
    }
    if (raw == 0 && (functionId == kUserWidthFunction || functionId == kUserLengthFunction)) {
        DWORD source = 0;
        const bool width = functionId == kUserWidthFunction;
        LONG low = 0, high = 0;
        if (engine->GetCurrentElementId(kPaperSourceFunction, &source, 0) == S_OK &&
            GetElementAttribute(kPaperSourceFunction, source, width ? Attr::MinSizeW : Attr::MinSizeH, &low) &&
            GetElementAttribute(kPaperSourceFunction, source, width ? Attr::MaxSizeW : Attr::MaxSizeH, &high)) {
            *minimum = low;
            *maximum = high;
            return S_OK;
        }
    }
    LONG value = 0;
    return engine->GetIntValue(functionId, &value, minimum, maximum, 0);
}

HRESULT CDevmodeAPI::GetDoubleRange(DWORD functionId, double* minimum, double* maximum)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || minimum == nullptr || maximum == nullptr) {
        return E_FAIL;
    }
    if (!IsFunctionType(functionId, ValueType::Double)) {
        return 1;
    }
    double value = 0;
    return engine->GetDoubleValue(functionId, &value, minimum, maximum, 0);
}

// Asks for the text with room for one character, for the sake of the length that comes back. A
// failed probe still counts as success when the length is nonzero, since the text itself isn't
// wanted.
HRESULT CDevmodeAPI::GetStringMaxLength(DWORD functionId, DWORD* length)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || length == nullptr) {
        return E_FAIL;
    }
    if (!IsFunctionType(functionId, ValueType::String)) {
        return 1;
    }
    WCHAR probe[1] = {};
    return engine->GetStringValue(functionId, probe, 1, length, 0) == S_OK || *length != 0 ? S_OK : E_FAIL;
}

// Integers are compared as signed numbers: 0xFFFFFFFB is -5 and passes a range of -10 to 10. A
// range result of 1 accepts the value without a comparison. Types other than integer and list are
// refused.
int CDevmodeAPI::IsValueValid(DWORD functionId, DWORD value, DWORD includeAll, DWORD stateMode)
{
    if (IsFunctionType(functionId, ValueType::Integer)) {
        LONG minimum = 0, maximum = 0;
        const HRESULT range = GetIntRange(functionId, &minimum, &maximum, 0);
        const auto signedValue = static_cast<LONG>(value);
        return range == 1 || (range == S_OK && minimum <= signedValue && signedValue <= maximum) ? 1 : 0;
    }
    if (!IsFunctionType(functionId, ValueType::List)) {
        return 0;
    }
    // With found set and no count or arrays, the walk becomes a lookup that stops at the match.
    // The value is a published id, and it is valid when a listing with the same includeAll and
    // stateMode, and no preset filter, would offer it.
    DWORD found = 0;
    SOfferWalk walk{};
    walk.found = &found;
    walk.value = value;
    walk.includeAll = includeAll;
    walk.skipUserSizes = static_cast<DWORD>(SkipsUserPaperSizes());
    walk.stateMode = stateMode;
    return ListOfferedElements(functionId, walk) == S_OK && found != 0 ? 1 : 0;
}

// Gives 1 for a function that is not a double, because the range read then returns 1;
// SetDoubleValue checks the type beforehand. NaN fails both comparisons and is refused when a
// range is known.
int CDevmodeAPI::IsDoubleValid(DWORD functionId, double value)
{
    double minimum = 0, maximum = 0;
    const HRESULT range = GetDoubleRange(functionId, &minimum, &maximum);
    return range == 1 || (range == S_OK && minimum <= value && value <= maximum) ? 1 : 0;
}

// The strict comparison leaves room for the terminator: a maximum of 10 admits 9 characters and
// refuses 10. As with doubles, a function of another type gives 1.
int CDevmodeAPI::IsStringValid(DWORD functionId, const WCHAR* text)
{
    if (text == nullptr) {
        return 0;
    }
    DWORD maxLength = 0;
    const HRESULT range = GetStringMaxLength(functionId, &maxLength);
    const std::size_t length = std::u16string_view(text).size();
    return range == 1 || (range == S_OK && length < maxLength) ? 1 : 0;
}

} // namespace DevmodeAPI
