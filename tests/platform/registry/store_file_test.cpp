// The store's files as a careful user-level settings store keeps them: user-only
// modes on files it creates or adopts, reading from a read-only file (and a clear
// refusal of writes there), reading without creating anything when writing is
// not wanted, and a symlinked store path that stays a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"
#include "platform/registry/storefaults.h"
#include "proc_util.h"
#include "regtest_util.h"

namespace wc::reg {
namespace {

int ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs fn in a child that cannot override file modes (see DropOverride), with
// its stderr kept in *err. Returns fn's result; 125 when the rights could not
// be dropped.
int InChild(const std::function<int()>& fn, std::string* err) {
  int e[2];
  if (pipe(e) != 0) return -1000;
  pid_t pid = fork();
  if (pid < 0) return -1000;
  if (pid == 0) {
    close(e[0]);
    dup2(e[1], 2);
    if (!test::DropOverride()) _exit(125);
    int rc = fn();
    std::fflush(stderr);
    _exit(rc);
  }
  close(e[1]);
  err->clear();
  char buf[4096];
  ssize_t n;
  while ((n = read(e[0], buf, sizeof buf)) > 0) err->append(buf, static_cast<size_t>(n));
  close(e[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class StoreFileTest : public test::TempHives {
 protected:
  void TearDown() override {
    ClearStoreFaults();
    SetHivesReadOnly(false);
    TempHives::TearDown();
  }
  // A store holding HKCU\s "v" = "kept", closed cleanly (no side files left),
  // the directory and file owned by the user the children run as.
  void MakeStore() {
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "s", "v", "kept"), ERROR_SUCCESS);
    ReopenHives();
    ASSERT_FALSE(Exists(hkcu_ + "-wal"));
    ASSERT_TRUE(test::GiveToTestUser(dir_));
    ASSERT_TRUE(test::GiveToTestUser(hkcu_));
    reachable_ = test::TestUserCanReach(dir_);
  }
  bool reachable_ = false;
};

TEST_F(StoreFileTest, CreatedAndAdoptedFilesAreUserOnly) {
  // A new file.
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "k", "v", 1), ERROR_SUCCESS);
  EXPECT_EQ(ModeOf(hkcu_), 0600);
  // An empty file someone made with 0644 becomes a store: user-only, and so are
  // the side files made beside it.
  int fd = ::open(hklm_.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchmod(fd, 0644), 0);
  ::close(fd);
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, "Software\\keys", "Key1", "encoded"), ERROR_SUCCESS);
  EXPECT_EQ(ModeOf(hklm_), 0600);
  for (const char* side : {"-wal", "-shm"}) {
    if (Exists(hklm_ + side)) {
      EXPECT_EQ(ModeOf(hklm_ + side), 0600) << side;
    }
  }
  // A file that already holds a store keeps the mode its owner gave it.
  ReopenHives();
  ASSERT_EQ(::chmod(hkcu_.c_str(), 0640), 0);
  DWORD v = 0;
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "k", "v", &v), ERROR_SUCCESS);
  EXPECT_EQ(ModeOf(hkcu_), 0640);
}

