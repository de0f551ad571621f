#include "platform/registry/registry.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/base/strutil.h"
#include "platform/registry/storefaults.h"

namespace wc::reg {

namespace {

// Marks a store file as ours ("WCRG"); the schema version follows in user_version.
constexpr int kApplicationId = 0x57435247;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kRootKeyId = 1;

const char* const kSchema =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "INSERT INTO keys(id, parent, name) VALUES(1, 0, '');"
    "CREATE TABLE vals("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name));"
    "PRAGMA application_id = 1464029767;"
    "PRAGMA user_version = 1;";

static_assert(kApplicationId == 1464029767, "schema text must carry the same id");

LONG MapSqlite(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return ERROR_BADDB;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_IOERR:
      return ERROR_CANTWRITE;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Errors that mean the file itself cannot be used (worth telling the user about).
bool IsFileProblem(LONG code) {
  return code == ERROR_BADDB || code == ERROR_CANTOPEN || code == ERROR_CANTWRITE;
}

std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string home = EnvOr("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "";
  return "";
}

// mkdir -p with user-only permissions for the directories we create.
void MakeParentDirs(const std::string& file) {
  for (size_t pos = 1; pos < file.size(); ++pos) {
    if (file[pos] != '/') continue;
    std::string dir = file.substr(0, pos);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Hives

namespace {

// This process's id without a system call per operation: read once, and again in
// the child after a fork.
std::atomic<pid_t> gPid{0};
pid_t CurrentPid() {
  pid_t p = gPid.load(std::memory_order_relaxed);
  if (p == 0) {
    p = ::getpid();
    gPid.store(p, std::memory_order_relaxed);
  }
  return p;
}
[[maybe_unused]] const int gForkWatch =
    ::pthread_atfork(nullptr, nullptr, [] { gPid.store(::getpid(), std::memory_order_relaxed); });

// Set by SetHivesReadOnly: this process only reads.
std::atomic<bool> gHivesReadOnly{false};

}  // namespace

struct Hive {
  Hive(const char* l, const char* env, bool user) : label(l), envName(env), userHive(user) {}
  // At exit: close cleanly, so that the log is folded back into the main file.
  ~Hive() {
    if (db && pid == ::getpid()) Close();
  }
  const char* label;    // "HKEY_CURRENT_USER"
  const char* envName;  // "WCPANEL_HKCU"
  bool userHive;
  std::recursive_mutex mu;
  sqlite3* db = nullptr;
  int lockFd = -1;  // the store file, held open while db is
  bool readOnly = false;  // db is open for reading only
  // Opened for reading because the file could not be written (a full disk): why,
  // for the messages of refused writes; a later write tries to open it again.
  std::string unwritable;
  std::string lastCause;  // why the latest failed call failed, in SQLite's words
  pid_t pid = 0;
  std::string path;          // file in use while db is open
  std::string overridePath;  // from SetHiveFile
  std::uint64_t generation = 1;
  // Counts the connections opened. PRAGMA data_version numbers are only
  // comparable within one connection, so cached listings remember this too.
  std::uint64_t connection = 0;
  int txDepth = 0;           // open Transaction objects (outermost = BEGIN)
  LONG txError = ERROR_SUCCESS;  // set when the open transaction was lost
  std::uint64_t localChanges = 0;
  std::set<std::string> reported;  // file problems already told on stderr
  std::unordered_map<const char*, sqlite3_stmt*> stmts;

  std::string ResolvePath() const {
    if (!overridePath.empty()) return overridePath;
    std::string env = EnvOr(envName);
    if (!env.empty()) return env;
    std::string base = EnvOr(userHive ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (base.empty() || base[0] != '/') {
      base = HomeDir() + (userHive ? "/.config" : "/.local/share");
    }
    return base + "/wcpanel/" + (userHive ? "hkcu.db" : "hklm.db");
  }

  void Report(const std::string& what) {
    std::string line = Format("wcpanel registry: %s store \"%s\": %s; the file has been left as it is.\n",
                              label, path.c_str(), what.c_str());
    if (reported.insert(line).second) std::fputs(line.c_str(), stderr);
  }

  LONG Fail(int rc, const char* doing) {
    LONG code = MapSqlite(rc);
    lastCause = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (IsFileProblem(code)) {
      std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      Report(Format("%s failed: %s", doing, msg.c_str()));
    }
    return code;
  }

  void Close() {
    for (auto& [sql, st] : stmts) sqlite3_finalize(st);
    stmts.clear();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    if (lockFd >= 0) ::close(lockFd);
    lockFd = -1;
    readOnly = false;
    unwritable.clear();
  }

  // Drops a connection inherited across fork without touching it.
  void Forget() {
    stmts.clear();
    db = nullptr;
    if (lockFd >= 0) ::close(lockFd);  // the child holds no record locks of its own
    lockFd = -1;
    readOnly = false;
    unwritable.clear();
  }

  // The database connection, opened and checked on first use in this process.
  LONG Ensure();
  LONG OpenChecked(int fd);
  // A write on a hive opened for reading only: refused with a message.
  LONG RefuseWrite() {
    lastCause = unwritable.empty() ? "the file is read-only" : unwritable;
    if (!unwritable.empty())
      Report(Format("the file cannot be written (%s), so settings are read from it but nothing can be saved",
                    unwritable.c_str()));
    else if (!gHivesReadOnly)
      Report("the file is read-only, so settings are read from it but nothing can be saved");
    return ERROR_CANTWRITE;
  }
  // Before a write on a store that was read only because it could not be written:
  // it is opened again, and written if it can be now (space was freed).
  LONG ReopenForWrite() {
    if (unwritable.empty() || txDepth > 0) return ERROR_SUCCESS;
    Close();
    return Ensure();
  }
  // Opens the store file without its log and shared index, for reading: what a
  // full disk leaves possible (the index cannot grow). Only when no log holds
  // commits that the file does not (another process would have it open).
  LONG OpenWithoutIndex(const std::string& cause);

  sqlite3_stmt* Prepare(const char* sql) {
    auto it = stmts.find(sql);
    if (it != stmts.end()) {
      sqlite3_reset(it->second);
      sqlite3_clear_bindings(it->second);
      return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) return nullptr;
    stmts.emplace(sql, st);
    return st;
  }

  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  // A statement left on a row keeps its read snapshot open past COMMIT; the
  // next write could then never start. Every transaction end resets them.
  void ResetStatements() {
    for (auto& [sql, st] : stmts) {
      if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
    }
  }

  // Starts a transaction; waits for other processes through the busy handler.
  int BeginTransaction(const char* sql) { return Exec(sql); }
};

LONG Hive::Ensure() {
  if (db && pid != CurrentPid()) {
    // Inherited across fork: the connection belongs to the parent. Forget it
    // without closing (closing would touch the parent's locks).
    Forget();
  }
  if (db && txDepth == 0 && overridePath.empty() && ResolvePath() != path) {
    // The environment names another file now (a copy of this code inside an
    // optional library finds its hive only this way, and stays loaded between
    // uses): the hive is re-pointed as SetHiveFile would.
    Close();
    ++generation;
    reported.clear();
  }
  if (db) return ERROR_SUCCESS;
  path = ResolvePath();
  if (path.empty()) return ERROR_BAD_PATHNAME;
  const bool wantWrite = !gHivesReadOnly;
  if (wantWrite) MakeParentDirs(path);
  // stat and open follow a symbolic link: a linked store path is used where it
  // points, and the link itself is never replaced (SQLite puts its side files
  // beside the target, too).
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Report("not a regular file");
    return ERROR_CANTOPEN;
  }
  // Create a missing file with user-only permissions; SQLite gives its side
  // files (-wal, -shm) the same mode. A file that cannot be written is opened
  // for reading (as is every file when this process only reads).
  int fd = -1;
  int openError = 0;
  if (wantWrite) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    openError = errno;
  }
  if (fd < 0 && (!wantWrite || openError == EACCES || openError == EPERM || openError == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && !wantWrite && errno == ENOENT) return ERROR_FILE_NOT_FOUND;  // nothing stored yet
    if (fd < 0 && wantWrite) errno = openError;
  }
  if (fd < 0) {
    Report(Format("cannot open (%s)", std::strerror(errno)));
    return ERROR_CANTOPEN;
  }
  int flags = ::fcntl(fd, F_GETFL);
  readOnly = flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
  // Processes opening the store at the same moment take turns through the
  // checks, the switch to write-ahead logging and the creation of the schema
  // (SQLite's own locks would answer "busy" to some of these steps). flock
  // locks are separate from the record locks SQLite uses on the same file.
  // The descriptor stays open as long as the connection: closing any descriptor
  // of the file would drop the record locks SQLite holds on it.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  LONG result = OpenChecked(fd);
  ::flock(fd, LOCK_UN);
  if (result == ERROR_SUCCESS) {
    lockFd = fd;
  } else {
    ::close(fd);
    readOnly = false;
  }
  return result;
}

// Side files a reader of a read-only store made get the store file's mode, which
// lacks the owner's write bit; once the owner makes the store writable again,
// such a -shm would keep every writer out. Ours become user-only read-write.
void MakeSideFilesWritable(const std::string& path) {
  for (const char* side : {"-wal", "-shm"}) {
    std::string p = path + side;
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0777) != 0600) {
      ::chmod(p.c_str(), 0600);
    }
  }
}

