/*
 * Offers the copy count as an integer parameter. BuildOptions takes the range and default from the
 * settings engine into limits_, GetIntegerLimits copies that record out, and SetValue and GetValue
 * hand the count straight to the base class's setting helpers.
 */
#include "printticket/JobCopiesAllDocumentsCommon.h"

#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr DWORD kCopiesFunction = 14;
constexpr DWORD kModelDefault = 1;

} // namespace

CJobCopiesAllDocumentsCommon::CJobCopiesAllDocumentsCommon(CPTDataManagerCommon* holder)
    : CParameterKeywordBase(u"JobCopiesAllDocuments", kKeywordsNamespace, kCopiesFunction, kDataTypeInteger, u"copies",
                            u"Unconditional")
{
    Initialize(holder, 0);
}

HRESULT CJobCopiesAllDocumentsCommon::BuildOptions()
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    LONG defaultValue = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    engine->GetIntValue(kCopiesFunction, &defaultValue, &minimum, &maximum, kModelDefault);
    // The record takes minimum, maximum, default in that order, while the engine call above fills
    // the default first, so the two argument lists must not be matched by position.
    limits_ = IntegerLimits{minimum, maximum, defaultValue, 1};
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobCopiesAllDocumentsCommon::SetValue(LONG value, const KeywordExtra*)
{
    return SetSettingValue(value, nullptr, 0);
}

HRESULT CJobCopiesAllDocumentsCommon::GetValue(LONG* value, KeywordExtra*) { return GetSettingValue(value); }

HRESULT CJobCopiesAllDocumentsCommon::GetIntegerLimits(IntegerLimits* record)
{
    if (!record)
        return E_INVALIDARG;
    *record = limits_;
    return S_OK;
}

} // namespace PTProvider