TEST_F(StoreFileTest, ReadOnlyFileIsReadAndWritesAreRefusedClearly) {
  MakeStore();
  if (!reachable_) GTEST_SKIP() << "the test user cannot reach " << dir_ << " (is /tmp closed to others?)";
  ASSERT_EQ(::chmod(hkcu_.c_str(), 0400), 0);
  std::string err;
  int rc = InChild(
      [] {
        std::string s;
        if (ReadString(HKEY_CURRENT_USER, "s", "v", &s) != ERROR_SUCCESS || s != "kept") return 1;
        if (WriteString(HKEY_CURRENT_USER, "s", "v", "changed") != ERROR_CANTWRITE) return 2;
        if (ReadString(HKEY_CURRENT_USER, "s", "v", &s) != ERROR_SUCCESS || s != "kept") return 3;
        return 0;
      },
      &err);
  if (rc == 125) GTEST_SKIP() << "cannot drop the right to override file modes";
  EXPECT_EQ(rc, 0) << err;
  EXPECT_NE(err.find("read-only"), std::string::npos) << err;
  EXPECT_NE(err.find(hkcu_), std::string::npos) << err;
  EXPECT_EQ(ModeOf(hkcu_), 0400) << "the file is left as it is";
  // Side files the reader made must not keep the store read-only once its owner
  // makes it writable again.
  for (const char* side : {"-wal", "-shm"}) {
    if (Exists(hkcu_ + side)) {
      EXPECT_EQ(ModeOf(hkcu_ + side), 0600) << side;
    }
  }
  ASSERT_EQ(::chmod(hkcu_.c_str(), 0600), 0);
  rc = InChild(
      [] {
        std::string s;
        if (WriteString(HKEY_CURRENT_USER, "s", "v", "changed") != ERROR_SUCCESS) return 1;
        return ReadString(HKEY_CURRENT_USER, "s", "v", &s) == ERROR_SUCCESS && s == "changed" ? 0 : 2;
      },
      &err);
  EXPECT_EQ(rc, 0) << err;
}

TEST_F(StoreFileTest, ReadingOnlyCreatesNothing) {
  SetHivesReadOnly(true);
  const std::string missing = dir_ + "/not/yet/hkcu.db";
  ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, missing), ERROR_SUCCESS);
  std::string s;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "s", "v", &s), ERROR_FILE_NOT_FOUND);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Exists(dir_ + "/not")) << "no directory and no file made for a read";
  // An existing store is read, and not written.
  SetHivesReadOnly(false);
  ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, hkcu_), ERROR_SUCCESS);
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "s", "v", "kept"), ERROR_SUCCESS);
  SetHivesReadOnly(true);
  ReopenHives();
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "s", "v", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, "s", "v", "changed"), ERROR_CANTWRITE);
  SetHivesReadOnly(false);
  ReopenHives();
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, "s", "v", "changed"), ERROR_SUCCESS);
}

TEST_F(StoreFileTest, SymlinkedStorePathStaysALink) {
  // As a dotfile manager sets it up: the store path links into another folder,
  // first before the target exists, then to an existing store.
  const std::string target = dir_ + "/dotfiles/hkcu.db";
  ASSERT_EQ(::mkdir((dir_ + "/dotfiles").c_str(), 0700), 0);
  const std::string link = dir_ + "/link.db";
  ASSERT_EQ(::symlink("dotfiles/hkcu.db", link.c_str()), 0);
  ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, link), ERROR_SUCCESS);
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "s", "v", "through the link"), ERROR_SUCCESS);
  EXPECT_TRUE(IsLink(link));
  EXPECT_EQ(ModeOf(target), 0600);
  ReopenHives();
  EXPECT_TRUE(IsLink(link)) << "closing leaves the link in place";
  EXPECT_FALSE(Exists(link + "-wal"));
  // The data is in the target.
  ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, target), ERROR_SUCCESS);
  std::string s;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "s", "v", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "through the link");
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "s", "w", "direct"), ERROR_SUCCESS);
  ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, link), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "s", "w", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "direct");
  EXPECT_TRUE(IsLink(link));
}