// What a disk without space (or a store that cannot grow its files) answers.
bool IsDiskFull(int rc) {
  return (rc & 0xff) == SQLITE_FULL || rc == SQLITE_IOERR_SHMSIZE || rc == SQLITE_IOERR_SHMOPEN ||
         rc == SQLITE_IOERR_SHMMAP || rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_TRUNCATE;
}

LONG Hive::OpenWithoutIndex(const std::string& cause) {
  struct stat wal {};
  if (::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) {
    // Commits of another process may still be in the log only.
    Report(Format("reading failed (%s), and the store's log holds changes", cause.c_str()));
    return ERROR_CANTWRITE;
  }
  // A URI names the file; its characters that mean something there are escaped.
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f)
      uri += Format("%%%02X", c);
    else
      uri += static_cast<char>(c);
  }
  uri += "?immutable=1";
  sqlite3* h = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                           StoreVfsName());
  if (rc == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(h, "SELECT id, parent, name FROM keys LIMIT 0", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(h);
    sqlite3_finalize(s);
  }
  if (rc != SQLITE_OK) {
    Report(Format("reading failed (%s), and so did reading it without its index (%s)", cause.c_str(),
                  h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
    if (h) sqlite3_close_v2(h);
    return ERROR_CANTWRITE;
  }
  db = h;
  pid = CurrentPid();
  ++connection;
  sqlite3_extended_result_codes(db, 1);
  readOnly = true;
  unwritable = cause;
  if (!gHivesReadOnly)
    Report(Format("the file cannot be written (%s), so settings are read from it but nothing can be saved",
                  cause.c_str()));
  return ERROR_SUCCESS;
}

LONG Hive::OpenChecked(int fd) {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    return true;
  }();
  (void)configured;
  sqlite3* h = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &h,
                           (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX,
                           StoreVfsName());
  if (rc != SQLITE_OK) {
    std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    if (h) sqlite3_close_v2(h);
    Report(Format("cannot open (%s)", msg.c_str()));
    return MapSqlite(rc) == ERROR_SUCCESS ? ERROR_CANTOPEN : MapSqlite(rc);
  }
  db = h;
  pid = CurrentPid();
  ++connection;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  // Look before writing anything: a file that is not ours stays byte for byte as it is.
  auto readInt = [&](const char* sql, int* out) -> int {
    sqlite3_stmt* s = nullptr;
    int r = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (r == SQLITE_OK) {
      r = sqlite3_step(s);
      if (r == SQLITE_ROW) {
        *out = sqlite3_column_int(s, 0);
        r = SQLITE_OK;
      }
    }
    sqlite3_finalize(s);
    return r;
  };
  int appId = 0, version = 0, tables = 0;
  rc = readInt("PRAGMA application_id", &appId);
  if (rc == SQLITE_OK) rc = readInt("PRAGMA user_version", &version);
  if (rc == SQLITE_OK) rc = readInt("SELECT count(*) FROM sqlite_master", &tables);
  LONG result = ERROR_SUCCESS;
  if (rc != SQLITE_OK && IsDiskFull(rc)) {
    // The store could not even be read: on a full disk the shared index beside it
    // cannot grow. What is stored is still there: read without it.
    // The system's word when it ran out of room (SQLite keeps the last errno of
    // any call, so others say nothing about this failure).
    const int sys = sqlite3_system_errno(db);
    const std::string cause = sys == ENOSPC || sys == EDQUOT ? std::string(std::strerror(sys))
                              : (rc & 0xff) == SQLITE_FULL ? std::string(sqlite3_errmsg(db))
                                                           : std::string("no room to grow the store's index");
    Close();
    return OpenWithoutIndex(cause);
  }
  if (rc != SQLITE_OK) {
    result = Fail(rc, "reading the database");
    if (result == ERROR_SUCCESS) result = ERROR_BADDB;
  } else if (appId == 0 && tables != 0) {
    Report("this is an SQLite database, but not a registry store");
    result = ERROR_BADDB;
  } else if (appId != 0 && appId != kApplicationId) {
    Report("this is an SQLite database of another application");
    result = ERROR_BADDB;
  } else if (appId == 0 && readOnly) {
    // An empty file that cannot be written: nothing is stored in it yet, and no
    // store can be made in it.
    if (gHivesReadOnly) {
      result = ERROR_FILE_NOT_FOUND;
    } else {
      Report("the file is empty and read-only, so no store can be made in it");
      result = ERROR_CANTWRITE;
    }
  } else if (appId == kApplicationId && version > kSchemaVersion) {
    Report(Format("the store was written by a newer version (schema %d)", version));
    result = ERROR_BADDB;
  } else if (appId == kApplicationId) {
    // Marked as ours: both tables must be there with every column we use, or
    // each later statement would fail with nothing said about the file.
    for (const char* probe : {"SELECT id, parent, name FROM keys LIMIT 0",
                              "SELECT id, key, name, type, data FROM vals LIMIT 0"}) {
      sqlite3_stmt* s = nullptr;
      rc = sqlite3_prepare_v2(db, probe, -1, &s, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(s);
      sqlite3_finalize(s);
      if (rc == SQLITE_DONE) continue;
      if ((rc & 0xff) == SQLITE_ERROR) {
        Report(Format("the store's tables are missing or damaged (%s)", sqlite3_errmsg(db)));
        result = ERROR_BADDB;
      } else {
        result = Fail(rc, "reading the database");
        if (result == ERROR_SUCCESS) result = ERROR_GEN_FAILURE;
      }
      break;
    }
  }
  if (result == ERROR_SUCCESS && readOnly) {
    // Reading needs no switch (every store is in WAL mode already).
    MakeSideFilesWritable(path);
  } else if (result == ERROR_SUCCESS) {
    if (appId == 0) {
      // A file we adopt as a new store (an empty file someone made): user-only
      // before anything is written to it, and before the side files copy its mode.
      struct stat fst {};
      if (::fstat(fd, &fst) == 0 && (fst.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0) {
        Report(Format("cannot make the file user-only (%s), so no store is made in it", std::strerror(errno)));
        result = ERROR_CANTWRITE;
      }
    }
  }
  if (result == ERROR_SUCCESS && !readOnly) {
    // WAL lets readers go on while one process writes; FULL makes each commit
    // durable (one fsync of the log per transaction).
    char* err = nullptr;
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) result = Fail(rc, "switching to write-ahead logging");
    if (result == ERROR_SUCCESS) {
      rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, &err);
      sqlite3_free(err);
      if (rc != SQLITE_OK) result = Fail(rc, "setting durability");
    }
    if (result == ERROR_SUCCESS && appId == 0) {
      // A new store. Another process may be creating it at the same moment: the
      // write lock decides, and the loser sees the schema in place.
      rc = BeginTransaction("BEGIN IMMEDIATE");
      if (rc == SQLITE_OK) {
        int nowId = 0;
        rc = readInt("PRAGMA application_id", &nowId);
        if (rc == SQLITE_OK && nowId == 0) rc = Exec(kSchema);
        if (rc == SQLITE_OK) rc = Exec("COMMIT");
        if (rc != SQLITE_OK) Exec("ROLLBACK");
      }
      if (rc != SQLITE_OK) result = Fail(rc, "creating the store");
    }
  }
  if (result != ERROR_SUCCESS) {
    Close();
    return result;
  }
  return ERROR_SUCCESS;
}

namespace {

Hive gHkcu("HKEY_CURRENT_USER", "WCPANEL_HKCU", true);
Hive gHklm("HKEY_LOCAL_MACHINE", "WCPANEL_HKLM", false);

constexpr std::uint32_t kHandleMagic = 0x4b455931;  // "KEY1"

}  // namespace

struct KeyHandle {
  std::uint32_t magic = kHandleMagic;
  Hive* hive = nullptr;
  std::int64_t id = kRootKeyId;
  std::uint64_t generation = 0;  // 0: predefined root, valid in every generation
  DWORD access = KEY_ALL_ACCESS;
  bool predefined = false;
  // Sorted subkey names, kept while the store is unchanged (enumeration by
  // index is then one lookup instead of a scan).
  std::vector<std::string> subkeyCache;
  std::uint64_t cacheLocal = 0;
  std::int64_t cacheDataVersion = -1;
  std::uint64_t cacheConnection = 0;
};

namespace {

KeyHandle gHkcuRoot{kHandleMagic, &gHkcu, kRootKeyId, 0, KEY_ALL_ACCESS, true, {}, 0, -1, 0};
KeyHandle gHklmRoot{kHandleMagic, &gHklm, kRootKeyId, 0, KEY_ALL_ACCESS, true, {}, 0, -1, 0};

// Live handles, so that a closed handle is recognised without touching its memory.
std::mutex gHandlesMu;
std::set<const KeyHandle*> gHandles;

Hive* HiveOf(HKEY key) {
  if (key == &gHkcuRoot) return &gHkcu;
  if (key == &gHklmRoot) return &gHklm;
  std::lock_guard<std::mutex> lock(gHandlesMu);
  if (!gHandles.count(key)) return nullptr;
  return key->hive;
}

// ---- Names and paths ----

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Splits a subkey path into components. ERROR_SUCCESS, ERROR_INVALID_PARAMETER
// (a component too long) or ERROR_BAD_PATHNAME (an empty component).
LONG SplitPath(std::string_view path, std::vector<std::string_view>* parts) {
  parts->clear();
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts->push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

LONG CheckValueName(const char* name, std::string_view* out) {
  std::string_view n = name ? std::string_view(name) : std::string_view();
  if (n.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  *out = n;
  return ERROR_SUCCESS;
}

// Canonical stored form of checked data.
std::string Normalise(DWORD type, const BYTE* data, DWORD size) {
  std::string bytes;
  if (size) bytes.assign(reinterpret_cast<const char*>(data), size);
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    if (bytes.empty() || bytes.back() != '\0') bytes.push_back('\0');
  } else if (type == REG_MULTI_SZ) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    if (bytes.empty()) return std::string(1, '\0');
    bytes.append(2, '\0');
  }
  return bytes;
}

// ---- One operation: lock, connection, transaction or savepoint ----

class Op {
 public:
  Op(Hive* hive, bool write) : hive_(hive), lock_(hive->mu), write_(write) {}
  ~Op() {
    if (begun_) End(ERROR_GEN_FAILURE);
  }

  LONG Begin() {
    if (hive_->txDepth > 0 && hive_->txError != ERROR_SUCCESS) return hive_->txError;
    LONG rc = hive_->Ensure();
    if (rc == ERROR_SUCCESS && write_ && hive_->readOnly) rc = hive_->ReopenForWrite();
    if (rc != ERROR_SUCCESS) return rc;
    if (write_ && hive_->readOnly) return hive_->RefuseWrite();
    nested_ = hive_->txDepth > 0;
    int r = nested_ ? hive_->Exec("SAVEPOINT op") : hive_->BeginTransaction(write_ ? "BEGIN IMMEDIATE" : "BEGIN");
    if (r != SQLITE_OK) return hive_->Fail(r, "starting a transaction");
    begun_ = true;
    return ERROR_SUCCESS;
  }

  // Commits (result == ERROR_SUCCESS) or rolls back; returns the final result.
  LONG End(LONG result) {
    if (!begun_) return result;
    begun_ = false;
    hive_->ResetStatements();
    if (write_) ++hive_->localChanges;
    if (nested_) {
      if (result != ERROR_SUCCESS) hive_->Exec("ROLLBACK TO op");
      int r = hive_->Exec("RELEASE op");
      if (r != SQLITE_OK && result == ERROR_SUCCESS) result = hive_->Fail(r, "saving");
      LostTransactionCheck(result);
      return result;
    }
    if (result == ERROR_SUCCESS) {
      int r = hive_->Exec("COMMIT");
      if (r != SQLITE_OK) {
        result = hive_->Fail(r, "committing");
        if (!sqlite3_get_autocommit(hive_->db)) hive_->Exec("ROLLBACK");
      }
    } else {
      hive_->Exec("ROLLBACK");
    }
    return result;
  }

  // A store error from a statement: reported and mapped.
  LONG Sql(int rc, const char* doing) {
    LONG code = hive_->Fail(rc, doing);
    return code == ERROR_SUCCESS ? ERROR_GEN_FAILURE : code;
  }

  Hive* hive() const { return hive_; }

 private:
  // Some errors make SQLite roll back the whole transaction on its own; the
  // Transaction that owned it must then fail rather than go on in autocommit.
  void LostTransactionCheck(LONG result) {
    if (result != ERROR_SUCCESS && hive_->db && sqlite3_get_autocommit(hive_->db) &&
        hive_->txError == ERROR_SUCCESS) {
      hive_->txError = result;
    }
  }

  Hive* hive_;
  std::unique_lock<std::recursive_mutex> lock_;
  bool write_;
  bool begun_ = false;
  bool nested_ = false;
};

// ---- Statements ----

const char* const kSqlKeyExists = "SELECT 1 FROM keys WHERE id = ?1";
const char* const kSqlFindChild = "SELECT id FROM keys WHERE parent = ?1 AND name = ?2";
const char* const kSqlInsertKey = "INSERT INTO keys(parent, name) VALUES(?1, ?2)";
const char* const kSqlCountChildren = "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?1";
const char* const kSqlChildNames = "SELECT name FROM keys WHERE parent = ?1 ORDER BY name";
const char* const kSqlHasChild = "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1";
const char* const kSqlDeleteKey = "DELETE FROM keys WHERE id = ?1";
const char* const kSqlDeleteKeyValues = "DELETE FROM vals WHERE key = ?1";
const char* const kSqlGetValue = "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2";
const char* const kSqlSetValue =
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data";
const char* const kSqlDeleteValue = "DELETE FROM vals WHERE key = ?1 AND name = ?2";
const char* const kSqlValueAt = "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2";
const char* const kSqlValueInfo =
    "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0) "
    "FROM vals WHERE key = ?1";
const char* const kSqlDataVersion = "PRAGMA data_version";
const char* const kSqlSubtree =
    "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN t ON keys.parent = t.id) "
    "SELECT id FROM t";

void BindText(sqlite3_stmt* st, int i, std::string_view s) {
  // An empty name must bind as '' (a null pointer would bind SQL NULL).
  sqlite3_bind_text(st, i, s.empty() ? "" : s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Validates the handle inside an operation: live, of the hive's current
// generation, and its key not deleted.
LONG CheckHandle(Op& op, HKEY key) {
  Hive* h = op.hive();
  if (key->generation != 0 && key->generation != h->generation) return ERROR_INVALID_HANDLE;
  if (key->id == kRootKeyId) return ERROR_SUCCESS;
  sqlite3_stmt* st = h->Prepare(kSqlKeyExists);
  if (!st) return op.Sql(sqlite3_errcode(h->db), "looking up a key");
  sqlite3_bind_int64(st, 1, key->id);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return op.Sql(rc, "looking up a key");
}

// Finds (or, with create, makes) the key below `from` along parts.
LONG Walk(Op& op, std::int64_t from, const std::vector<std::string_view>& parts, bool create,
          std::int64_t* out, bool* created) {
  Hive* h = op.hive();
  std::int64_t cur = from;
  if (created) *created = false;
  for (std::string_view part : parts) {
    sqlite3_stmt* st = h->Prepare(kSqlFindChild);
    if (!st) return op.Sql(sqlite3_errcode(h->db), "looking up a key");
    sqlite3_bind_int64(st, 1, cur);
    BindText(st, 2, part);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      cur = sqlite3_column_int64(st, 0);
      continue;
    }
    if (rc != SQLITE_DONE) return op.Sql(rc, "looking up a key");
    if (!create) return ERROR_FILE_NOT_FOUND;
    sqlite3_stmt* ins = h->Prepare(kSqlInsertKey);
    if (!ins) return op.Sql(sqlite3_errcode(h->db), "creating a key");
    sqlite3_bind_int64(ins, 1, cur);
    BindText(ins, 2, part);
    rc = sqlite3_step(ins);
    if (rc != SQLITE_DONE) return op.Sql(rc, "creating a key");
    cur = sqlite3_last_insert_rowid(h->db);
    if (created) *created = true;
  }
  *out = cur;
  return ERROR_SUCCESS;
}

HKEY NewHandle(Hive* hive, std::int64_t id, DWORD access) {
  auto* k = new KeyHandle;
  k->hive = hive;
  k->id = id;
  k->generation = hive->generation;
  k->access = access;
  std::lock_guard<std::mutex> lock(gHandlesMu);
  gHandles.insert(k);
  return k;
}

// Copies a name into a caller buffer with the enumeration functions' length rules.
LONG CopyName(std::string_view name, char* buf, DWORD* len) {
  if (!buf || !len) return ERROR_INVALID_PARAMETER;
  if (*len < name.size() + 1) {
    *len = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(buf, name.data(), name.size());
  buf[name.size()] = '\0';
  *len = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Copies value data with the query functions' size-probe rules.
LONG CopyData(const void* bytes, DWORD n, BYTE* data, DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  if (data) {
    if (*size < n) {
      *size = n;
      return ERROR_MORE_DATA;
    }
    if (n) std::memcpy(data, bytes, n);
  }
  *size = n;
  return ERROR_SUCCESS;
}

LONG OpenOrCreate(HKEY parent, const char* subKey, DWORD access, HKEY* result, DWORD* disposition,
                  bool create) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Hive* hive = HiveOf(parent);
  if (!hive) return ERROR_INVALID_HANDLE;
  std::vector<std::string_view> parts;
  LONG rc = SplitPath(subKey ? std::string_view(subKey) : std::string_view(), &parts);
  if (rc != ERROR_SUCCESS) return rc;
  Op op(hive, create);
  if ((rc = op.Begin()) != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, parent)) != ERROR_SUCCESS) return op.End(rc);
  std::int64_t id = 0;
  bool created = false;
  if (create) {
    // Creation needs the right on the parent only when something is missing.
    rc = Walk(op, parent->id, parts, false, &id, nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) {
      if (!(parent->access & KEY_CREATE_SUB_KEY)) return op.End(ERROR_ACCESS_DENIED);
      rc = Walk(op, parent->id, parts, true, &id, &created);
    }
  } else {
    rc = Walk(op, parent->id, parts, false, &id, nullptr);
  }
  rc = op.End(rc);
  if (rc != ERROR_SUCCESS) return rc;
  *result = NewHandle(hive, id, access);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

}  // namespace

HKEY const HKEY_LOCAL_MACHINE = &gHklmRoot;
HKEY const HKEY_CURRENT_USER = &gHkcuRoot;

// ---------------------------------------------------------------------------
// The API

LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD /*options*/, DWORD access, HKEY* result) {
  return OpenOrCreate(parent, subKey, access, result, nullptr, false);
}

LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD access, HKEY* result, DWORD* disposition) {
  return OpenOrCreate(parent, subKey, access, result, disposition, true);
}

