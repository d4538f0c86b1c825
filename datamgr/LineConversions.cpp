/*
 * Routes a function id to the part of a record that holds it and carries its value between that
 * part and the settings. The route functions sort ids by range and printer line; the property
 * conversions switch on the result, handing common and extra-area ids to the converter and coding
 * the page-line bits here. CLineValues wraps the converter's typed value calls, so that callers
 * work with a LONG whatever the function's type. An id with nothing to convert reports 1, the
 * success value.
 */
#include "datamgr/LineConversions.h"

#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/ModelAttributes.h"
#include "services/PrinterDataHelpers.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

using UICore::FunctionValueType::Double;
using UICore::FunctionValueType::String;

constexpr WCHAR kStoredPropertyValue[] = u"ZQDeviceProperty";

bool IsCommonId(DWORD id)
{
    // Three separate ranges count as common: up to 200, 411 to 480 and 801 to 1200. So 200 is
    // common, while 201 goes on to the later range tests.
    constexpr DWORD kLastCommon = 200, kFirstStamp1 = 411, kLastJob = 480, kFirstUser = 801, kLastUser = 1200;
    return id <= kLastCommon || (id >= kFirstStamp1 && id <= kLastJob) || (id >= kFirstUser && id <= kLastUser);
}

bool IsPageLine(ProductLine line) { return line == ProductLine::Page || line == ProductLine::UnivLIJ; }

bool IsLineSectionId(ProductLine line, DWORD id)
{
    if (IsPageLine(line)) {
        return id >= kFirstPageLineId && id <= kLastPageLineId;
    }
    return id >= kFirstInkLineId && id <= kLastInkLineId;
}

bool IsPagePropertyId(ProductLine line, DWORD id)
{
    return IsPageLine(line) && id >= kFirstPagePropertyId && id <= kLastPagePropertyId;
}

// A record shorter than kPropertySize is refused as a whole, since the item offsets assume the
// full layout.
bool Holds(const BYTE* record, DWORD size) { return record != nullptr && size >= kPropertySize; }

} // namespace

LineRoute DevmodeRouteOf(ProductLine line, DWORD functionId)
{
    if (IsCommonId(functionId)) {
        return LineRoute::CommonItem;
    }
    if (IsExtraAreaFunction(functionId)) {
        return LineRoute::ExtraArea;
    }
    return IsLineSectionId(line, functionId) ? LineRoute::LineSection : LineRoute::Nothing;
}

// The line section's functions have nothing in the device-property record;
// an id no converter owns is the caller's to reset when a record is read.
LineRoute PropertyRouteOf(ProductLine line, DWORD functionId)
{
    if (IsCommonId(functionId)) {
        return LineRoute::CommonItem;
    }
    if (IsExtraAreaFunction(functionId)) {
        return LineRoute::ExtraArea;
    }
    if (IsPagePropertyId(line, functionId)) {
        return LineRoute::PageProperty;
    }
    return IsLineSectionId(line, functionId) ? LineRoute::Nothing : LineRoute::Other;
}

// --- value access --------------------------------------------------------------------------

bool CLineValues::Read(DWORD functionId, int defaults, LONG* value)
{
    const DWORD type = engine_.GetFunctionType(functionId);
    if (type == String) {
        *value = 0;
        // A string has no number to give; 0 with success lets the caller go on, and WriteRow
        // fetches the text itself by function id.
        return true;
    }
    double number = 0.0;
    if (converter_.GetSettingValue(functionId, type, value, &number, defaults, 0) == 0) {
        return false;
    }
    // A Double arrives in number, and the cast drops its fraction: 2.9 becomes 2 and -2.9 becomes
    // -2.
    if (type == Double) {
        *value = static_cast<LONG>(number);
    }
    return true;
}

int CLineValues::Apply(DWORD functionId, LONG value)
{
    const DWORD type = engine_.GetFunctionType(functionId);
    if (type == String) {
        return 1;
    }
    return converter_.SetSettingValue(functionId, type, value, static_cast<double>(value), 0, 0);
}

int CLineValues::WriteRow(const SItemRow& row, BYTE* image, LONG value, int defaults)
{
    // For a text row the value argument is unused: the text goes from the converter straight into
    // the image at the row's offset. If the function is not of type String, nothing is written and
    // the result is still 1.
    if (row.IsText()) {
        const DWORD type = engine_.GetFunctionType(row.id);
        return type == String ? converter_.GetSettingStringBytes(row.id, type, image + row.offset, row.limit, defaults,
                                                                 row.coding == Coding::Utf8Text ? 1 : 0)
                              : 1;
    }
    if (row.HasField()) {
        EncodeRow(row, image, value);
    }
    return 1;
}

