// The stores a run of the printer's UI promises to leave as it found them (the
// registry with the printers' data, the driver's settings store, the driver's
// user data file, the trace log) are written by whatever thread of the run
// the driver's code runs on. A put-back that ends the run on a signal runs on
// another thread, and must neither miss a write that is under way (changed,
// but not yet in its journal) nor be followed by one before the program ends.
//
// So every access to one of those stores, from the moment it takes the
// store's lock (the connection to the machine's database, the settings
// store's mutex, the turn on the user data file, the trace log's mutex) until
// it has let it go and its journal knows what it changed, is held open as a
// write under way. StopStoreWrites() waits until none is under way and makes
// every later one of the other threads wait for good: the program ends before
// it goes on. A thread that is putting back is never stopped.
//
// Accesses nest within a thread (the registry's database is written while
// the settings store's mutex is held); only the outermost counts.
#pragma once

#include <string_view>

namespace zq {

// The calling thread's access to a store begins (it waits while stores are
// stopped, unless it is putting back) and ends; each Begin has its End on
// the same thread.
void BeginStoreWrite();
void EndStoreWrite();

class StoreWriteScope {
public:
    StoreWriteScope() { BeginStoreWrite(); }
    ~StoreWriteScope() { EndStoreWrite(); }
    StoreWriteScope(const StoreWriteScope&) = delete;
    StoreWriteScope& operator=(const StoreWriteScope&) = delete;
};

// The calling thread puts back what the run stored for the scope's life: its
// accesses neither wait for stopped stores nor count as writes under way.
class StorePutBackScope {
public:
    StorePutBackScope();
    ~StorePutBackScope();
    StorePutBackScope(const StorePutBackScope&) = delete;
    StorePutBackScope& operator=(const StorePutBackScope&) = delete;
};

// Waits until no other thread of the process is in an access to a store, and
// from then on holds every other thread that begins one; the calling thread
// goes on as one that puts back, until the program ends.
void StopStoreWrites();

// A point of a store write that a test may hold the program at, right after
// the write took effect and before it ends: `kind` names the store and the
// step ("registry": a value committed, not yet in the journal; "storevalue":
// a value set in the open settings store, not yet in its file; "store": the
// settings store's new file written beside it, not yet in its place;
// "userdata": the user data file saved; "tracelog": the trace log appended to
// or deleted; "ended": a command of zqspool has done its work, and the ending
// signals are about to be let through) and `name` what was written (a
// value's name), if anything. Without the environment variable
// ZQ_TEST_STORE_GATES naming a folder, nothing happens. With it, a FIFO in
// that folder named "KIND" or "KIND-NAME" holds the first write that reaches
// it until the test, which opened the FIFO for writing once the write is
// there, closes it; the write takes the FIFO away as it arrives, so that the
// next one goes by. When StopStoreWrites() has to wait for a write under way,
// it writes the file "put-back-waits" in the folder first.
void StoreWriteTestPoint(std::string_view kind, std::u16string_view name = {});

} // namespace zq
