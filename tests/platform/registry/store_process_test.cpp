// The store shared between processes, killed writers and damaged files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/registry/appprofile.h"
#include "platform/registry/registry.h"
#include "proc_util.h"
#include "profile_fixture.h"
#include "regtest_util.h"

namespace wc::reg {
namespace {

using test::CountProfileValues;
using test::kProfileValueCount;

// Puts the registry store through concurrent writers, killed writers, damaged or unopenable files
// and the environment variables that choose its locations. The process tests start the writer
// program on the fixture's HKCU file, use the same file from this process, and then count the
// values of the profiles found. The damage test asks small maker functions for file contents,
// writes them over the HKCU file and compares the file with them after the store has refused it.
// Makers that need a sound store build it through the HKLM hive and close it before reading the
// bytes.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Truncation matters because the damage cases reuse one path: the tail of a longer earlier file
// would otherwise stay behind the new bytes.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Collects subkey names until the enumeration fails. A key that cannot be opened gives an empty
// list, over which a loop checks nothing, so the tests also check a total or fixed names.
std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Profile", 0, KEY_READ, &k) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD i = 0;; ++i) {
    char name[261];
    // The length goes in as the buffer size and comes back as the name's length, so it is set
    // again for each key.
    DWORD len = sizeof name;
    if (RegEnumKeyEx(k, i, name, &len) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  RegCloseKey(k);
  return names;
}

class StoreProcessTest : public test::TempHives {
 protected:
  // Builds the writer's command line on this test's own HKCU file. As used below, a count of 30
  // saves thirty profiles, -3 saves three and dies during the fourth, and 0 keeps saving until the
  // process is killed.
  std::vector<std::string> Writer(const std::string& prefix, long count) {
    return {REG_WRITER_PATH, hkcu_, prefix, std::to_string(count)};
  }
};

TEST_F(StoreProcessTest, TwoWritersAtOnceBothLand) {
  test::Child a, b;
  ASSERT_TRUE(test::Start(Writer("a", 30), &a));
  ASSERT_TRUE(test::Start(Writer("b", 30), &b));
  // This process writes too, between the two.
  AppProfile app;
  app.SetRegistryKey("velmor");
  // A save that meets another writer's lock must still succeed, as any error ends the test here.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(test::SaveProfile(app, "c-" + std::to_string(i), i), ERROR_SUCCESS);
  std::string errA, errB;
  // Both writers must have ended before the count below: 30 + 30 + 10 profiles make 70.
  EXPECT_EQ(test::Finish(a, nullptr, &errA), 0) << errA;
  EXPECT_EQ(test::Finish(b, nullptr, &errB), 0) << errB;
  std::vector<std::string> names = ProfileNames();
  EXPECT_EQ(names.size(), 70u);
  for (const std::string& n : names) EXPECT_EQ(CountProfileValues(n), kProfileValueCount) << n;
  EXPECT_EQ(CheckHive(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(StoreProcessTest, WriterKilledMidSaveLeavesCompleteProfilesOnly) {
  // A writer that dies inside its transaction (deterministic), then one killed
  // from outside at whatever point it has reached.
  std::string out;
  EXPECT_EQ(test::Run(Writer("self", -3), &out), -SIGKILL);
  // One number is printed per finished save, so self-0 to self-2 must survive and self-3 must not.
  EXPECT_EQ(out, "0\n1\n2\ndying\n");

  test::Child c;
  ASSERT_TRUE(test::Start(Writer("ext", 0), &c));
  std::string buffered, line;
  int saved = 0;
  while (saved < 8 && test::ReadLine(c, &buffered, &line)) ++saved;
  // Eight lines have been read by now, so ext-0 to ext-7 are promised; how far the next save has
  // got is unknown.
  kill(c.pid, SIGKILL);
  EXPECT_EQ(test::Finish(c), -SIGKILL);
  // Checked only after the kill and the wait, because a failed assertion leaves the test and would
  // otherwise leave the child running.
  ASSERT_EQ(saved, 8);

  ReopenHives();  // as a fresh start of the program
  std::string detail;
  EXPECT_EQ(CheckHive(HKEY_CURRENT_USER, &detail), ERROR_SUCCESS) << detail;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CountProfileValues("self-" + std::to_string(i)), kProfileValueCount);
  // The fourth profile was still inside its transaction, so not even an empty key may show: -1 is
  // expected, not 0.
  EXPECT_EQ(CountProfileValues("self-3"), -1);
  for (int i = 0; i < saved; ++i) EXPECT_EQ(CountProfileValues("ext-" + std::to_string(i)), kProfileValueCount);
  // Whether a ninth "ext" profile landed depends on timing, so whatever names exist are checked
  // for completeness.
  for (const std::string& n : ProfileNames()) EXPECT_EQ(CountProfileValues(n), kProfileValueCount) << n;
  // The store takes writes again at once (no lock left behind).
  AppProfile app;
  app.SetRegistryKey("velmor");
  EXPECT_EQ(test::SaveProfile(app, "after", 1), ERROR_SUCCESS);
}

struct Damage {
  const char* what;
  std::string (*make)(const std::string& dir);
};

// Repeatable bytes that start 7, 138, 13 and so cannot pass for the text header of an SQLite file.
std::string Garbage(const std::string&) {
  std::string s;
  for (int i = 0; i < 8192; ++i) s.push_back(static_cast<char>((i * 131 + 7) & 0xff));
  return s;
}

// A healthy SQLite file with somebody else's table, which the store must refuse rather than add
// its own tables to.
std::string ForeignDatabase(const std::string& dir) {
  std::string path = dir + "/foreign.db";
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine');", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ReadFile(path);
}

// A store of ours whose pages after the header were overwritten.
std::string DamagedStore(const std::string& dir) {
  std::string path = dir + "/good.db";
  SetHiveFile(HKEY_LOCAL_MACHINE, path);
  for (int i = 0; i < 50; ++i) WriteDword(HKEY_LOCAL_MACHINE, "K\\" + std::to_string(i), "v", i);
  SetHiveFile(HKEY_LOCAL_MACHINE, "");  // closes: everything is in the main file
  std::string bytes = ReadFile(path);
  // The first 4096 bytes keep the SQLite header, so the file still looks like a database and the
  // damage shows only when later pages are read.
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  return bytes;
}

// A sound store of ours, then changed by another program with `sql`.
std::string StoreAlteredBy(const std::string& dir, const char* sql) {
  std::string path = dir + "/altered.db";
  // Several cases share this path; without the removal the second would start from the file the
  // first had already altered.
  std::remove(path.c_str());
  SetHiveFile(HKEY_LOCAL_MACHINE, path);
  // The damage test reads this same value, so its error cannot come from a value that was never
  // there.
  WriteDword(HKEY_LOCAL_MACHINE, "K\\1", "v", 1);
  SetHiveFile(HKEY_LOCAL_MACHINE, "");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ReadFile(path);
}

TEST_F(StoreProcessTest, DamagedFileIsReportedAndLeftUntouched) {
  const Damage cases[] = {
      {"garbage", Garbage},
      {"foreign database", ForeignDatabase},
      {"damaged store", DamagedStore},
      {"store without its value table", [](const std::string& d) { return StoreAlteredBy(d, "DROP TABLE vals"); }},
      {"store without its key table", [](const std::string& d) { return StoreAlteredBy(d, "DROP TABLE keys"); }},
      {"store missing a column",
       [](const std::string& d) { return StoreAlteredBy(d, "ALTER TABLE vals DROP COLUMN type"); }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    const std::string bytes = d.make(dir_);
    WriteFile(hkcu_, bytes);
    // Setting the location succeeds even for a damaged file; the error appears on first use.
    ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, hkcu_), ERROR_SUCCESS);
    testing::internal::CaptureStderr();
    DWORD v = 0;
    LONG read = ReadDword(HKEY_CURRENT_USER, "K\\1", "v", &v);
    LONG write = WriteDword(HKEY_CURRENT_USER, "K\\1", "v", 5);
    HKEY k = nullptr;
    LONG create = RegCreateKeyEx(HKEY_CURRENT_USER, "New", KEY_ALL_ACCESS, &k, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, ERROR_BADDB);
    EXPECT_EQ(write, ERROR_BADDB);
    EXPECT_EQ(create, ERROR_BADDB);
    EXPECT_NE(err.find(hkcu_), std::string::npos) << err;
    SetHiveFile(HKEY_CURRENT_USER, "");
    // Comparing inside EXPECT_TRUE keeps thousands of binary bytes out of a failure message.
    EXPECT_TRUE(ReadFile(hkcu_) == bytes) << "the file was changed";
  }
}

TEST_F(StoreProcessTest, UnopenableLocationIsReported) {
  const std::string asDir = dir_ + "/a-directory";
  ASSERT_EQ(mkdir(asDir.c_str(), 0700), 0);
  ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, asDir), ERROR_SUCCESS);
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "K", "v", 1), ERROR_CANTOPEN);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(asDir), std::string::npos) << err;
}

