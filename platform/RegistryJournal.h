// What this process writes to the registry while a journal is kept, so that
// a run that promises to keep nothing can put back what it wrote: every value
// it sets or deletes and every key it creates or deletes, in every hive (the
// users' hives, the machine's keys, the printers' own values and their
// printer data alike), whichever of its threads wrote and with whatever
// rights.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zq {

class RegistryJournal {
public:
    // Starts recording this process's registry writes. One journal is kept at
    // a time: a second one made while the first records records nothing.
    RegistryJournal();
    // Stops recording; what was written stays unless PutBack() was called.
    ~RegistryJournal();
    RegistryJournal(const RegistryJournal&) = delete;
    RegistryJournal& operator=(const RegistryJournal&) = delete;

    // Stops recording and puts back, in one transaction, every value the
    // process wrote as it was before its first write there (a value that was
    // not there goes again, a deleted one comes back with its key), and
    // removes the keys the process created that hold nothing now. A value
    // another program changed since the process last wrote it is left as
    // that program stored it, and named in `left` ("HKEY_USERS\bob\...\Name").
    // Answers a Win32 code; a second call puts back nothing more.
    DWORD PutBack(std::vector<std::string>& left);

    // Whether this journal records (false for one made while another did).
    bool Recording() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace zq