LONG RegCloseKey(HKEY key) {
  if (key == &gHkcuRoot || key == &gHklmRoot) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(gHandlesMu);
    if (!gHandles.erase(key)) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

namespace {

// Reads one value (below `key`, at `path` when given) in one read transaction.
LONG QueryValue(HKEY key, const std::vector<std::string_view>* path, std::string_view name, DWORD* type,
                std::string* bytes) {
  Hive* hive = HiveOf(key);
  if (!hive) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Op op(hive, false);
  LONG rc = op.Begin();
  if (rc != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, key)) != ERROR_SUCCESS) return op.End(rc);
  std::int64_t id = key->id;
  if (path && (rc = Walk(op, key->id, *path, false, &id, nullptr)) != ERROR_SUCCESS) return op.End(rc);
  sqlite3_stmt* st = hive->Prepare(kSqlGetValue);
  if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "reading a value"));
  sqlite3_bind_int64(st, 1, id);
  BindText(st, 2, name);
  int r = sqlite3_step(st);
  if (r == SQLITE_DONE) return op.End(ERROR_FILE_NOT_FOUND);
  if (r != SQLITE_ROW) return op.End(op.Sql(r, "reading a value"));
  *type = static_cast<DWORD>(sqlite3_column_int64(st, 0));
  const char* p = static_cast<const char*>(sqlite3_column_blob(st, 1));
  int n = sqlite3_column_bytes(st, 1);
  if (p && n > 0) bytes->assign(p, static_cast<size_t>(n)); else bytes->clear();
  return op.End(ERROR_SUCCESS);
}

}  // namespace

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size) {
  std::string_view name;
  LONG rc = CheckValueName(valueName, &name);
  if (rc != ERROR_SUCCESS) return rc;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  DWORD t = 0;
  std::string bytes;
  rc = QueryValue(key, nullptr, name, &t, &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = t;
  return CopyData(bytes.data(), static_cast<DWORD>(bytes.size()), data, size);
}

LONG CheckValueData(DWORD type, const BYTE* data, DWORD size) {
  if (size > kMaxValueDataSize) return ERROR_INVALID_PARAMETER;
  if (size > 0 && !data) return ERROR_INVALID_PARAMETER;
  switch (type) {
    case REG_NONE:
    case REG_BINARY:
      return ERROR_SUCCESS;
    case REG_DWORD:
      return size == 4 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    case REG_SZ:
    case REG_EXPAND_SZ:
      if (size > 1 && std::memchr(data, 0, size - 1)) return ERROR_INVALID_PARAMETER;
      return ERROR_SUCCESS;
    case REG_MULTI_SZ: {
      DWORD end = size;
      while (end > 0 && data[end - 1] == 0) --end;
      for (DWORD i = 0; i + 1 < end; ++i) {
        if (data[i] == 0 && data[i + 1] == 0) return ERROR_INVALID_PARAMETER;
      }
      if (end > 0 && data[0] == 0) return ERROR_INVALID_PARAMETER;
      return ERROR_SUCCESS;
    }
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

namespace {

LONG StoreValue(HKEY key, std::string_view name, DWORD type, const std::string& bytes) {
  Hive* hive = HiveOf(key);
  if (!hive) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  Op op(hive, true);
  LONG rc = op.Begin();
  if (rc != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, key)) != ERROR_SUCCESS) return op.End(rc);
  sqlite3_stmt* st = hive->Prepare(kSqlSetValue);
  if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "writing a value"));
  sqlite3_bind_int64(st, 1, key->id);
  BindText(st, 2, name);
  sqlite3_bind_int64(st, 3, type);
  sqlite3_bind_blob(st, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  int r = sqlite3_step(st);
  if (r != SQLITE_DONE) return op.End(op.Sql(r, "writing a value"));
  return op.End(ERROR_SUCCESS);
}

}  // namespace

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size) {
  if (!HiveOf(key)) return ERROR_INVALID_HANDLE;
  std::string_view name;
  LONG rc = CheckValueName(valueName, &name);
  if (rc != ERROR_SUCCESS) return rc;
  if ((rc = CheckValueData(type, data, size)) != ERROR_SUCCESS) return rc;
  return StoreValue(key, name, type, Normalise(type, data, size));
}

