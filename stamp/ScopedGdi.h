// Owners of a memory device context and of a drawing object for a scope.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/gdi/WinGdi.h"

namespace Stamp {

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using ScopedDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct GdiObjectDeleter {
    void operator()(void* object) const { DeleteObject(object); }
};
using ScopedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

} // namespace Stamp
