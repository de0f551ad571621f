// A private pair of hive files in a temporary directory for each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

namespace wc::reg::test {

// Derived fixtures that override TearDown must call this one, or the directory stays behind.
class TempHives : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/wcreg-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    hkcu_ = dir_ + "/hkcu.db";
    hklm_ = dir_ + "/hklm.db";
    ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, hkcu_), ERROR_SUCCESS);
    ASSERT_EQ(SetHiveFile(HKEY_LOCAL_MACHINE, hklm_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // The hives let go of the files before their directory is removed.
    SetHiveFile(HKEY_CURRENT_USER, "");
    SetHiveFile(HKEY_LOCAL_MACHINE, "");
    // With an error code, remove_all reports a failure instead of throwing.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_, hkcu_, hklm_;
};

}  // namespace wc::reg::test
