#include "platform/system/dynlib.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/manualloop.h"

namespace wc::sys {
namespace {

using DetectFn = int (*)(const char*);
using CountFn = int (*)();

// Loads the stand-in library, calls its counter once and releases it: 1 when the
// library was loaded anew, more when a loaded copy was used again.
int LoadAndCount() {
  ScopedLibrary lib("VuzEdorEvov.dll");
  auto fn = lib.proc<CountFn>("CountCalls");
  return fn ? fn() : -1;
}

class DynLibTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("WCPANEL_LIBDIR", WC_TEST_LIBDIR, 1); }
  void TearDown() override { unsetenv("WCPANEL_LIBDIR"); }
};

TEST_F(DynLibTest, LoadsByFileNameAndCallsTheExport) {
  HMODULE h = LoadLibrary("VuzEdorEvov.dll");
  ASSERT_NE(h, nullptr);
  auto fn = GetProc<DetectFn>(h, "DetectScmProp");
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn("0123456789abcdef"), 49);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetProcAddress(h, ""), nullptr);
  EXPECT_EQ(FreeLibrary(h), TRUE);

  ScopedLibrary bare("VuzEdorEvov");
  ASSERT_TRUE(bare);
  EXPECT_NE(bare.proc<DetectFn>("DetectScmProp"), nullptr);
}

TEST_F(DynLibTest, OnlyTheLibrarysOwnExportsAreFound) {
  // The stand-in library needs the C library; the C library's functions are not
  // its exports, whatever the dynamic loader's search through dependencies finds.
  ScopedLibrary lib("VuzEdorEvov.dll");
  ASSERT_TRUE(lib);
  struct Case {
    const char* symbol;
    bool found;
  } cases[] = {{"DetectScmProp", true}, {"malloc", false}, {"strlen", false}, {"printf", false},
               {"detectscmprop", false}, {"NoSuchExport", false}};
  for (const auto& c : cases) EXPECT_EQ(GetProcAddress(lib.get(), c.symbol) != nullptr, c.found) << c.symbol;
}

TEST_F(DynLibTest, ReleasedHandlesAreRefused) {
  HMODULE h = LoadLibrary("VuzEdorEvov.dll");
  ASSERT_NE(h, nullptr);
  HMODULE second = LoadLibrary("VuzEdorEvov.dll");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FreeLibrary(h), TRUE);
  EXPECT_EQ(FreeLibrary(h), FALSE) << "released twice";
  EXPECT_EQ(GetProcAddress(h, "DetectScmProp"), nullptr) << "look-up through a released handle";
  // The other load of the same library is untouched.
  auto fn = GetProc<DetectFn>(second, "DetectScmProp");
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn("ab"), 7);
  EXPECT_EQ(FreeLibrary(second), TRUE);
  int notAModule = 0;
  EXPECT_EQ(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)), FALSE);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "DetectScmProp"), nullptr);
}

// The Zero Configuration poll loads and releases its library every 3 s: a
// release keeps the library loaded for a while, so the next load is a look-up.
class DynLibKeepTest : public DynLibTest {
 protected:
  void SetUp() override {
    DynLibTest::SetUp();
    setCurrentLoop(&loop_);
    ReleaseUnusedLibraries();
  }
  void TearDown() override {
    ReleaseUnusedLibraries();
    setCurrentLoop(nullptr);
    DynLibTest::TearDown();
  }
  ManualLoop loop_;
};

TEST_F(DynLibKeepTest, ARepeatedLoadSoonAfterItsReleaseReusesTheLoadedLibrary) {
  EXPECT_EQ(LoadAndCount(), 1);
  EXPECT_EQ(LoadedLibraryCount(), 1u) << "kept after its release";
  for (int poll = 2; poll <= 5; ++poll) {
    loop_.advance(3000);
    EXPECT_EQ(LoadAndCount(), poll) << "the same copy, not a new dlopen";
  }
  // Idle for longer than the keeping time: the next load or release closes it.
  loop_.advance(kKeepLoadedMs);
  EXPECT_EQ(LoadAndCount(), 1) << "loaded anew";
  loop_.advance(kKeepLoadedMs + 1);
  HMODULE other = LoadLibrary("NoSuchLibrary.dll");
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(LoadedLibraryCount(), 0u) << "an idle library is closed at the next load";
  EXPECT_EQ(LoadAndCount(), 1);
  ReleaseUnusedLibraries();
  EXPECT_EQ(LoadedLibraryCount(), 0u);
  EXPECT_EQ(LoadAndCount(), 1);
}

