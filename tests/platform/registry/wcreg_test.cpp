// wcreg run as its own process against a store this test also opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/appprofile.h"
#include "platform/registry/registry.h"
#include "proc_util.h"
#include "profile_fixture.h"
#include "regtest_util.h"

namespace wc::reg {
namespace {

// Runs wcreg as a child process and checks its exit status, its output and what it leaves in the
// store. Tests seed keys and read them back through the registry API in this process, on the same
// hive files that the command line or the environment gives to wcreg. Where a whole subtree must
// be restored or left alone, a text dump from before is compared with one from after. The statuses
// used throughout are 0 for success, 1 for a key or value not found, 2 for bad usage or import
// input, and 3 for a store that cannot be used as asked.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Truncates, because the import cases reuse one path and the end of the megabyte-long case would
// otherwise trail the short ones.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Every key and value below root\path, with types and bytes, in store order.
std::string Dump(HKEY root, const std::string& path) {
  // A key that cannot be opened dumps as "<missing>", while an empty key still gives its heading
  // line, so the two never compare equal.
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  std::string out = "[" + path + "]\n";
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[4096];
    // Both lengths are set again for each value, since the call replaces them with the sizes it
    // found.
    DWORD nl = sizeof name, dl = sizeof data, type = 0;
    if (RegEnumValue(k, i, name, &nl, &type, data, &dl) != ERROR_SUCCESS) break;
    // The data is taken by length, not up to a NUL, so a multi-string keeps its inner terminators
    // in the comparison.
    out += std::string(name) + ":" + std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dl) + "\n";
  }
  // Subkey names are gathered first and the key closed before descending, so the recursion holds
  // no handles open.
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    char name[261];
    DWORD nl = sizeof name;
    if (RegEnumKeyEx(k, i, name, &nl) != ERROR_SUCCESS) break;
    subs.push_back(name);
  }
  RegCloseKey(k);
  for (const std::string& s : subs) out += Dump(root, path + "\\" + s);
  return out;
}