LONG SetValueAsGiven(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size) {
  if (!HiveOf(key)) return ERROR_INVALID_HANDLE;
  std::string_view name;
  LONG rc = CheckValueName(valueName, &name);
  if (rc != ERROR_SUCCESS) return rc;
  if (size > kMaxValueDataSize || (size > 0 && !data)) return ERROR_INVALID_PARAMETER;
  return StoreValue(key, name, type, size ? std::string(reinterpret_cast<const char*>(data), size) : std::string());
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
  Hive* hive = HiveOf(key);
  if (!hive) return ERROR_INVALID_HANDLE;
  std::string_view name;
  LONG rc = CheckValueName(valueName, &name);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  Op op(hive, true);
  if ((rc = op.Begin()) != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, key)) != ERROR_SUCCESS) return op.End(rc);
  sqlite3_stmt* st = hive->Prepare(kSqlDeleteValue);
  if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "deleting a value"));
  sqlite3_bind_int64(st, 1, key->id);
  BindText(st, 2, name);
  int r = sqlite3_step(st);
  if (r != SQLITE_DONE) return op.End(op.Sql(r, "deleting a value"));
  return op.End(sqlite3_changes(hive->db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
}

namespace {

constexpr DWORD kDeleteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_DELETE;

LONG DeleteKeyImpl(HKEY parent, const char* subKey, bool tree) {
  Hive* hive = HiveOf(parent);
  if (!hive) return ERROR_INVALID_HANDLE;
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  LONG rc = SplitPath(subKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  if (parts.empty()) return parent->predefined ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
  if (!(parent->access & kDeleteRights)) return ERROR_ACCESS_DENIED;
  Op op(hive, true);
  if ((rc = op.Begin()) != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, parent)) != ERROR_SUCCESS) return op.End(rc);
  std::int64_t id = 0;
  if ((rc = Walk(op, parent->id, parts, false, &id, nullptr)) != ERROR_SUCCESS) return op.End(rc);
  std::vector<std::int64_t> ids;
  if (tree) {
    sqlite3_stmt* st = hive->Prepare(kSqlSubtree);
    if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "deleting a key"));
    sqlite3_bind_int64(st, 1, id);
    int r;
    while ((r = sqlite3_step(st)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    if (r != SQLITE_DONE) return op.End(op.Sql(r, "deleting a key"));
  } else {
    sqlite3_stmt* st = hive->Prepare(kSqlHasChild);
    if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "deleting a key"));
    sqlite3_bind_int64(st, 1, id);
    int r = sqlite3_step(st);
    if (r == SQLITE_ROW) return op.End(ERROR_KEY_HAS_CHILDREN);
    if (r != SQLITE_DONE) return op.End(op.Sql(r, "deleting a key"));
    ids.push_back(id);
  }
  for (std::int64_t k : ids) {
    for (const char* sql : {kSqlDeleteKeyValues, kSqlDeleteKey}) {
      sqlite3_stmt* st = hive->Prepare(sql);
      if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "deleting a key"));
      sqlite3_bind_int64(st, 1, k);
      int r = sqlite3_step(st);
      if (r != SQLITE_DONE) return op.End(op.Sql(r, "deleting a key"));
    }
  }
  return op.End(ERROR_SUCCESS);
}

