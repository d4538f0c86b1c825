/*
 * Keeps the first object displaced from a device context across repeated selections; restoring
 * puts it back before the current one is deleted, because a GDI object must not be deleted while
 * selected.
 */
#include "stamp/GdiObjectSelector.h"

bool CGdiObjectSelector::Select(HGDIOBJ object)
{
    if (!dc_ || !object)
        return false;
    HGDIOBJ replaced = SelectObject(dc_, object);
    if (replaced && !previous_)
        previous_ = replaced;
    if (owned_ && owned_ != object && deleteOnRestore_)
        DeleteObject(owned_);
    owned_ = object;
    return replaced != nullptr;
}

void CGdiObjectSelector::Restore()
{
    if (dc_ && previous_)
        SelectObject(dc_, previous_);
    previous_ = nullptr;
    if (owned_ && deleteOnRestore_)
        DeleteObject(owned_);
    owned_ = nullptr;
}