// Sets an environment variable for the life of the object.
class EnvFor {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
  // flag tells a variable that was empty from one that was not set.
  EnvFor(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) {
      saved_ = old;
      had_ = true;
    }
    setenv(name, value.c_str(), 1);
  }
  ~EnvFor() {
    if (had_) setenv(name_, saved_.c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals passed here
  // do.
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

class WcregTest : public test::TempHives {
 protected:
  // Puts the program and both store options ahead of the command, so a test passes only the
  // command and its arguments. The result is the child's exit status.
  int Wcreg(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    args.insert(args.begin(), {WCREG_PATH, "--hkcu", hkcu_, "--hklm", hklm_});
    return test::Run(args, out, err);
  }
};

TEST_F(WcregTest, ExportImportRoundTripRestoresProfiles) {
  AppProfile app;
  app.SetRegistryKey("velmor");
  ASSERT_EQ(test::SaveProfile(app, "Office", 6), ERROR_SUCCESS);
  // Quotes and backslashes have a meaning of their own in .reg text, so this name must be escaped
  // on export and restored on import.
  ASSERT_EQ(test::SaveProfile(app, "home \"quoted\" \\ name", 1), ERROR_SUCCESS);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Odd", KEY_ALL_ACCESS, &k, nullptr),
            ERROR_SUCCESS);
  // Two strings, each with its NUL, and one more NUL to end the list: five bytes.
  const BYTE multi[] = {'a', 0, 'b', 0, 0};
  ASSERT_EQ(RegSetValueEx(k, "List", REG_MULTI_SZ, multi, sizeof multi), ERROR_SUCCESS);
  // Sizes of strings include the NUL: three characters and a NUL make 4 here, and "unnamed" below
  // makes 8. The line break is the hard part, as .reg text is itself read line by line.
  ASSERT_EQ(RegSetValueEx(k, "Two lines", REG_SZ, reinterpret_cast<const BYTE*>("a\nb"), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k, nullptr, REG_SZ, reinterpret_cast<const BYTE*>("unnamed"), 8), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k, "Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Available Card", KEY_ALL_ACCESS, &k,
                           nullptr),
            ERROR_SUCCESS);  // an empty key survives too
  RegCloseKey(k);
  const std::string before = Dump(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel");

  const std::string file = dir_ + "/backup.reg";
  std::string err;
  ASSERT_EQ(Wcreg({"export", "HKCU\\Software\\velmor\\wcpanel", file}, nullptr, &err), 0) << err;
  const std::string exported = ReadFile(file);
  // rfind with position 0 can match only at the start, so this is a prefix test. The heading
  // spells out the root although the command said HKCU.
  EXPECT_EQ(exported.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel]\n", 0), 0u) << exported;
  EXPECT_NE(exported.find("\"Channel\"=dword:00000007"), std::string::npos);

  // Deleting the tree first means that whatever the next dump shows can have come only from the
  // file.
  ASSERT_EQ(Wcreg({"delete", "HKEY_CURRENT_USER\\Software\\velmor\\wcpanel"}, nullptr, &err), 0) << err;
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel"), "<missing>");
  ASSERT_EQ(Wcreg({"import", file}, nullptr, &err), 0) << err;
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel"), before);
  std::string again;
  // The path is typed in another case, yet the text must be identical: headings carry the stored
  // spelling, not the typed one. With no file named, the export goes to standard output.
  ASSERT_EQ(Wcreg({"export", "hkcu\\software\\VELMOR\\wcpanel"}, &again), 0);
  EXPECT_EQ(again, exported);
}

TEST_F(WcregTest, MalformedImportChangesNothing) {
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Software\\keep", "v", 1), ERROR_SUCCESS);
  const std::string before = Dump(HKEY_CURRENT_USER, "Software");
  const std::string file = dir_ + "/bad.reg";
  // The fault is on the eighth line, after a valid new key, a valid deletion and a valid string.
  // Applying lines as they are read would already have removed Software\keep by then.
  WriteFile(file,
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\new]\n\"a\"=dword:00000001\n[-HKCU\\Software\\keep]\n"
            "[HKCU\\Software\\new2]\n\"b\"=\"fine\"\n\"c\"=dword:xyz\n");
  std::string err;
  EXPECT_EQ(Wcreg({"import", file}, nullptr, &err), 2);
  EXPECT_NE(err.find("bad.reg:8:"), std::string::npos) << err;
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, "Software"), before);
  // A missing input file counts as bad input (2), not as a missing key (1).
  EXPECT_EQ(Wcreg({"import", dir_ + "/no-such.reg"}, nullptr, &err), 2);
}

