// The stamp-bitmap exports of the printer interface module; no exception
// leaves them.
#include "ddi/ModuleInstance.h"
#include "ddi/StampBitmapExport.h"

extern "C" {

ZQ_EXPORT int CreateStampBitmap(BITMAPINFO** info, void** bits, const void* record, std::size_t recordSize,
                                const void* jobInfo, std::size_t jobInfoSize, void* request, std::size_t requestSize)
{
    try {
        // The arguments and the result pass through unchanged; each size stays directly behind the
        // block it describes.
        return StampExport::CreateStampBitmap(info, bits, record, recordSize, jobInfo, jobInfoSize, request,
                                              requestSize);
    } catch (...) {
        // An exception is answered with 0, so the caller gets a plain number and no detail.
        return 0;
    }
}

ZQ_EXPORT int DeleteStampBitmap(BITMAPINFO** info, void** bits)
{
    try {
        // Both parameters are addresses of pointers, the same pair of types that CreateStampBitmap
        // takes.
        return StampExport::DeleteStampBitmap(info, bits);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