// The store's change stamp for the enumeration cache: commits by other
// connections move data_version, our own writes move localChanges.
LONG DataVersion(Op& op, std::int64_t* out) {
  Hive* h = op.hive();
  sqlite3_stmt* st = h->Prepare(kSqlDataVersion);
  if (!st) return op.Sql(sqlite3_errcode(h->db), "reading the store version");
  int r = sqlite3_step(st);
  if (r != SQLITE_ROW) return op.Sql(r, "reading the store version");
  *out = sqlite3_column_int64(st, 0);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegDeleteKey(HKEY parent, const char* subKey) { return DeleteKeyImpl(parent, subKey, false); }

LONG DeleteKeyTree(HKEY parent, const char* subKey) {
  if (!subKey || !*subKey) {
    Hive* hive = HiveOf(parent);
    if (!hive) return ERROR_INVALID_HANDLE;
    return parent->predefined ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
  }
  return DeleteKeyImpl(parent, subKey, true);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength) {
  Hive* hive = HiveOf(key);
  if (!hive) return ERROR_INVALID_HANDLE;
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  Op op(hive, false);
  LONG rc = op.Begin();
  if (rc != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, key)) != ERROR_SUCCESS) return op.End(rc);
  std::int64_t version = 0;
  if ((rc = DataVersion(op, &version)) != ERROR_SUCCESS) return op.End(rc);
  // The predefined roots are shared objects: guard their cache with the hive lock
  // we hold, which covers every handle of this hive.
  if (key->cacheDataVersion != version || key->cacheLocal != hive->localChanges ||
      key->cacheConnection != hive->connection) {
    key->subkeyCache.clear();
    sqlite3_stmt* st = hive->Prepare(kSqlChildNames);
    if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "listing subkeys"));
    sqlite3_bind_int64(st, 1, key->id);
    int r;
    while ((r = sqlite3_step(st)) == SQLITE_ROW) {
      key->subkeyCache.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                    static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    }
    if (r != SQLITE_DONE) {
      key->cacheDataVersion = -1;
      return op.End(op.Sql(r, "listing subkeys"));
    }
    key->cacheDataVersion = version;
    key->cacheLocal = hive->localChanges;
    key->cacheConnection = hive->connection;
  }
  op.End(ERROR_SUCCESS);
  if (index >= key->subkeyCache.size()) return ERROR_NO_MORE_ITEMS;
  return CopyName(key->subkeyCache[index], name, nameLength);
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* type, BYTE* data,
                  DWORD* dataLength) {
  Hive* hive = HiveOf(key);
  if (!hive) return ERROR_INVALID_HANDLE;
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  if (data && !dataLength) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Op op(hive, false);
  LONG rc = op.Begin();
  if (rc != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, key)) != ERROR_SUCCESS) return op.End(rc);
  sqlite3_stmt* st = hive->Prepare(kSqlValueAt);
  if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "listing values"));
  sqlite3_bind_int64(st, 1, key->id);
  sqlite3_bind_int64(st, 2, index);
  int r = sqlite3_step(st);
  if (r == SQLITE_DONE) return op.End(ERROR_NO_MORE_ITEMS);
  if (r != SQLITE_ROW) return op.End(op.Sql(r, "listing values"));
  std::string_view vname(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  DWORD vtype = static_cast<DWORD>(sqlite3_column_int64(st, 1));
  const void* bytes = sqlite3_column_blob(st, 2);
  DWORD n = static_cast<DWORD>(sqlite3_column_bytes(st, 2));
  LONG nameRc = CopyName(vname, name, nameLength);
  LONG dataRc = CopyData(bytes, n, data, dataLength);
  if (type) *type = vtype;
  LONG end = op.End(ERROR_SUCCESS);
  if (end != ERROR_SUCCESS) return end;
  return nameRc != ERROR_SUCCESS ? nameRc : dataRc;
}

LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength) {
  Hive* hive = HiveOf(key);
  if (!hive) return ERROR_INVALID_HANDLE;
  if (!(key->access & (KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS))) return ERROR_ACCESS_DENIED;
  Op op(hive, false);
  LONG rc = op.Begin();
  if (rc != ERROR_SUCCESS) return rc;
  if ((rc = CheckHandle(op, key)) != ERROR_SUCCESS) return op.End(rc);
  sqlite3_stmt* st = hive->Prepare(kSqlCountChildren);
  if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "reading key information"));
  sqlite3_bind_int64(st, 1, key->id);
  int r = sqlite3_step(st);
  if (r != SQLITE_ROW) return op.End(op.Sql(r, "reading key information"));
  DWORD nKeys = static_cast<DWORD>(sqlite3_column_int64(st, 0));
  DWORD maxKey = static_cast<DWORD>(sqlite3_column_int64(st, 1));
  st = hive->Prepare(kSqlValueInfo);
  if (!st) return op.End(op.Sql(sqlite3_errcode(hive->db), "reading key information"));
  sqlite3_bind_int64(st, 1, key->id);
  r = sqlite3_step(st);
  if (r != SQLITE_ROW) return op.End(op.Sql(r, "reading key information"));
  DWORD nVals = static_cast<DWORD>(sqlite3_column_int64(st, 0));
  DWORD maxName = static_cast<DWORD>(sqlite3_column_int64(st, 1));
  DWORD maxData = static_cast<DWORD>(sqlite3_column_int64(st, 2));
  rc = op.End(ERROR_SUCCESS);
  if (rc != ERROR_SUCCESS) return rc;
  if (subKeys) *subKeys = nKeys;
  if (maxSubKeyLength) *maxSubKeyLength = maxKey;
  if (values) *values = nVals;
  if (maxValueNameLength) *maxValueNameLength = maxName;
  if (maxValueLength) *maxValueLength = maxData;
  return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// Convenience forms