// A full disk (every write of the store's files fails, its shared index cannot
// grow) still reads the store, for the program and for a reader such as wcreg
// list and export; every write is refused with the file's cause; once there is
// room again the next write goes through.
TEST_F(StoreFileTest, AFullDiskStillReadsTheStoreAndRefusesEveryWriteSayingWhy) {
  for (bool onlyReading : {false, true}) {
    SCOPED_TRACE(onlyReading ? "a process that only reads" : "the program");
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "Profile\\home", "Ssid", "home"), ERROR_SUCCESS);
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "Profile\\work", "Ssid", "work"), ERROR_SUCCESS);
    ReopenHives();
    ASSERT_FALSE(Exists(hkcu_ + "-shm"));
    SetHivesReadOnly(onlyReading);
    InjectStoreFault({StoreFault::Kind::Write, 1, true});
    std::string v;
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Profile\\work", "Ssid", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, "work");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Profile", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD subKeys = 0;
    EXPECT_EQ(RegQueryInfoKey(k, &subKeys, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    RegCloseKey(k);
    std::string text, error;
    EXPECT_EQ(ExportRegFile(false, "Profile", &text, &error), ERROR_SUCCESS) << error;
    EXPECT_NE(text.find("\"Ssid\"=\"home\""), std::string::npos) << text;

    EXPECT_EQ(WriteString(HKEY_CURRENT_USER, "Profile\\x", "Ssid", "x"), ERROR_CANTWRITE);
    Transaction tx(HKEY_CURRENT_USER);
    EXPECT_EQ(tx.status(), ERROR_CANTWRITE);
    tx.Rollback();
    if (!onlyReading) {
      EXPECT_NE(StoreFailureText(HKEY_CURRENT_USER, ERROR_CANTWRITE).find("no room to grow the store's index"),
                std::string::npos)
          << StoreFailureText(HKEY_CURRENT_USER, ERROR_CANTWRITE);
      ClearStoreFaults();
      EXPECT_EQ(WriteString(HKEY_CURRENT_USER, "Profile\\x", "Ssid", "x"), ERROR_SUCCESS) << "room again";
      EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Profile\\home", "Ssid", &v), ERROR_SUCCESS);
      EXPECT_EQ(v, "home");
      EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, "Profile"), ERROR_SUCCESS);
    }
    ClearStoreFaults();
    SetHivesReadOnly(false);
    ReopenHives();
  }
}

// A store that fails its Nth write or its commit's flush, for every N of a batch:
// the batch is on disk whole or not at all, and its caller hears of the failure.
TEST_F(StoreFileTest, AFailedWriteOrCommitLeavesNothingHalfWritten) {
  for (StoreFault::Kind kind : {StoreFault::Kind::Write, StoreFault::Kind::Commit}) {
    int failedRuns = 0;
    for (std::uint64_t n = 1; n <= 200; ++n) {
      ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "base", "v", "1"), ERROR_SUCCESS);
      const std::uint64_t hits = StoreFaultHits();
      InjectStoreFault({kind, n, false});
      ReopenHives();  // a store opened before the first fault does not go through the fault layer
      LONG rc;
      {
        Transaction tx(HKEY_CURRENT_USER);
        for (int i = 0; i < 12; ++i) WriteString(HKEY_CURRENT_USER, "batch\\k" + std::to_string(i % 3), "v" + std::to_string(i), std::string(300, char('a' + i)));
        rc = tx.status() == ERROR_SUCCESS ? tx.Commit() : tx.status();
      }
      ClearStoreFaults();
      const bool hit = StoreFaultHits() != hits;
      ReopenHives();  // what is on disk, as the next start sees it
      int present = 0;
      for (int i = 0; i < 12; ++i) {
        std::string v;
        if (ReadString(HKEY_CURRENT_USER, "batch\\k" + std::to_string(i % 3), "v" + std::to_string(i), &v) == ERROR_SUCCESS &&
            v == std::string(300, char('a' + i)))
          ++present;
      }
      EXPECT_EQ(present, rc == ERROR_SUCCESS ? 12 : 0) << "fault " << n << " of kind " << int(kind);
      // A fault that hit a write after the commit was durable (the log folded into
      // the file) costs nothing: the batch is there and the call succeeded.
      if (hit && rc != ERROR_SUCCESS) ++failedRuns;
      DeleteKeyTree(HKEY_CURRENT_USER, "batch");
      if (!hit) break;  // past the batch's last write
    }
    EXPECT_GT(failedRuns, 0) << "some fault failed the batch, and it said so";
  }
}

}  // namespace
}  // namespace wc::reg