int CLineValues::ReadRow(DWORD functionId, const SItemRow* row, const BYTE* image)
{
    if (row == nullptr) {
        return Apply(functionId, 0);
    }
    if (row->IsText()) {
        const DWORD type = engine_.GetFunctionType(functionId);
        return type == String ? converter_.SetSettingStringBytes(functionId, type, image + row->offset, row->limit,
                                                                 row->coding == Coding::Utf8Text ? 1 : 0)
                              : 1;
    }
    // A row without a field differs from a missing row: the setting is zeroed only if the rules
    // carry ZeroOnRead, and otherwise keeps its value.
    if (!row->HasField()) {
        return (row->rules & RowRule::ZeroOnRead) != 0 ? Apply(functionId, 0) : 1;
    }
    return Apply(functionId, DecodeRow(*row, image));
}

int CLineValues::ResetOther(DWORD functionId, int defaults)
{
    const DWORD type = engine_.GetFunctionType(functionId);
    if (type == String) {
        return defaults == 1 ? converter_.SetSettingString(functionId, type, nullptr, 0, 1) : 1;
    }
    return converter_.SetSettingValue(functionId, type, 0, 0.0, defaults == 1 ? 1 : 0, 0);
}

bool CLineValues::Attribute(DWORD functionId, LONG eid, SHORT attribute, LONG* value) const
{
    return CModelAttributes(engine_).Element(functionId, eid, attribute, value);
}

LONG CLineValues::AttributeOr(DWORD functionId, LONG eid, SHORT attribute, LONG preset) const
{
    return CModelAttributes(engine_).ElementOr(functionId, eid, attribute, preset);
}

// --- the property side ----------------------------------------------------------------------

int ConvertLinePropertyToRecord(CConvDevCommon& converter, UICore::CUICore* engine, ProductLine line, BYTE* record,
                                DWORD size, DWORD functionId, int defaults)
{
    if (engine == nullptr || !Holds(record, size)) {
        return 0;
    }
    CLineValues values(converter, *engine);
    switch (PropertyRouteOf(line, functionId)) {
    case LineRoute::CommonItem: return converter.ConvertUICoreItemToZQPROPERTY(record, functionId, defaults);
    case LineRoute::ExtraArea: return converter.ConvertUICoreItemToPropertyExtraArea(record, functionId, defaults);
    case LineRoute::PageProperty: {
        LONG value = 0;
        // The value is read before the record is touched, so a failed read leaves the old bits.
        // The row is used without a null test, so every id in the page-property range needs a row.
        if (!values.Read(functionId, defaults, &value)) {
            return 0;
        }
        EncodeRow(*FindPagePropertyRow(functionId), record, value);
        return 1;
    }
    default: return 1;
    }
}

int ConvertLinePropertyToSettings(CConvDevCommon& converter, UICore::CUICore* engine, ProductLine line,
                                  const BYTE* record, DWORD size, DWORD functionId, int defaults)
{
    if (engine == nullptr || !Holds(record, size)) {
        return 0;
    }
    CLineValues values(converter, *engine);
    switch (PropertyRouteOf(line, functionId)) {
    case LineRoute::CommonItem: return converter.ConvertZQPROPERTYItemToUICore(record, functionId, defaults);
    case LineRoute::ExtraArea: return converter.ConvertPropertyExtraAreaItemToUICore(record, functionId, defaults);
    case LineRoute::PageProperty: return values.Apply(functionId, DecodeRow(*FindPagePropertyRow(functionId), record));
    // Only this direction acts on Other; when a record is written, the same id falls to the
    // default case and the record stays as it is.
    case LineRoute::Other: return values.ResetOther(functionId, defaults);
    default: return 1;
    }
}

int ApplyStoredLineProperty(CConvDevCommon& converter, HANDLE printer, BYTE* image, BYTE* property, int mode,
                            const BYTE* record, DWORD size)
{
    constexpr int kWithRecord = 1;
    std::vector<BYTE> stored(kPropertySize, 0);
    // Printer data is read only when the caller gave no record but named a printer. A failed read
    // or check leaves record null, so a bad buffer never reaches the fold. The buffer is declared
    // outside the condition because record may point into it until the fold returns.
    if (mode == kWithRecord && record == nullptr && printer != nullptr &&
        GetPrinterDataFixed(printer, kStoredPropertyValue, stored.data(), kPropertySize, nullptr) == ERROR_SUCCESS &&
        CheckPROPERTY(stored.data(), stored.size()) == kCheckValid) {
        record = stored.data();
        size = kPropertySize;
    }
    const int given = mode == kWithRecord && record != nullptr ? 1 : 0;
    // The fold runs even without a record, then with given 0. In mode 1 the result is in that case
    // 0 whatever the fold returned; in other modes given is 0 even if a record was passed, and the
    // fold's own result is returned.
    const int folded = converter.FoldDeviceProperty(image, property, given, record, size);
    return mode == kWithRecord && given == 0 ? 0 : folded;
}

} // namespace ConvDev
