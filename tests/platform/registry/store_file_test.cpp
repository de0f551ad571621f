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

#include "platform/registry/registry.h"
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

}  // namespace
}  // namespace wc::reg
