/*
 * Pins how the reported Windows version is chosen and how callers decode it. An override wins over
 * WCPANEL_OS, which takes a name or a hex number, and a default applies when neither gives a valid
 * value. osKind turns each resulting DWORD into the kind the program works with, so the tests
 * check both the raw number and its meaning. The variable and the override outlive a single test,
 * so the fixture clears both afterwards.
 */
#include "platform/system/version.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace wc::sys {
namespace {

// The decoding the program applies to the version (its OS kinds).
unsigned osKind(DWORD v) {
  // The low byte is the major version and the next one the minor: 0x0A280105 gives 5 and 1, hence
  // 10000. The top bit selects the other family: 0xC0005A04 gives major 4 and minor 0x5A = 90,
  // hence 100.
  unsigned major = v & 0xFF, minor = (v >> 8) & 0xFF;
  if (v & 0x80000000u) return major < 4 ? 32 : minor == 90 ? 100 : 98;
  if (major == 5 && minor == 1) return 10000;
  if (major == 5 && minor == 0) return 2000;
  // Versions without a kind of their own come back whole, as the NT4 row expects.
  return v;
}

class VersionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("WCPANEL_OS");
    OverrideVersion(std::nullopt);
  }
};

TEST_F(VersionTest, EachNamedSystemDecodesToItsKind) {
  struct Case {
    const char* env;
    DWORD version;
    unsigned kind;
  } cases[] = {
      {"XP", 0x0A280105, 10000}, {"xp", 0x0A280105, 10000}, {"2000", 0x08930005, 2000},
      {"ME", 0xC0005A04, 100},   {"98", 0xC0000A04, 98},     {"95", 0xC0000004, 98},
      {"NT4", 0x05650004, 0x05650004},
      {"0x80000003", 0x80000003, 32},  // the 16-bit-era family with a major below 4
      {"0x00000006", 6, 6},
  };
  for (const auto& c : cases) {
    setenv("WCPANEL_OS", c.env, 1);
    EXPECT_EQ(GetVersion(), c.version) << c.env;
    EXPECT_EQ(osKind(GetVersion()), c.kind) << c.env;
  }
  unsetenv("WCPANEL_OS");
  EXPECT_EQ(GetVersion(), kVersionXP);
  EXPECT_EQ(osKind(GetVersion()), 10000u);
}

TEST_F(VersionTest, InvalidValueFallsBackAndIsReportedOnce) {
  setenv("WCPANEL_OS", "Vista", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetVersion(), kDefaultVersion);
  EXPECT_EQ(GetVersion(), kDefaultVersion);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Vista"), std::string::npos);
  // The first and the last occurrence coincide only if the value was printed once, although
  // GetVersion ran twice.
  EXPECT_EQ(err.find("Vista"), err.rfind("Vista")) << "reported more than once: " << err;
}

TEST_F(VersionTest, RejectsMalformedSpecs) {
  for (const char* bad : {"", "0x", "0x123456789", "0xG1", "5.1", "XP ", "WIN", "-1", "0x-1"}) {
    // The 7 is a marker: a refused spec must leave the output as it was.
    DWORD v = 7;
    EXPECT_FALSE(ParseVersionSpec(bad, &v)) << bad;
    EXPECT_EQ(v, 7u) << bad;
  }
}

TEST_F(VersionTest, OverrideWinsOverEnvironment) {
  setenv("WCPANEL_OS", "98", 1);
  OverrideVersion(kVersion2000);
  EXPECT_EQ(GetVersion(), kVersion2000);
  OverrideVersion(std::nullopt);
  EXPECT_EQ(GetVersion(), kVersion98);
}

}  // namespace
}  // namespace wc::sys
