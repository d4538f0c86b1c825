/*
 * Tries the printer's stored record first and lets the converter fill the same buffer when that
 * fails.
 */
#include "datamgr/StoredDeviceProperty.h"

#include "datamgr/ConvProp.h"
#include "datamgr/PrivateRecords.h"
#include "platform/WinError.h"
#include "services/PrinterDataHelpers.h"

namespace DataMgr {

StoredPropertySource ReadStoredOrDefaultProperty(HANDLE printer, ConvDev::IConvProp& property, BYTE* record, DWORD size)
{
    // The check runs only after a successful read, so it never judges a buffer that was not
    // filled.
    if (GetPrinterDataFixed(printer, kDevicePropertyValue, record, size, nullptr) == ERROR_SUCCESS &&
        property.CheckPROPERTY(record, size) == ConvDev::kCheckValid)
        return StoredPropertySource::Stored;
    return property.GetDefaultPROPERTY(record, size, 0) ? StoredPropertySource::Default : StoredPropertySource::None;
}

} // namespace DataMgr
