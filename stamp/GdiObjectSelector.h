// Selects a drawing object into a device context for a scope: the object it
// replaced goes back on Restore (or destruction), and an owned object is
// deleted then.
#pragma once

#include "platform/gdi/WinGdi.h"

class CGdiObjectSelector {
public:
    CGdiObjectSelector(HDC dc, bool deleteOnRestore) : deleteOnRestore_(deleteOnRestore ? 1 : 0), dc_(dc) {}
    ~CGdiObjectSelector() { Restore(); }
    CGdiObjectSelector(const CGdiObjectSelector&) = delete;
    CGdiObjectSelector& operator=(const CGdiObjectSelector&) = delete;

    // False without a context or object, or when the selection fails. A
    // second Select keeps the first replaced object for the restore.
    bool Select(HGDIOBJ object);
    void Restore();

private:
    INT deleteOnRestore_;
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
    HGDIOBJ owned_ = nullptr;
};
