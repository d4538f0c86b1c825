// The stamp-bitmap exports: a stamp record as the private DEVMODE holds it,
// prepared (unscrambled, its built-in text loaded from the printer's UI
// resources) and drawn into a packed DIB that only DeleteStampBitmap frees.
#pragma once

#include <cstddef>

#include "platform/gdi/WinGdi.h"

namespace StampExport {

int CreateStampBitmap(BITMAPINFO** info, void** bits, const void* record, std::size_t recordSize, const void* jobInfo,
                      std::size_t jobInfoSize, void* request, std::size_t requestSize);
int DeleteStampBitmap(BITMAPINFO** info, void** bits);

} // namespace StampExport
