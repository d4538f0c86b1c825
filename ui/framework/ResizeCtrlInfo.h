// How much shorter each control of a resized dialog becomes: the heights of
// the removed groups that name it, summed by control id.
#pragma once

#include <map>

#include "platform/WinTypes.h"

namespace UIProc {

class CResizeCtrlInfo {
public:
    CResizeCtrlInfo() = default;
    virtual ~CResizeCtrlInfo() = default;

    void Add(DWORD controlId, LONG height) { reductions_[controlId] += height; }
    // 0 for an id without a reduction.
    LONG Get(DWORD controlId) const;

private:
    std::map<DWORD, LONG> reductions_;
};

} // namespace UIProc
