// The zero-configuration library end to end: state written through the
// zero-configuration helpers into a temporary machine hive, read back by loading
// "KldCstm.dll" from the program's library folder and calling its exports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/registry/registry.h"
#include "platform/system/dynlib.h"
#include "platform/system/zeroconf.h"

namespace wc::sys {
namespace {

namespace fs = std::filesystem;
using ActiveFn = int (*)(int);
using CheckFn = int (*)(const char*);

constexpr const char* kGuid = "4F2A0C11-7B3D-4E55-9A10-2C3D4E5F6071";
constexpr const char* kOther = "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0";

// Each call loads the library and releases it at once, as the program does;
// a missing library or export counts as 0.
int active(int request) {
  ScopedLibrary lib("KldCstm.dll");
  auto fn = lib.proc<ActiveFn>("ActiveWzcsvc");
  return fn ? fn(request) : -100;
}
int check(const char* guid) {
  ScopedLibrary lib("KldCstm.dll");
  auto fn = lib.proc<CheckFn>("CheckZeroConfig");
  return fn ? fn(guid) : -100;
}

class KldCstmTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/wc_kld_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // One hive for the whole process, set before the first registry use.
    setenv("WCPANEL_HKLM", (dir_ + "/hklm.db").c_str(), 1);
    setenv("WCPANEL_HKCU", (dir_ + "/hkcu.db").c_str(), 1);
    unsetenv("WCPANEL_LIBDIR");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    ASSERT_TRUE(SetZeroConfigActive(false));
    for (const auto& g : ZeroConfigManagedInterfaces()) ASSERT_TRUE(SetZeroConfigManaged(g, false));
  }
  static std::string dir_;
};
std::string KldCstmTest::dir_;

TEST_F(KldCstmTest, AnswersFromTheStoredState) {
  ASSERT_EQ(active(2), 0) << "inactive on a fresh store";
  ASSERT_TRUE(SetZeroConfigManaged(kGuid, true));
  EXPECT_EQ(check(kGuid), 0) << "an inactive service manages nothing";

  EXPECT_EQ(active(1), 1);
  EXPECT_EQ(active(2), 1);
  EXPECT_TRUE(ZeroConfigActive()) << "the library's write is visible to the program";
  EXPECT_EQ(check(kGuid), 1);
  std::string lower = kGuid;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(check(lower.c_str()), 1) << "GUIDs compare without regard to case";
  EXPECT_EQ(check(kOther), 0);
  EXPECT_EQ(check(""), 0);
  EXPECT_EQ(check(nullptr), 0);

  ASSERT_TRUE(SetZeroConfigManaged(kGuid, false));
  EXPECT_EQ(check(kGuid), 0);

  EXPECT_EQ(active(0), 1);
  EXPECT_EQ(active(2), 0);
  EXPECT_EQ(active(7), 0) << "unknown request";
}

TEST_F(KldCstmTest, ManagedListKeepsOtherEntries) {
  ASSERT_TRUE(SetZeroConfigActive(true));
  ASSERT_TRUE(SetZeroConfigManaged(kGuid, true));
  ASSERT_TRUE(SetZeroConfigManaged(std::string("{") + kOther + "}", true));
  ASSERT_TRUE(SetZeroConfigManaged(kGuid, true));  // no duplicate
  EXPECT_EQ(ZeroConfigManagedInterfaces(), (std::vector<std::string>{kGuid, kOther}));
  EXPECT_EQ(check(kOther), 1);
  ASSERT_TRUE(SetZeroConfigManaged(kGuid, false));
  EXPECT_EQ(check(kGuid), 0);
  EXPECT_EQ(check(kOther), 1);
}

TEST_F(KldCstmTest, UnwritableStoreReportsFailure) {
  // In a child, so this process keeps its own hive.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("WCPANEL_HKLM", "/proc/wcpanel-no-such-dir/hklm.db", 1);
    _exit(active(1) == 0 && active(2) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Descriptors of this process open on the file (the store's connections hold some).
std::set<std::string> OpenOn(const std::string& file) {
  std::set<std::string> fds;
  const fs::path target = fs::canonical(file);
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(e.path(), ec) == target) fds.insert(e.path().filename().string());
  }
  return fds;
}

TEST_F(KldCstmTest, RepeatedPollsKeepOneConnectionThatFollowsTheStore) {
  ASSERT_TRUE(SetZeroConfigActive(true));
  ASSERT_TRUE(SetZeroConfigManaged(kGuid, true));
  const std::string hklm = dir_ + "/hklm.db";
  wc::reg::ReopenHives();  // the program's own connection closed: only the library's is left
  ASSERT_EQ(check(kGuid), 1);
  const std::set<std::string> first = OpenOn(hklm);
  EXPECT_FALSE(first.empty()) << "the released library keeps its connection for the next poll";
  for (int poll = 0; poll < 5; ++poll) {
    ASSERT_EQ(active(2), 1);
    ASSERT_EQ(check(kGuid), 1);
  }
  EXPECT_EQ(OpenOn(hklm), first) << "the same connection, none opened or leaked";

  // Another process's write is seen by the next poll.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(SetZeroConfigActive(false) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(active(2), 0);
  EXPECT_EQ(check(kGuid), 0);

  // A hive re-pointed through the environment is followed at once.
  const std::string other = dir_ + "/other-hklm.db";
  setenv("WCPANEL_HKLM", other.c_str(), 1);
  wc::reg::ReopenHives();
  ASSERT_TRUE(SetZeroConfigActive(true));
  EXPECT_EQ(active(2), 1);
  EXPECT_EQ(check(kGuid), 0) << "the other store manages nothing";
  EXPECT_TRUE(OpenOn(hklm).empty()) << "the old file's connection is closed";
  setenv("WCPANEL_HKLM", hklm.c_str(), 1);
  wc::reg::ReopenHives();
  EXPECT_EQ(active(2), 0);
}

TEST(MultiString, EncodesAndDecodes) {
  using V = std::vector<std::string>;
  using namespace std::string_literals;
  EXPECT_EQ(EncodeMultiString({"a", "bc"}), "a\0bc\0\0"s);
  EXPECT_EQ(EncodeMultiString({}), "\0"s);
  EXPECT_EQ(DecodeMultiString("a\0bc\0\0"s), (V{"a", "bc"}));
  EXPECT_EQ(DecodeMultiString("a\0bc"s), (V{"a", "bc"})) << "missing terminators";
  EXPECT_EQ(DecodeMultiString("a\0\0b\0\0"s), (V{"a"})) << "the empty string ends the list";
  EXPECT_EQ(DecodeMultiString(""), V{});
}

}  // namespace
}  // namespace wc::sys
