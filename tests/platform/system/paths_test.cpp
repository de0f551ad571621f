/*
 * Checks how drive-letter paths become host paths below a configurable root. The fixture pins that
 * root through WCPANEL_ROOT, and the first test runs a table through MapWindowsPath, where an
 * empty result means refused. The second test removes the variable to reach the fallbacks.
 */
#include "platform/system/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace wc::sys {
namespace {

class PathsTest : public ::testing::Test {
 protected:
  // The trailing slash must not double in results: the table expects /tmp/wcroot/c, not
  // /tmp/wcroot//c.
  void SetUp() override { setenv("WCPANEL_ROOT", "/tmp/wcroot/", 1); }
  void TearDown() override { unsetenv("WCPANEL_ROOT"); }
};

TEST_F(PathsTest, MapsDrivePathsBelowTheRoot) {
  using namespace std::string_literals;
  // A "." or ".." component refuses the whole path, even where the result would stay below the
  // root, while "..." is an ordinary name. The embedded-NUL input needs the s suffix, or the
  // string would end at the NUL.
  struct Case {
    std::string in;
    std::string out;  // empty: refused
  } cases[] = {
      {"C:\\Program Files\\velmor\\RW1100B\\axclo.bin", "/tmp/wcroot/c/Program Files/velmor/RW1100B/axclo.bin"},
      {"d:/Data/x.txt", "/tmp/wcroot/d/Data/x.txt"},
      {"C:\\a\\\\b\\", "/tmp/wcroot/c/a/b"},
      {"C:\\", "/tmp/wcroot/c"},
      {"C:\\a\\...\\b", "/tmp/wcroot/c/a/.../b"},
      {"C:\\a\\..\\..\\etc\\passwd", ""},
      {"C:\\a\\.\\b", ""},
      {"C:\\..", ""},
      {"C:/a/../b", ""},
      {"C:\\a\0b"s, ""},
      {"C:relative", ""},
      {"\\\\server\\share\\f", ""},
      {"\\absolute\\nodrive", ""},
      {"relative\\x", ""},
      {"1:\\x", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MapWindowsPath(c.in), c.out) << c.in;
}

TEST_F(PathsTest, RootFollowsTheEnvironment) {
  // Undoes SetUp's value, which would otherwise win over XDG_DATA_HOME and HOME.
  unsetenv("WCPANEL_ROOT");
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(MapWindowsPath("C:\\f"), "/tmp/xdg/wcpanel/root/c/f");
  unsetenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(WindowsRoot(), std::string(home) + "/.local/share/wcpanel/root");
  }
}

}  // namespace
}  // namespace wc::sys
