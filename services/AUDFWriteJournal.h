// What this process writes to the settings store while a journal is kept, so
// that a run that promises to keep nothing can put back what it wrote: every
// value set or deleted and every key created or deleted through any settings
// store controller (CAUDFController) of the process (the program's own and
// those of a driver module it loaded), over the outside library or the
// built-in data file alike.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace AUDF {

class CStoreWriteJournal {
public:
    // Starts recording. One journal is kept at a time: a second one made
    // while the first records records nothing.
    CStoreWriteJournal();
    // Stops recording; what was written stays unless PutBack() was called.
    ~CStoreWriteJournal();
    CStoreWriteJournal(const CStoreWriteJournal&) = delete;
    CStoreWriteJournal& operator=(const CStoreWriteJournal&) = delete;

    // Stops recording and puts back, through the settings-store library the
    // writes went through, every value written as it was before the first
    // write there (one that was not there goes again), brings back deleted
    // keys and removes the keys made that hold nothing now. A value another
    // program changed since this process last wrote it is left as that
    // program stored it and named in `left` ("SOFTWARE\...\Name"), and so is
    // one that could not be put back. A second call puts back nothing more.
    void PutBack(std::vector<std::string>& left);
    // The same, with the values another program changed since in `changed`
    // and those that could not be written back in `unwritten`.
    void PutBack(std::vector<std::string>& changed, std::vector<std::string>& unwritten);

    struct SState;

private:
    std::shared_ptr<SState> state_;
};

} // namespace AUDF

// What the controllers tell the journal while it records.
namespace AUDF::StoreJournal {

struct SValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    bool operator==(const SValue&) const = default;
};

// Whether a journal records now (cheap: asked before every write).
bool Recording();
// A key path below HKEY_LOCAL_MACHINE as the journal keeps it: its names
// joined by single backslashes, without a backslash at either end.
std::u16string KeyPathOf(const std::u16string& path);
// A value about to be written (`after` empty: deleted), with what it held.
void NoteValue(const std::u16string& library, const std::u16string& keyPath, const std::u16string& name,
               const std::optional<SValue>& before, const std::optional<SValue>& after);
void NoteKeyCreated(const std::u16string& library, const std::u16string& keyPath);
void NoteKeyDeleted(const std::u16string& library, const std::u16string& keyPath);

} // namespace AUDF::StoreJournal