TEST_F(WcregTest, CommandsAndExitCodes) {
  std::string out, err;
  EXPECT_EQ(Wcreg({"set", "HKLM\\System\\X", "Name", "sz", "hello world"}), 0);
  EXPECT_EQ(Wcreg({"set", "HKLM\\System\\X", "Num", "dword", "0x10100"}), 0);
  EXPECT_EQ(Wcreg({"set", "HKLM\\System\\X", "Ids", "multi_sz", "A-1", "B-2"}), 0);
  EXPECT_EQ(Wcreg({"set", "HKLM\\System\\X", "Bin", "binary", "0a,1B,ff"}), 0);
  EXPECT_EQ(Wcreg({"set", "HKLM\\System\\X\\Sub", "", "sz", "dflt"}), 0);
  DWORD v = 0;
  // Reads the number back through the API, so that wcreg's own reading code cannot hide a fault in
  // its writing code.
  ASSERT_EQ(ReadDword(HKEY_LOCAL_MACHINE, "System\\X", "Num", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 0x10100u);
  // "num" finds "Num", as value names ignore case. get prints numbers in decimal: 0x10100 is 65536
  // + 256 = 65792.
  struct Get {
    const char* name;
    const char* printed;
  } gets[] = {{"Name", "hello world\n"}, {"num", "65792\n"}, {"Ids", "A-1\nB-2\n"}, {"Bin", "0a,1b,ff\n"}};
  for (const Get& g : gets) {
    EXPECT_EQ(Wcreg({"get", "HKLM\\System\\X", g.name}, &out), 0) << g.name;
    EXPECT_EQ(out, g.printed);
  }
  // Subkeys come first, marked by a backslash, then values in the order they were set. The listing
  // does not descend, so the value inside Sub is absent, and numbers appear in hexadecimal here.
  EXPECT_EQ(Wcreg({"list", "HKEY_LOCAL_MACHINE\\System\\X"}, &out), 0);
  EXPECT_EQ(out,
            "Sub\\\n\"Name\"=\"hello world\"\n\"Num\"=dword:00010100\n\"Ids\"=hex(7):41,2d,31,00,42,2d,32,00,00\n"
            "\"Bin\"=hex:0a,1b,ff\n");
  EXPECT_EQ(Wcreg({"delete", "HKLM\\System\\X", "Name"}), 0);
  EXPECT_EQ(Wcreg({"get", "HKLM\\System\\X", "Name"}), 1);
  // Deleting the value a second time reports "not found" instead of passing silently.
  EXPECT_EQ(Wcreg({"delete", "HKLM\\System\\X", "Name"}), 1);
  EXPECT_EQ(Wcreg({"list", "HKLM\\Nope"}), 1);
  EXPECT_EQ(Wcreg({"export", "HKLM\\Nope"}), 1);

  // Usage errors.
  EXPECT_EQ(Wcreg({"delete", "HKLM"}, nullptr, &err), 2);
  EXPECT_NE(err.find("hive root"), std::string::npos) << err;
  EXPECT_EQ(Wcreg({"delete", "HKEY_CURRENT_USER\\"}), 2);
  EXPECT_EQ(Wcreg({"get", "HKEY_USERS\\x", "a"}), 2);
  // 4294967296 is 2^32, one more than a DWORD can hold.
  EXPECT_EQ(Wcreg({"set", "HKLM\\x", "a", "dword", "4294967296"}), 2);
  EXPECT_EQ(Wcreg({"set", "HKLM\\x", "a", "dword", "-1"}), 2);
  // Three hexadecimal digits do not make whole bytes.
  EXPECT_EQ(Wcreg({"set", "HKLM\\x", "a", "binary", "abc"}), 2);
  EXPECT_EQ(Wcreg({"set", "HKLM\\x", "a", "qword", "1"}), 2);
  EXPECT_EQ(Wcreg({"frobnicate"}), 2);
  EXPECT_EQ(Wcreg({}), 2);
  EXPECT_EQ(Wcreg({"--help"}, &out), 0);
  EXPECT_NE(out.find("Exit status"), std::string::npos);
  HKEY k = nullptr;
  // None of the refused set commands may leave the key behind, so arguments must be checked before
  // the key is created.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "x", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(WcregTest, UsageErrorsSayWhatIsWrongAndTouchNothing) {
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "Software\\keep", "v", "kept"), ERROR_SUCCESS);
  // One character over each limit: 256 for the value name and 261 for the key name.
  const std::string longName(kMaxValueNameLength + 1, 'n');
  const std::string longKey(kMaxKeyNameLength + 1, 'k');
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--hkcu"}, "--hkcu takes FILE"},
      {{"--hklm"}, "--hklm takes FILE"},
      // An empty FILE (an unset variable in a script) must not fall back to the default store.
      {{"--hkcu", "", "delete", "HKCU\\Software\\keep"}, "--hkcu takes FILE"},
      {{"set", "HKCU\\Software\\keep", longName, "sz", "x"}, "longer than 255"},
      {{"get", "HKCU\\Software\\keep", longName}, "longer than 255"},
      {{"delete", "HKCU\\Software\\keep", longName}, "longer than 255"},
      {{"set", "HKCU\\a\\\\b", "n", "sz", "x"}, "empty key name"},
      {{"get", "HKLM\\" + longKey, "n"}, "longer than 260"},
      {{"get", "HKEY_USERS\\a", "n"}, "keys start with"},
  };
  // The default store of these runs is this test's own.
  EnvFor hkcuEnv("WCPANEL_HKCU", hkcu_), hklmEnv("WCPANEL_HKLM", hklm_);
  // These runs bypass the Wcreg helper, because its store options would stand in front of the ones
  // under test.
  for (Case& c : cases) {
    // The first two cases have a single argument, hence the size check.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    c.args.insert(c.args.begin(), WCREG_PATH);
    std::string err;
    EXPECT_EQ(test::Run(c.args, nullptr, &err), 2) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  std::string s;
  // One case tries to delete this very key, so the value still being there shows the command
  // stopped before touching the default store.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\keep", "v", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "kept");
}