TEST_F(DynLibKeepTest, ReleasedHandlesStayRefusedWhileTheLibraryIsKept) {
  for (int round = 0; round < 3; ++round) {
    HMODULE h = LoadLibrary("VuzEdorEvov.dll");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(FreeLibrary(h), TRUE);
    HMODULE again = LoadLibrary("VuzEdorEvov.dll");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, h) << "a handle is never given out twice";
    EXPECT_EQ(FreeLibrary(h), FALSE);
    EXPECT_EQ(GetProcAddress(h, "DetectScmProp"), nullptr);
    auto fn = GetProc<DetectFn>(again, "DetectScmProp");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn("abc"), 10);
    EXPECT_EQ(FreeLibrary(again), TRUE);
    EXPECT_EQ(FreeLibrary(again), FALSE);
  }
}

TEST_F(DynLibKeepTest, AChangedOrRemovedFileIsNotServedFromTheKeptCopy) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/wc_dynlib_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path lib = dir / "libVuzEdorEvov.so";
  fs::copy_file(fs::path(WC_TEST_LIBDIR) / "libVuzEdorEvov.so", lib);
  setenv("WCPANEL_LIBDIR", dir.c_str(), 1);
  EXPECT_EQ(LoadAndCount(), 1);
  EXPECT_EQ(LoadAndCount(), 2);
  HMODULE held = LoadLibrary("VuzEdorEvov.dll");
  ASSERT_NE(held, nullptr);
  // A new version installed beside the program (a new file renamed over the old).
  fs::copy_file(lib, dir / "new.so");
  fs::rename(dir / "new.so", lib);
  EXPECT_EQ(LoadAndCount(), 3) << "while a handle holds the old copy, a load gets that copy";
  EXPECT_EQ(FreeLibrary(held), TRUE);
  EXPECT_EQ(LoadAndCount(), 1) << "then the new file is loaded";
  EXPECT_EQ(LoadAndCount(), 2);
  EXPECT_EQ(LoadedLibraryCount(), 1u);
  // A removed file is not found, as without a kept copy.
  fs::remove(lib);
  EXPECT_EQ(LoadLibrary("VuzEdorEvov.dll"), nullptr);
  fs::remove_all(dir);
}

TEST_F(DynLibTest, RefusesPathsAndMissingLibraries) {
  for (const char* name : {"../VuzEdorEvov.dll", "/abs/x.dll", WC_TEST_LIBDIR "/libVuzEdorEvov.so",
                           "testlib/VuzEdorEvov.dll", "..\\VuzEdorEvov.dll", "C:VuzEdorEvov.dll", "x..dll",
                           "libVuzEdorEvov.so", "", "NoSuchLibrary.dll"}) {
    HMODULE h = LoadLibrary(name);
    EXPECT_EQ(h, nullptr) << name;
    FreeLibrary(h);
  }
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "DetectScmProp"), nullptr);
  EXPECT_EQ(FreeLibrary(nullptr), FALSE);
}

TEST(DynLibNames, MapsDllNamesToSharedObjects) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"KldCstm.dll", "libKldCstm.so"}, {"KldCstm.DLL", "libKldCstm.so"}, {"W32N50", "libW32N50.so"},
               {".dll", ""},          {"a/b.dll", ""},         {"a\\b.dll", ""},       {"..dll", ""},
               {"x.so", ""},          {"x.dll.dll", ""}};
  for (const auto& c : cases) EXPECT_EQ(LibraryFileName(c.in), c.out) << c.in;
  EXPECT_EQ(LibraryFileName(std::string(300, 'a') + ".dll"), "");
}

TEST(DynLibSearch, ProgramDirectoriesUnlessOverridden) {
  unsetenv("WCPANEL_LIBDIR");
  auto dirs = LibrarySearchPath();
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[1], dirs[0] + "/../lib");
  EXPECT_EQ(dirs[2], dirs[0] + "/../lib/wcpanel");
  // The loader-test library is never installed beside the program.
  EXPECT_EQ(LoadLibrary("VuzEdorEvov.dll"), nullptr);
  setenv("WCPANEL_LIBDIR", "/nonexistent", 1);
  EXPECT_EQ(LibrarySearchPath(), std::vector<std::string>{"/nonexistent"});
  unsetenv("WCPANEL_LIBDIR");
}

}  // namespace
}  // namespace wc::sys
