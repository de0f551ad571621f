#include "platform/system/dynlib.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace wc::sys {
namespace {

using DetectFn = int (*)(const char*);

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
