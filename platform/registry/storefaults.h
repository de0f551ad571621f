// Faults of the settings store's own files: a disk that fills up at the Nth write
// (or stays full from then on), a commit whose flush to disk fails. A thin layer
// below SQLite (a VFS that hands every call to the system's) counts the writes
// and flushes of the store files and fails the one a fault names, as a full disk
// fails it, so every layer above sees the real failure: SQLite rolls back, the
// store reports it, the program tells the user. Nothing is armed unless a test
// or the fault harness arms it.
#pragma once

#include <cstdint>

namespace wc::reg {

struct StoreFault {
  enum class Kind {
    Write,   // a write of the store file or its log (and growing its shared index)
    Commit,  // a commit's flush to disk
  } kind = Kind::Write;
  std::uint64_t nth = 1;  // the Nth from now (1: the next)
  bool persist = false;   // that one and every one after it (a disk that stays full)
};

void InjectStoreFault(const StoreFault& fault);
void ClearStoreFaults();
// Writes and flushes the faults failed so far.
std::uint64_t StoreFaultHits();

// The name of the layer for the store's connections once a fault was armed in
// this process, else null (SQLite's own); internal to the store. A store opened
// before the first fault goes on without the layer until it is opened again.
const char* StoreVfsName();

}  // namespace wc::reg
