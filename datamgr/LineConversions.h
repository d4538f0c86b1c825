// What the line converters share: the routing of a function id to the
// common item map, the extra areas, the line section or the device-property
// bits; the value access of line functions through the converter's value
// operations; the property-side conversions; and the fold of the stored
// device-property record.
#pragma once

#include "datamgr/ConvDevCommon.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/RecordItemCoding.h"
#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace ConvDev {

enum class LineRoute {
    CommonItem,   // the common item map (and the device-property items)
    ExtraArea,    // functions 481 to 500 placed by the model
    LineSection,  // the line section of the DEVMODE
    PageProperty, // the page line's bits of the device-property record
    Nothing,      // nothing to do, success
    Other,        // no converter owns it (device-property side only)
};

LineRoute DevmodeRouteOf(ProductLine line, DWORD functionId);
LineRoute PropertyRouteOf(ProductLine line, DWORD functionId);

// Attributes of the model's elements that the line conversions and the final
// passes read.
namespace LineAttr {
inline constexpr SHORT Iid = 12, Flag = 27, MarginTop = 49, MarginBottom = 51, ExpansionAutoExp = 62;
inline constexpr SHORT ExpansionRetSize = 63, SubEid = 64, CenterX = 75, CenterY = 76, InsideRadius = 77;
inline constexpr SHORT OutsideRadius = 78, CmImage = 84, CmFigure = 85, CmText = 86, CmLine = 104;
inline constexpr SHORT PrtParam1 = 135, SubIid = 151, Flag2 = 167, StandardXAttribute = 168;
inline constexpr SHORT BarcodeXAttribute = 169, ChangeEid = 170, ClipLength = 171, ChangeEid2 = 183;
inline constexpr SHORT ChangeEid2Case = 185;
} // namespace LineAttr

// The value access of line functions: values are element ids of list
// functions or numbers of integer functions, read and set through the
// converter's value operations; a string function reads as 0 and is left
// alone when a record is read, except where its row names a text field.
class CLineValues {
public:
    CLineValues(CConvDevCommon& converter, UICore::CUICore& engine) : converter_(converter), engine_(engine) {}

    // False when the value cannot be read.
    bool Read(DWORD functionId, int defaults, LONG* value);
    int Apply(DWORD functionId, LONG value);
    // Writes the row of a function whose value is `value`: its field, its
    // bits or its text. A row without a field writes nothing.
    int WriteRow(const SItemRow& row, BYTE* image, LONG value, int defaults);
    // Sets the function from its row; a function without a row is set to 0.
    int ReadRow(DWORD functionId, const SItemRow* row, const BYTE* image);
    // A function no converter owns: its model default (a string function the
    // empty text) with defaults 1, else element or value 0 (a string function
    // is left alone).
    int ResetOther(DWORD functionId, int defaults);
    // An integer attribute of an element; false when missing.
    bool Attribute(DWORD functionId, LONG eid, SHORT attribute, LONG* value) const;
    LONG AttributeOr(DWORD functionId, LONG eid, SHORT attribute, LONG preset) const;
    UICore::CUICore& Engine() const { return engine_; }

private:
    CConvDevCommon& converter_;
    UICore::CUICore& engine_;
};

// One function between the settings and the DEVMODE image of a line
// converter, by the routing of its line: the common item map and the extra
// area here, the line section through the line's own conversion.
template <typename LineSection>
int ConvertLineToDevmode(CConvDevCommon& converter, ProductLine line, BYTE* image, DWORD functionId, int defaults,
                         LineSection lineSection)
{
    switch (DevmodeRouteOf(line, functionId)) {
    case LineRoute::CommonItem: return converter.ConvertUICoreItemToZQDEVMODE(image, functionId, defaults);
    case LineRoute::ExtraArea: return converter.ConvertUICoreItemToExtraArea(image, functionId, defaults);
    case LineRoute::LineSection: return lineSection();
    default: return 1;
    }
}

template <typename LineSection>
int ConvertLineFromDevmode(CConvDevCommon& converter, ProductLine line, BYTE* image, DWORD functionId, int defaults,
                           LineSection lineSection)
{
    switch (DevmodeRouteOf(line, functionId)) {
    case LineRoute::CommonItem: return converter.ConvertZQDEVMODEItemToUICore(image, functionId, defaults);
    case LineRoute::ExtraArea: return converter.ConvertExtraAreaItemToUICore(image, functionId, defaults);
    case LineRoute::LineSection: return lineSection();
    default: return 1;
    }
}

// The property-side conversions of the lines: the common items and the extra
// area, and on the page lines functions 400 to 402; record holds size bytes.
// 0 without an engine.
int ConvertLinePropertyToRecord(CConvDevCommon& converter, UICore::CUICore* engine, ProductLine line, BYTE* record,
                                DWORD size, DWORD functionId, int defaults);
int ConvertLinePropertyToSettings(CConvDevCommon& converter, UICore::CUICore* engine, ProductLine line,
                                  const BYTE* record, DWORD size, DWORD functionId, int defaults);

// ApplyStoredDeviceProperty of both lines: with mode 1 and no record, the
// printer-data record ZQDeviceProperty when it is 1616 bytes and checks 3;
// then the fold into the property work image.
int ApplyStoredLineProperty(CConvDevCommon& converter, HANDLE printer, BYTE* image, BYTE* property, int mode,
                            const BYTE* record, DWORD size);

} // namespace ConvDev