TEST_F(WcregTest, DamagedStoreIsAStoreErrorAndStaysAsItWas) {
  // A run of one letter has no SQLite header, so reading and writing must both fail with 3 and
  // leave the bytes alone.
  const std::string junk(5000, 'J');
  WriteFile(hkcu_, junk);
  std::string err;
  EXPECT_EQ(Wcreg({"set", "HKCU\\a", "b", "sz", "c"}, nullptr, &err), 3);
  EXPECT_NE(err.find(hkcu_), std::string::npos) << err;
  EXPECT_EQ(Wcreg({"list", "HKCU"}), 3);
  EXPECT_EQ(ReadFile(hkcu_), junk);
}

TEST_F(WcregTest, ReadOnlyStoreIsReadAndWritesAreRefused) {
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "Software\\velmor", "SSID", "office"), ERROR_SUCCESS);
  ReopenHives();
  // The directory changes owner as well as the file, since the commands below run as that user and
  // must reach the store through it.
  ASSERT_TRUE(test::GiveToTestUser(dir_));
  ASSERT_TRUE(test::GiveToTestUser(hkcu_));
  if (!test::TestUserCanReach(dir_)) GTEST_SKIP() << "the test user cannot reach " << dir_;
  ASSERT_EQ(chmod(hkcu_.c_str(), 0400), 0);
  // Like the Wcreg helper, but run without the privilege to override file modes; root would
  // otherwise write to a 0400 file regardless.
  auto run = [&](std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), {WCREG_PATH, "--hkcu", hkcu_, "--hklm", hklm_});
    return test::RunWithoutOverride(args, out, err);
  };
  std::string out, err;
  int rc = run({"get", "HKCU\\Software\\velmor", "SSID"}, &out, &err);
  // 125 is outside wcreg's own statuses of 0 to 3, so it can only mean that the privilege could
  // not be dropped.
  if (rc == 125) GTEST_SKIP() << "cannot drop the right to override file modes";
  EXPECT_EQ(rc, 0) << err;
  EXPECT_EQ(out, "office\n");
  EXPECT_EQ(run({"export", "HKCU\\Software"}, &out, &err), 0) << err;
  EXPECT_NE(out.find("\"SSID\"=\"office\""), std::string::npos) << out;
  EXPECT_EQ(run({"list", "HKCU\\Software\\velmor"}, &out, &err), 0) << err;
  EXPECT_EQ(out, "\"SSID\"=\"office\"\n");
  EXPECT_EQ(run({"set", "HKCU\\Software\\velmor", "SSID", "sz", "home"}, &out, &err), 3);
  EXPECT_NE(err.find("read-only"), std::string::npos) << err;
  EXPECT_NE(err.find("cannot be written"), std::string::npos) << err;
  EXPECT_EQ(run({"delete", "HKCU\\Software\\velmor"}, &out, &err), 3);
  const std::string file = dir_ + "/x.reg";
  WriteFile(file, "REGEDIT4\n[HKCU\\a]\n\"b\"=\"c\"\n");
  // The import file must be readable by that user, or the run could fail over its input and never
  // reach the read-only store.
  ASSERT_TRUE(test::GiveToTestUser(file));
  EXPECT_EQ(run({"import", file}, &out, &err), 3);
  EXPECT_NE(err.find("nothing imported"), std::string::npos) << err;
  std::string s;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\velmor", "SSID", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "office");
}

