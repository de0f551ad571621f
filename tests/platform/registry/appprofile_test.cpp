/*
 * Checks how section and entry names map to registry paths, and what reads return for missing,
 * mistyped or empty values. Tests write through AppProfile and then read either through it or
 * straight from HKEY_CURRENT_USER, so a mapping error cannot hide behind a matching write and
 * read. The shared app_ has its company key set before each test; the last test builds its own
 * object without one.
 */
#include "platform/registry/appprofile.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "regtest_util.h"

namespace wc::reg {
namespace {

class AppProfileTest : public test::TempHives {
 protected:
  AppProfile app_;
  // This override has to call the base version itself, since C++ does not chain virtual functions.
  void SetUp() override {
    TempHives::SetUp();
    app_.SetRegistryKey("velmor");
  }
};

TEST_F(AppProfileTest, WritesUnderTheCompanyKeyCreatingSections) {
  EXPECT_EQ(app_.RootPath(), "Software\\velmor\\wcpanel");
  ASSERT_TRUE(app_.WriteProfileInt("Profile\\Office\\General", "Channel", 6));
  ASSERT_TRUE(app_.WriteProfileString("Profile\\Office\\General", "SSID", "office-net"));
  ASSERT_TRUE(app_.WriteProfileInt("AccessControl\\Accept\\0057", "Index", 57));
  DWORD v = 0;
  ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Profile\\Office\\General", "Channel", &v),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 6u);
  std::string s;
  ASSERT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Profile\\Office\\General", "SSID", &s),
            ERROR_SUCCESS);
  EXPECT_EQ(s, "office-net");
  // Lower-case names must find the values written in mixed case. The default of 1 differs from the
  // stored 6, so a failed lookup would show.
  EXPECT_EQ(app_.GetProfileInt("profile\\office\\general", "channel", 1), 6u);
  EXPECT_EQ(app_.GetProfileString("Profile\\Office\\General", "SSID"), "office-net");
  EXPECT_EQ(app_.GetProfileInt("AccessControl\\Accept\\0057", "Index", -1), 57u);
}

TEST_F(AppProfileTest, MissingOrMistypedValuesGiveTheDefault) {
  ASSERT_TRUE(app_.WriteProfileString("S", "num", "  42"));
  ASSERT_TRUE(app_.WriteProfileString("S", "neg", "-3"));
  ASSERT_TRUE(app_.WriteProfileString("S", "text", "abc"));
  ASSERT_TRUE(app_.WriteProfileInt("S", "int", -5));
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\S", "sz", "x"), ERROR_SUCCESS);
  // Numeric text converts: "  42" gives 42 and "-3" wraps to 4294967293 as UINT. "abc" and the
  // absent "none" give the default 256, which no stored value equals.
  struct Case {
    const char* entry;
    UINT expect;
  } cases[] = {
      {"num", 42}, {"neg", static_cast<UINT>(-3)}, {"text", 256}, {"int", static_cast<UINT>(-5)}, {"none", 256},
  };
  for (const Case& c : cases) EXPECT_EQ(app_.GetProfileInt("S", c.entry, 256), c.expect) << c.entry;
  EXPECT_EQ(app_.GetProfileInt("NoSuchSection", "x", 1), 1u);
  // Conversion goes one way only: a stored integer read as a string gives the default.
  EXPECT_EQ(app_.GetProfileString("S", "int", "dflt"), "dflt");
  EXPECT_EQ(app_.GetProfileString("S", "none", "dflt"), "dflt");
  EXPECT_EQ(app_.GetProfileString("S", "text"), "abc");
  // An empty string is a stored value, not a missing one.
  ASSERT_TRUE(app_.WriteProfileString("S", "empty", ""));
  EXPECT_EQ(app_.GetProfileString("S", "empty", "dflt"), "");
}

TEST_F(AppProfileTest, EmptyPathComponentFailsWithoutWriting) {
  // A profile with an empty name would address "Profile\\\\General".
  EXPECT_FALSE(app_.WriteProfileInt("Profile\\\\General", "Channel", 6));
  HKEY k = nullptr;
  // The refused write must not leave even the parent key behind.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Profile", 0, KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(app_.GetProfileInt("Profile\\\\General", "Channel", 1), 1u);
}

TEST_F(AppProfileTest, WithoutCompanyTheRootIsTheApplication) {
  AppProfile plain("tool");
  EXPECT_EQ(plain.RootPath(), "Software\\tool");
  // An empty section addresses the root path itself, so "x" lands directly in Software\tool.
  ASSERT_TRUE(plain.WriteProfileInt("", "x", 3));
  DWORD v = 0;
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\tool", "x", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 3u);
}

}  // namespace
}  // namespace wc::reg
