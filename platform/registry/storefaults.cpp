#include "platform/registry/storefaults.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace wc::reg {

namespace {

constexpr const char* kVfsName = "wcstore";

struct Armed {
  StoreFault fault;
  std::uint64_t seen = 0;
  bool spent = false;
};

struct Faults {
  std::mutex mu;
  std::vector<Armed> armed;
  std::uint64_t hits = 0;

  // Counts one write or flush; true when a fault fails it.
  bool Hit(StoreFault::Kind kind) {
    std::lock_guard lock(mu);
    bool hit = false;
    for (Armed& a : armed) {
      if (a.spent || a.fault.kind != kind) continue;
      if (++a.seen < a.fault.nth) continue;
      hit = true;
      if (!a.fault.persist) a.spent = true;
    }
    std::erase_if(armed, [](const Armed& a) { return a.spent; });
    if (hit) ++hits;
    return hit;
  }
  bool Any() {
    std::lock_guard lock(mu);
    return !armed.empty();
  }
};

Faults& faults() {
  static Faults* f = new Faults;  // used by connections that close at exit
  return *f;
}

sqlite3_vfs* g_base = nullptr;

// A store file: the system's file, and where it is (the shared index's size is
// looked up beside it).
struct File {
  sqlite3_file base;  // our methods
  std::string path;
  sqlite3_file* real;  // the system VFS's file, allocated right after this struct
};

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int Close(sqlite3_file* f) {
  File* w = Of(f);
  int rc = w->real->pMethods ? w->real->pMethods->xClose(w->real) : SQLITE_OK;
  w->path.~basic_string();
  return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return Of(f)->real->pMethods->xRead(Of(f)->real, buf, n, off); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  if (faults().Hit(StoreFault::Kind::Write)) return SQLITE_FULL;
  return Of(f)->real->pMethods->xWrite(Of(f)->real, buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Of(f)->real->pMethods->xTruncate(Of(f)->real, size); }
int Sync(sqlite3_file* f, int flags) {
  if (faults().Hit(StoreFault::Kind::Commit)) return SQLITE_IOERR_FSYNC;
  return Of(f)->real->pMethods->xSync(Of(f)->real, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Of(f)->real->pMethods->xFileSize(Of(f)->real, size); }
int Lock(sqlite3_file* f, int l) { return Of(f)->real->pMethods->xLock(Of(f)->real, l); }
int Unlock(sqlite3_file* f, int l) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, l); }
int CheckReserved(sqlite3_file* f, int* out) { return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out); }
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg);
}
int SectorSize(sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); }
int DeviceCharacteristics(sqlite3_file* f) { return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  File* w = Of(f);
  // Growing the shared index takes disk space as a write does; a region the file
  // already holds does not.
  if (extend && faults().Any()) {
    struct stat st {};
    const bool held = ::stat((w->path + "-shm").c_str(), &st) == 0 &&
                      st.st_size >= static_cast<off_t>(region + 1) * static_cast<off_t>(size);
    if (!held && faults().Hit(StoreFault::Kind::Write)) return SQLITE_IOERR_SHMSIZE;
  }
  return w->real->pMethods->xShmMap(w->real, region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); }
int ShmUnmap(sqlite3_file* f, int del) { return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, del); }
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) { return Of(f)->real->pMethods->xFetch(Of(f)->real, off, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return Of(f)->real->pMethods->xUnfetch(Of(f)->real, off, p); }

const sqlite3_io_methods kMethods = {
    3,        Close,     Read,        Write,      Truncate,   Sync,     FileSize,   Lock,     Unlock,
    CheckReserved, FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* w = Of(f);
  w->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
  std::memset(w->real, 0, static_cast<std::size_t>(g_base->szOsFile));
  w->base.pMethods = nullptr;
  int rc = g_base->xOpen(g_base, name, w->real, flags, outFlags);
  if (rc != SQLITE_OK || !w->real->pMethods) return rc;
  new (&w->path) std::string(name ? name : "");
  // The shared index of a main store file is looked up beside the file itself.
  if (name && (flags & SQLITE_OPEN_MAIN_DB)) w->path = sqlite3_filename_database(name);
  // The layer passes version-1 files (without a shared index) on as they are.
  static sqlite3_io_methods v1 = [] {
    sqlite3_io_methods m = kMethods;
    m.iVersion = 1;
    return m;
  }();
  w->base.pMethods = w->real->pMethods->iVersion >= 3 ? &kMethods : &v1;
  (void)vfs;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_base->xFullPathname(g_base, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void DlError(sqlite3_vfs*, int n, char* msg) { g_base->xDlError(g_base, n, msg); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_base->xDlSym(g_base, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int SleepUs(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_base->xCurrentTimeInt64(g_base, out); }

// The store's code may be in the process more than once (an optional library
// carries a copy of its own and is unloaded after each use): each copy's layer has
// a name of its own and leaves SQLite's list when its copy goes.
struct Registration {
  sqlite3_vfs* vfs = nullptr;
  char name[48] = {};
  ~Registration() {
    if (vfs) sqlite3_vfs_unregister(vfs);
  }
};
Registration g_registration;

sqlite3_vfs* Register() {
  static sqlite3_vfs vfs = [] {
    sqlite3_initialize();
    g_base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs v{};
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(File)) + g_base->szOsFile;
    v.mxPathname = g_base->mxPathname;
    std::snprintf(g_registration.name, sizeof g_registration.name, "%s-%p", kVfsName,
                  static_cast<void*>(&g_registration));
    v.zName = g_registration.name;
    v.xOpen = Open;
    v.xDelete = Delete;
    v.xAccess = Access;
    v.xFullPathname = FullPathname;
    v.xDlOpen = DlOpen;
    v.xDlError = DlError;
    v.xDlSym = DlSym;
    v.xDlClose = DlClose;
    v.xRandomness = Randomness;
    v.xSleep = SleepUs;
    v.xCurrentTime = CurrentTime;
    v.xGetLastError = GetLastError;
    v.xCurrentTimeInt64 = CurrentTimeInt64;
    return v;
  }();
  static const bool registered = [] {
    const bool ok = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    if (ok) g_registration.vfs = &vfs;
    return ok;
  }();
  (void)registered;
  return &vfs;
}

}  // namespace

namespace {
std::atomic<bool> g_used{false};
}  // namespace

void InjectStoreFault(const StoreFault& fault) {
  Register();
  g_used = true;
  Armed a;
  a.fault = fault;
  if (a.fault.nth == 0) a.fault.nth = 1;
  std::lock_guard lock(faults().mu);
  faults().armed.push_back(a);
}

void ClearStoreFaults() {
  std::lock_guard lock(faults().mu);
  faults().armed.clear();
}

std::uint64_t StoreFaultHits() {
  std::lock_guard lock(faults().mu);
  return faults().hits;
}


// Connections go through the layer only once a fault was armed in this process:
// the program itself never pays for it.
const char* StoreVfsName() { return g_used ? Register()->zName : nullptr; }

}  // namespace wc::reg