namespace {

LONG ReadRaw(HKEY root, const std::string& path, const std::string& name, DWORD* type, std::string* bytes) {
  if (HasNul(path) || HasNul(name) || name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> parts;
  LONG rc = SplitPath(path, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  return QueryValue(root, &parts, name, type, bytes);
}

LONG WriteRaw(HKEY root, const std::string& path, const std::string& name, DWORD type, const void* data,
              DWORD size) {
  if (HasNul(path) || HasNul(name)) return ERROR_INVALID_PARAMETER;
  LONG rc = CheckValueData(type, static_cast<const BYTE*>(data), size);
  if (rc != ERROR_SUCCESS) return rc;
  Transaction tx(root);
  if (tx.status() != ERROR_SUCCESS) return tx.status();
  HKEY k = nullptr;
  rc = RegCreateKeyEx(root, path.c_str(), KEY_WRITE, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueEx(k, name.c_str(), type, static_cast<const BYTE*>(data), size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return rc;
  return tx.Commit();
}

}  // namespace

LONG ReadString(HKEY root, const std::string& path, const std::string& name, std::string* out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  std::string bytes;
  LONG rc = ReadRaw(root, path, name, &type, &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  // The text up to its first NUL (an imported value may hold more, or none at the end).
  bytes.resize(std::strlen(bytes.c_str()));
  *out = std::move(bytes);
  return ERROR_SUCCESS;
}

LONG WriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
  if (HasNul(value)) return ERROR_INVALID_PARAMETER;
  return WriteRaw(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

LONG ReadDword(HKEY root, const std::string& path, const std::string& name, DWORD* out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  std::string bytes;
  LONG rc = ReadRaw(root, path, name, &type, &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_DWORD || bytes.size() != 4) return ERROR_INVALID_DATA;
  std::memcpy(out, bytes.data(), 4);
  return ERROR_SUCCESS;
}

LONG WriteDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
  return WriteRaw(root, path, name, REG_DWORD, &value, sizeof value);
}

std::string ErrorText(LONG code) {
  switch (code) {
    case ERROR_SUCCESS: return "success";
    case ERROR_FILE_NOT_FOUND: return "key or value not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "invalid key handle";
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    case ERROR_INVALID_DATA: return "value has another type";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_BAD_PATHNAME: return "bad key path";
    case ERROR_BUSY: return "store busy";
    case ERROR_MORE_DATA: return "buffer too small";
    case ERROR_NO_MORE_ITEMS: return "no more items";
    case ERROR_KEY_DELETED: return "key has been deleted";
    case ERROR_KEY_HAS_CHILDREN: return "key has subkeys";
    case ERROR_BADDB: return "store file is damaged or not a registry store";
    case ERROR_CANTOPEN: return "store file cannot be opened";
    case ERROR_CANTREAD: return "store file cannot be read";
    case ERROR_CANTWRITE: return "store file cannot be written";
    case ERROR_GEN_FAILURE: return "store failure";
    default: return Format("error %d", static_cast<int>(code));
  }
}

// ---------------------------------------------------------------------------
// Hive control

namespace {

Hive* RootHive(HKEY root) {
  if (root == &gHkcuRoot) return &gHkcu;
  if (root == &gHklmRoot) return &gHklm;
  return nullptr;
}

}  // namespace

std::string StoreFailureText(HKEY root, LONG code) {
  Hive* hive = RootHive(root);
  std::string cause;
  if (hive) {
    std::lock_guard lock(hive->mu);
    cause = hive->lastCause;
  }
  if (cause.empty() || !IsFileProblem(code)) return ErrorText(code);
  return ErrorText(code) + ": " + cause;
}

LONG SetHiveFile(HKEY root, const std::string& path) {
  Hive* hive = RootHive(root);
  if (!hive) return ERROR_INVALID_HANDLE;
  if (HasNul(path)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> lock(hive->mu);
  if (hive->txDepth > 0) return ERROR_BUSY;
  if (hive->pid == ::getpid()) hive->Close(); else hive->Forget();
  hive->overridePath = path;
  ++hive->generation;
  hive->reported.clear();
  return ERROR_SUCCESS;
}

void SetHivesReadOnly(bool readOnly) { gHivesReadOnly = readOnly; }

std::string HiveFile(HKEY root) {
  Hive* hive = RootHive(root);
  if (!hive) return {};
  std::lock_guard<std::recursive_mutex> lock(hive->mu);
  return hive->db ? hive->path : hive->ResolvePath();
}

void ReopenHives() {
  for (Hive* hive : {&gHkcu, &gHklm}) {
    std::lock_guard<std::recursive_mutex> lock(hive->mu);
    if (hive->txDepth > 0) continue;
    if (hive->pid == ::getpid()) hive->Close(); else hive->Forget();
    ++hive->generation;
    hive->reported.clear();
  }
  for (KeyHandle* root : {&gHkcuRoot, &gHklmRoot}) root->cacheDataVersion = -1;
}

LONG CheckHive(HKEY root, std::string* detail) {
  Hive* hive = RootHive(root);
  if (!hive) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::recursive_mutex> lock(hive->mu);
  LONG rc = hive->Ensure();
  if (rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* st = nullptr;
  int r = sqlite3_prepare_v2(hive->db, "PRAGMA integrity_check", -1, &st, nullptr);
  std::string found;
  if (r == SQLITE_OK) {
    while ((r = sqlite3_step(st)) == SQLITE_ROW) {
      std::string line(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      if (line != "ok") found += line + "\n";
    }
  }
  sqlite3_finalize(st);
  if (r != SQLITE_DONE) found += Format("integrity check failed: %s\n", sqlite3_errstr(r));
  if (detail) *detail = found;
  return found.empty() ? ERROR_SUCCESS : ERROR_BADDB;
}

// ---------------------------------------------------------------------------
// Transaction

struct Transaction::State {
  Hive* hive = nullptr;
  std::unique_lock<std::recursive_mutex> lock;
  int depth = 0;  // 1 = outermost
  bool open = false;
};

Transaction::Transaction(HKEY anyKeyOfHive, bool readOnly) : state_(std::make_unique<State>()) {
  Hive* hive = HiveOf(anyKeyOfHive);
  if (!hive) {
    status_ = ERROR_INVALID_HANDLE;
    return;
  }
  state_->hive = hive;
  state_->lock = std::unique_lock<std::recursive_mutex>(hive->mu);
  if (hive->txDepth > 0 && hive->txError != ERROR_SUCCESS) {
    status_ = hive->txError;
    return;
  }
  LONG rc = hive->Ensure();
  if (rc == ERROR_SUCCESS && !readOnly && hive->readOnly) rc = hive->ReopenForWrite();
  if (rc == ERROR_SUCCESS && !readOnly && hive->readOnly) rc = hive->RefuseWrite();
  if (rc != ERROR_SUCCESS) {
    status_ = rc;
    return;
  }
  int depth = hive->txDepth + 1;
  int r = depth == 1 ? hive->BeginTransaction(readOnly ? "BEGIN" : "BEGIN IMMEDIATE")
                     : hive->Exec(Format("SAVEPOINT tx%d", depth).c_str());
  if (r != SQLITE_OK) {
    status_ = hive->Fail(r, "starting a batch transaction");
    if (status_ == ERROR_SUCCESS) status_ = ERROR_GEN_FAILURE;
    return;
  }
  hive->txDepth = depth;
  if (depth == 1) hive->txError = ERROR_SUCCESS;
  state_->depth = depth;
  state_->open = true;
}

Transaction::~Transaction() { Rollback(); }

LONG Transaction::Commit() {
  if (!state_->open) return status_ == ERROR_SUCCESS ? ERROR_INVALID_HANDLE : status_;
  Hive* hive = state_->hive;
  state_->open = false;
  ++hive->localChanges;
  hive->ResetStatements();
  LONG result = hive->txError;
  if (state_->depth == 1) {
    if (result == ERROR_SUCCESS) {
      int r = hive->Exec("COMMIT");
      if (r != SQLITE_OK) {
        result = hive->Fail(r, "committing");
        if (result == ERROR_SUCCESS) result = ERROR_GEN_FAILURE;
      }
    }
    if (hive->db && !sqlite3_get_autocommit(hive->db)) hive->Exec("ROLLBACK");
    hive->txError = ERROR_SUCCESS;
  } else if (result == ERROR_SUCCESS) {
    int r = hive->Exec(Format("RELEASE tx%d", state_->depth).c_str());
    if (r != SQLITE_OK) result = hive->Fail(r, "saving");
  }
  hive->txDepth = state_->depth - 1;
  status_ = result;
  state_->lock.unlock();
  return result;
}

void Transaction::Rollback() {
  if (!state_ || !state_->open) return;
  Hive* hive = state_->hive;
  state_->open = false;
  ++hive->localChanges;
  hive->ResetStatements();
  if (state_->depth == 1) {
    if (hive->db && !sqlite3_get_autocommit(hive->db)) hive->Exec("ROLLBACK");
    hive->txError = ERROR_SUCCESS;
  } else if (hive->txError == ERROR_SUCCESS) {
    hive->Exec(Format("ROLLBACK TO tx%d", state_->depth).c_str());
    hive->Exec(Format("RELEASE tx%d", state_->depth).c_str());
  }
  hive->txDepth = state_->depth - 1;
  state_->lock.unlock();
}

}  // namespace wc::reg