TEST_F(WcregTest, ReadingCommandsCreateNoStore) {
  // Both the directory and the file are absent, so a read that prepared a place for the store
  // would show up as a new directory.
  const std::string missing = dir_ + "/none/hkcu.db";
  std::string out, err;
  EXPECT_EQ(test::Run({WCREG_PATH, "--hkcu", missing, "get", "HKCU\\Software", "x"}, &out, &err), 1) << err;
  EXPECT_EQ(test::Run({WCREG_PATH, "--hkcu", missing, "list", "HKCU"}, &out, &err), 1) << err;
  EXPECT_EQ(test::Run({WCREG_PATH, "--hkcu", missing, "export", "HKCU\\Software"}, &out, &err), 1) << err;
  EXPECT_NE(err.find("not found"), std::string::npos) << err;
  struct stat st {};
  // lstat fails only if nothing is there, and with no directory there can be no store inside it.
  EXPECT_NE(lstat((dir_ + "/none").c_str(), &st), 0) << "a read made a directory";
}

TEST_F(WcregTest, ExportThroughASymlinkWritesItsTarget) {
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Software\\velmor", "Channel", 6), ERROR_SUCCESS);
  ASSERT_EQ(mkdir((dir_ + "/dotfiles").c_str(), 0700), 0);
  const std::string link = dir_ + "/backup.reg", target = dir_ + "/dotfiles/backup.reg";
  // The target is relative to the link's directory, not the working directory, and does not exist
  // yet in the first round.
  ASSERT_EQ(symlink("dotfiles/backup.reg", link.c_str()), 0);
  for (int round = 0; round < 2; ++round) {  // the target missing, then there
    SCOPED_TRACE(round);
    std::string err;
    ASSERT_EQ(Wcreg({"export", "HKCU\\Software\\velmor", link}, nullptr, &err), 0) << err;
    struct stat st {};
    // lstat examines the link itself, whereas the stat call below follows it. Renaming a finished
    // file over the link would leave a regular file here.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_NE(ReadFile(target).find("\"Channel\"=dword:00000006"), std::string::npos);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Software\\velmor", "Channel", 6), ERROR_SUCCESS);
  }
}

// Each message must give the line and the precise cause. In the first case the text is exactly
// 1048576 characters, and its terminating NUL takes it one byte over the limit.
TEST_F(WcregTest, ImportErrorsNameTheirCause) {
  const std::string file = dir_ + "/big.reg";
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"string over the limit", "REGEDIT4\n[HKCU\\a]\n\"s\"=\"" + std::string(kMaxValueDataSize, 'x') + "\"\n",
       "big.reg:3: value data longer than the limit of 1048576 bytes"},
      {"unknown root", "REGEDIT4\n[HKEY_USERS\\a]\n", "big.reg:2: unknown root \"HKEY_USERS\""},
      {"empty key name", "REGEDIT4\n[HKCU\\a\\\\b]\n", "big.reg:2: malformed key name: an empty name"},
      {"long key name", "REGEDIT4\n[HKCU\\" + std::string(kMaxKeyNameLength + 1, 'k') + "]\n",
       "big.reg:2: malformed key name: a name longer than 260"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(file, c.text);
    std::string err;
    EXPECT_EQ(Wcreg({"import", file}, nullptr, &err), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // The input contains no NUL, so a message that mentions one would name the wrong cause.
    EXPECT_EQ(err.find("NUL"), std::string::npos) << err;
  }
  HKEY k = nullptr;
  // Three of the four files name a key under HKCU\a or its parent path, and none may have created
  // it.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "a", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace wc::reg
