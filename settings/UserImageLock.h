// The turn of one writer of the driver's user data file. The file holds every
// user's paper sizes and presets of the driver and is rewritten whole, so
// every writer (a Save or Delete of a user paper size or preset, the set-aside
// of a damaged file, a tool that puts a file back) reads, changes and writes
// it while it holds this lock: a named mutex of the machine, one per file.
#pragma once

#include <string>

#include "platform/StoreWriteGate.h"
#include "platform/WinTypes.h"

namespace UICore {

class CUserImageLock {
public:
    // Waits for the turn on the file at `path` (a Windows path) for at most
    // timeoutMs; Held() tells whether it was had.
    explicit CUserImageLock(const std::u16string& path, DWORD timeoutMs = kDefaultTimeoutMs);
    ~CUserImageLock();
    CUserImageLock(const CUserImageLock&) = delete;
    CUserImageLock& operator=(const CUserImageLock&) = delete;

    bool Held() const { return held_; }

    // Long enough for any writer's read, change and write; a writer that
    // keeps the turn longer has hung.
    static constexpr DWORD kDefaultTimeoutMs = 60000;

private:
    // The turn is an access to a store under way (StoreWriteGate.h) from
    // before its wait until it is let go.
    zq::StoreWriteScope access_;
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

} // namespace UICore
