// The device-property record a printer starts from: its stored record (printer
// data ZQDeviceProperty) when that has the converter's size and checks valid,
// else the converter's default record.
#pragma once

#include "platform/WinTypes.h"

namespace ConvDev {
class IConvProp;
}

namespace DataMgr {

// The printer-data value that holds the device-property record.
inline constexpr WCHAR kDevicePropertyValue[] = u"ZQDeviceProperty";

// Where the record came from; None when neither a valid stored record nor the
// default one could be had (the buffer's contents are then unspecified).
enum class StoredPropertySource { Stored, Default, None };

// Fills `record` (size bytes) with the printer's stored record or, when that
// is missing, of another size or invalid, with the default record.
StoredPropertySource ReadStoredOrDefaultProperty(HANDLE printer, ConvDev::IConvProp& property, BYTE* record,
                                                 DWORD size);

} // namespace DataMgr