TEST_F(StoreProcessTest, LocationsFollowTheEnvironment) {
  SetHiveFile(HKEY_CURRENT_USER, "");
  SetHiveFile(HKEY_LOCAL_MACHINE, "");
  struct Env {
    const char* name;
    const char* value;
  };
  // Clears all five variables before setting the case's own, so the real HOME of whoever runs the
  // test cannot decide a result, then restores them.
  auto with = [](std::initializer_list<Env> envs, HKEY root) {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : {"WCPANEL_HKCU", "WCPANEL_HKLM", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
      const char* v = getenv(n);
      // The marker byte stands for "was not set", which keeps a variable set to an empty string
      // distinct from a missing one.
      saved.emplace_back(n, v ? v : std::string("\x01"));
      unsetenv(n);
    }
    for (const Env& e : envs) setenv(e.name, e.value, 1);
    std::string file = HiveFile(root);
    for (auto& [n, v] : saved) {
      if (v == "\x01") unsetenv(n.c_str()); else setenv(n.c_str(), v.c_str(), 1);
    }
    return file;
  };
  EXPECT_EQ(with({{"WCPANEL_HKCU", "/x/u.db"}, {"XDG_CONFIG_HOME", "/c"}}, HKEY_CURRENT_USER), "/x/u.db");
  EXPECT_EQ(with({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, HKEY_CURRENT_USER), "/c/wcpanel/hkcu.db");
  EXPECT_EQ(with({{"HOME", "/h"}}, HKEY_CURRENT_USER), "/h/.config/wcpanel/hkcu.db");
  EXPECT_EQ(with({{"WCPANEL_HKLM", "/x/m.db"}}, HKEY_LOCAL_MACHINE), "/x/m.db");
  EXPECT_EQ(with({{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, HKEY_LOCAL_MACHINE), "/d/wcpanel/hklm.db");
  EXPECT_EQ(with({{"HOME", "/h"}}, HKEY_LOCAL_MACHINE), "/h/.local/share/wcpanel/hklm.db");
  // A relative XDG directory is ignored, as the desktop conventions say.
  EXPECT_EQ(with({{"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}}, HKEY_LOCAL_MACHINE), "/h/.local/share/wcpanel/hklm.db");
}

}  // namespace
}  // namespace wc::reg
