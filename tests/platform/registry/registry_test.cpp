/*
 * Exercises the registry calls against real hive files: creating, enumerating, querying and
 * deleting keys and values, access rights, stale handles, nested transactions and switching hive
 * files. Most tests run on a fixture that points both roots at fresh files, so they can write
 * freely and count keys from zero. They mix the handle-based Reg calls with the path-based helpers
 * such as WriteDword and ReadString, and both must see the same data. Many cases pin the exact
 * error code, because callers tell conditions apart by it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "regtest_util.h"

namespace wc::reg {
namespace {

using test::TempHives;

// Adds helpers to the temporary hives. Both listing helpers go through the public enumeration
// calls, so each test that uses them also checks the index and length rules of those calls.
class RegistryTest : public TempHives {
 protected:
  // Opens or creates path, along with any missing parents, and leaves the handle for the caller to
  // close. It uses EXPECT since the ASSERT macros need a function returning void; after a failure
  // the test carries on with whatever k holds.
  HKEY Create(const char* path, DWORD access = KEY_ALL_ACCESS, HKEY root = HKEY_CURRENT_USER) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, access, &k, nullptr), ERROR_SUCCESS) << path;
    return k;
  }
  std::vector<std::string> SubkeyNames(HKEY k) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
      // Room for the longest key name, 260 characters, and its NUL.
      char buf[261];
      // Set again on every pass, because the call takes the buffer size in len and replaces it
      // with the name's length, not counting the NUL.
      DWORD len = sizeof buf;
      LONG rc = RegEnumKeyEx(k, i, buf, &len);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // Without this break, an error that persists for every index would keep the loop running for
      // good.
      if (rc != ERROR_SUCCESS) break;
      EXPECT_EQ(len, std::strlen(buf));
      names.push_back(buf);
    }
    return names;
  }
  // Lists value names in index order, passing null for type, data and size since only the name is
  // wanted.
  std::vector<std::string> ValueNames(HKEY k) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
      // Room for the longest value name, 255 characters, and its NUL.
      char buf[256];
      DWORD len = sizeof buf;
      LONG rc = RegEnumValue(k, i, buf, &len, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.push_back(buf);
    }
    return names;
  }
};

TEST_F(RegistryTest, SubkeysEnumerateSortedWithoutRegardToCase) {
  HKEY p = Create("Software\\velmor\\wcpanel\\Profile");
  // Creating the General key below each name also creates the name itself, out of order and in
  // mixed case.
  for (const char* n : {"office", "Bravo", "alpha", "Zulu", "_under", "charlie", "ALPHA2"}) {
    HKEY k = Create((std::string("Software\\velmor\\wcpanel\\Profile\\") + n + "\\General").c_str());
    RegCloseKey(k);
  }
  // Letters fold to lower case, so '_' (0x5F) sorts before them.
  EXPECT_EQ(SubkeyNames(p),
            (std::vector<std::string>{"_under", "alpha", "ALPHA2", "Bravo", "charlie", "office", "Zulu"}));
  DWORD n = 0, maxLen = 0;
  ASSERT_EQ(RegQueryInfoKey(p, &n, &maxLen, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // Counts direct children only; the seven General keys one level further down are left out.
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(maxLen, 7u);  // "charlie"
  RegCloseKey(p);
}

// The same open handle is listed three times while keys are added and removed by other routes. A
// listing kept from an earlier pass would show up here as a missing "a" or a leftover "b".
TEST_F(RegistryTest, EnumerationSeesChangesBetweenCalls) {
  HKEY p = Create("E");
  RegCloseKey(Create("E\\b"));
  EXPECT_EQ(SubkeyNames(p), (std::vector<std::string>{"b"}));
  RegCloseKey(Create("E\\a"));
  EXPECT_EQ(SubkeyNames(p), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "E\\b"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(p), (std::vector<std::string>{"a"}));
  RegCloseKey(p);
}

TEST_F(RegistryTest, RootEnumerationFollowsTheHiveFileItIsPointedAt) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    // The extra files sit beside the fixture's own in its temporary directory, so they are removed
    // with it.
    const std::string mine = root == HKEY_CURRENT_USER ? hkcu_ : hklm_;
    const std::string other = mine + ".other";
    const std::string empty = mine + ".empty";
    ASSERT_EQ(SetHiveFile(root, other), ERROR_SUCCESS);
    ASSERT_EQ(WriteDword(root, "InOther", "v", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetHiveFile(root, empty), ERROR_SUCCESS);
    ASSERT_EQ(CheckHive(root), ERROR_SUCCESS);  // created, with nothing in it
    ASSERT_EQ(SetHiveFile(root, mine), ERROR_SUCCESS);
    ASSERT_EQ(WriteDword(root, "InMine", "v", 1), ERROR_SUCCESS);
    // Each step re-points the hive without writing; the root lists that file's keys.
    struct Step {
      const std::string* file;
      std::vector<std::string> keys;
    } steps[] = {
        {&mine, {"InMine"}}, {&empty, {}}, {&other, {"InOther"}}, {&mine, {"InMine"}}, {&other, {"InOther"}},
    };
    for (const Step& s : steps) {
      ASSERT_EQ(SetHiveFile(root, *s.file), ERROR_SUCCESS);
      EXPECT_EQ(SubkeyNames(root), s.keys) << *s.file;
    }
    ASSERT_EQ(SetHiveFile(root, mine), ERROR_SUCCESS);
  }
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrderAndKeepPlaceOnOverwrite) {
  HKEY k = Create("V");
  DWORD one = 1;
  for (const char* n : {"Zeta", "alpha", "Mid"}) {
    // Added in neither alphabetical order nor its reverse, so creation order can't be mistaken for
    // a sort. Keys are sorted; values are not.
    ASSERT_EQ(RegSetValueEx(k, n, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  }
  // Overwriting under another case keeps the first spelling and the position.
  ASSERT_EQ(RegSetValueEx(k, "ZETA", REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
  ASSERT_EQ(RegDeleteValue(k, "alpha"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k, "alpha", REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  // Deleting gives up the place: alpha was second and comes back last, unlike Zeta, which was
  // overwritten and stayed first.
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"Zeta", "Mid", "alpha"}));
  DWORD type = 0;
  char buf[8];
  DWORD size = sizeof buf;
  // A third spelling finds the value, and the type has changed from REG_DWORD to REG_SZ with the
  // overwrite.
  ASSERT_EQ(RegQueryValueEx(k, "zeta", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(buf, "x");
  RegCloseKey(k);
}

TEST_F(RegistryTest, KeyNamesAreCaseInsensitiveAndCasePreserving) {
  HKEY a = nullptr;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velmor", KEY_ALL_ACCESS, &a, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  HKEY b = nullptr;
  // Another case and a trailing backslash still name the same key, so it is opened and not created
  // a second time.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\velmor\\", KEY_ALL_ACCESS, &b, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  HKEY sw = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &sw), ERROR_SUCCESS);
  // The first spelling is the one kept; the later "SOFTWARE\velmor" neither renames the key nor
  // adds another.
  EXPECT_EQ(SubkeyNames(sw), (std::vector<std::string>{"Velmor"}));
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "software\\VELMOR", "SSID", "net"), ERROR_SUCCESS);
  std::string s;
  ASSERT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\Velmor", "ssid", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "net");
  for (HKEY k : {a, b, sw}) RegCloseKey(k);
}

// Covers length limits, empty path parts and embedded NULs. A key part may have 260 characters and
// a value name 255; one more of either is refused.
TEST_F(RegistryTest, BadNamesAndPathsAreRefused) {
  HKEY k = nullptr;
  const std::string longPart(261, 'k');
  const std::string okPart(260, 'k');
  struct Case {
    std::string path;
    LONG expect;
  } cases[] = {
      {longPart, ERROR_INVALID_PARAMETER},
      {"a\\" + longPart + "\\b", ERROR_INVALID_PARAMETER},
      {"a\\\\b", ERROR_BAD_PATHNAME},
      {"\\a", ERROR_BAD_PATHNAME},
      {okPart, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, c.path.c_str(), KEY_ALL_ACCESS, &k, nullptr);
    EXPECT_EQ(rc, c.expect) << c.path.substr(0, 20);
    if (rc == ERROR_SUCCESS) RegCloseKey(k);
  }
  // Nothing half-made by the refused paths: only the one good key exists.
  DWORD n = 0;
  ASSERT_EQ(RegQueryInfoKey(HKEY_CURRENT_USER, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The path "a\" plus the long part starts with a valid name, so a count of 2 would mean that "a"
  // was created before the bad part was noticed.
  EXPECT_EQ(n, 1u);

  k = Create("N");
  DWORD v = 7;
  EXPECT_EQ(RegSetValueEx(k, std::string(256, 'v').c_str(), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(k, std::string(255, 'v').c_str(), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_SUCCESS);
  // The helpers take std::string, so a NUL inside can reach them. Cut at the NUL, "N\0x" would
  // quietly write to the existing key N; path, name and data are each refused instead.
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, std::string("N\0x", 3), "a", "b"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, "N", std::string("a\0b", 3), "b"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, "N", "a", std::string("b\0c", 3)), ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
}

// RegSetValueEx checks the data against the type: a DWORD needs exactly four bytes, a string may
// have no NUL before its end, and a type it doesn't know, such as 99, is refused.
TEST_F(RegistryTest, ValueDataIsCheckedByType) {
  HKEY k = Create("T");
  const BYTE good[] = {'a', 'b', 0};
  // Four bytes used under three types: accepted as a DWORD and as binary, refused as REG_SZ
  // because text would follow the first NUL.
  const BYTE inner[] = {'a', 0, 'b', 0};
  const BYTE multi[] = {'a', 0, 'b', 0, 0};
  // The empty string in the middle would end the list early and hide the "b", so it is refused.
  const BYTE multiHole[] = {'a', 0, 0, 'b', 0, 0};
  struct Case {
    DWORD type;
    const BYTE* data;
    DWORD size;
    LONG expect;
  } cases[] = {
      {REG_DWORD, good, 3, ERROR_INVALID_PARAMETER},
      {REG_DWORD, inner, 4, ERROR_SUCCESS},
      {REG_DWORD, multi, 5, ERROR_INVALID_PARAMETER},
      {REG_SZ, good, 3, ERROR_SUCCESS},
      {REG_SZ, inner, 4, ERROR_INVALID_PARAMETER},
      {REG_SZ, good, 2, ERROR_SUCCESS},  // NUL added
      {REG_SZ, nullptr, 0, ERROR_SUCCESS},
      {REG_SZ, nullptr, 4, ERROR_INVALID_PARAMETER},
      {REG_MULTI_SZ, multi, 5, ERROR_SUCCESS},
      {REG_MULTI_SZ, multiHole, 6, ERROR_INVALID_PARAMETER},
      {REG_BINARY, inner, 4, ERROR_SUCCESS},
      {99, good, 3, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegSetValueEx(k, "v", c.type, c.data, c.size), c.expect) << c.type << "/" << c.size;
  }
  // A refused set leaves the value that was there.
  ASSERT_EQ(RegSetValueEx(k, "keep", REG_SZ, good, 3), ERROR_SUCCESS);
  // Three bytes can't be a DWORD. The check has to come before anything is stored, or the old
  // string would be lost.
  EXPECT_EQ(RegSetValueEx(k, "keep", REG_DWORD, good, 3), ERROR_INVALID_PARAMETER);
  std::string s;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "T", "keep", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "ab");
  RegCloseKey(k);
}

// SetValueAsGiven stores what RegSetValueEx would refuse or complete: strings without a NUL, short
// DWORDs and unknown type numbers. Type and bytes must read back unchanged.
TEST_F(RegistryTest, ValuesSetAsGivenKeepTheirTypeAndBytes) {
  HKEY k = Create("G");
  // The explicit lengths keep the NULs inside the data; without them "a\0b" would stop at "a".
  const std::string noNul("ab", 2), inner("a\0b", 3), multiNoFinal("a\0b\0", 4), two("\x01\x02", 2);
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"sz without NUL", REG_SZ, noNul},   {"sz empty", REG_SZ, ""},          {"sz NUL inside", REG_SZ, inner},
      {"expand empty", REG_EXPAND_SZ, ""}, {"multi", REG_MULTI_SZ, multiNoFinal}, {"dword short", REG_DWORD, two},
      {"type b", 0xb, two},                {"type 7fffffff", 0x7fffffff, two}, {"type ffffffff", 0xffffffff, ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetValueAsGiven(k, c.name, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                              static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS)
        << c.name;
    BYTE buf[16];
    DWORD type = 0, size = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(k, c.name, &type, buf, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), c.data) << c.name;
  }
  // Text readers take a string up to its first NUL, with or without one at the end.
  std::string s;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "G", "sz NUL inside", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "a");
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "G", "sz without NUL", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "ab");
  DWORD d = 0;
  // The raw query hands back the two stored bytes, but the typed reader insists on a proper DWORD
  // and reports bad data.
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "G", "dword short", &d), ERROR_INVALID_DATA);

  // Taking data as given still has limits: one byte over kMaxValueDataSize, a null pointer with a
  // nonzero size and a name of 256 characters are all refused.
  std::string big(kMaxValueDataSize + 1, 'x');
  EXPECT_EQ(SetValueAsGiven(k, "big", REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                            static_cast<DWORD>(big.size())),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetValueAsGiven(k, "null", REG_BINARY, nullptr, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetValueAsGiven(k, std::string(256, 'n').c_str(), REG_BINARY, nullptr, 0), ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
  HKEY ro = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "G", 0, KEY_READ, &ro), ERROR_SUCCESS);
  EXPECT_EQ(SetValueAsGiven(ro, "x", REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);
  RegCloseKey(ro);
  // The same call on the same handle now reports an invalid handle and no longer denied access, as
  // the handle has been closed.
  EXPECT_EQ(SetValueAsGiven(ro, "x", REG_BINARY, nullptr, 0), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, QuerySizeProbeAndShortBuffer) {
  HKEY k = Create("Q");
  // Passes five bytes without the NUL, which is added on storing; hence the size of 6 below.
  ASSERT_EQ(RegSetValueEx(k, "s", REG_SZ, reinterpret_cast<const BYTE*>("hello"), 5), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With no buffer, the call succeeds and only reports type and size, so a caller can allocate and
  // ask again.
  ASSERT_EQ(RegQueryValueEx(k, "s", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 6u);  // stored with its NUL
  char buf[16];
  // The filler shows whether a failed query touched the buffer. With room for 5 of 6 bytes,
  // nothing is copied, and size returns the 6 that are needed.
  std::memset(buf, '#', sizeof buf);
  size = 5;
  EXPECT_EQ(RegQueryValueEx(k, "s", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buf[0], '#');
  size = 6;
  ASSERT_EQ(RegQueryValueEx(k, "s", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "hello");
  // A buffer without a size is refused, as the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueEx(k, "s", &type, reinterpret_cast<BYTE*>(buf), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(k, "missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // The default (unnamed) value: null and "" are the same name.
  ASSERT_EQ(RegSetValueEx(k, nullptr, REG_SZ, reinterpret_cast<const BYTE*>("d"), 2), ERROR_SUCCESS);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k, "", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "d");

  // Enumeration: a short name buffer reports the room needed.
  char name[3];
  DWORD nameLen = sizeof name;
  size = sizeof buf;
  // Three bytes hold "s" and its NUL. The null data pointer makes this a size probe for the value,
  // as in the plain query.
  EXPECT_EQ(RegEnumValue(k, 0, name, &nameLen, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "s");
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(RegSetValueEx(k, "longer", REG_BINARY, reinterpret_cast<const BYTE*>("\x01\x02"), 2), ERROR_SUCCESS);
  nameLen = sizeof name;
  // Index 2 is "longer", after "s" and the default value. The room reported is 7, its six
  // characters plus the NUL, while RegQueryInfoKey below gives the longest name as 6, without the
  // NUL.
  EXPECT_EQ(RegEnumValue(k, 2, name, &nameLen, &type, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(nameLen, 7u);
  DWORD values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, &values, &maxName, &maxData), ERROR_SUCCESS);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 6u);
  // The largest data is "hello" with its NUL.
  EXPECT_EQ(maxData, 6u);
  RegCloseKey(k);
}

TEST_F(RegistryTest, MultiStringAndDwordRoundTrip) {
  HKEY k = Create("M");
  // Both strings end in a NUL, but the extra NUL that closes the list is absent. RegSetValueEx
  // adds it, so 5 bytes go in and 6 come out.
  const BYTE noFinal[] = {'a', 0, 'b', 'c', 0};
  ASSERT_EQ(RegSetValueEx(k, "m", REG_MULTI_SZ, noFinal, sizeof noFinal), ERROR_SUCCESS);
  BYTE buf[16];
  DWORD type = 0, size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k, "m", &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), std::string("a\0bc\0\0", 6));
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "M", "d", 0x10100), ERROR_SUCCESS);
  DWORD d = 0;
  ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "M", "d", &d), ERROR_SUCCESS);
  EXPECT_EQ(d, 0x10100u);
  std::string s;
  // The readers don't convert between types: a DWORD can't be read as text, nor a list as a DWORD.
  // The failed read leaves d as it was.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "M", "d", &s), ERROR_INVALID_DATA);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "M", "m", &d), ERROR_INVALID_DATA);
  EXPECT_EQ(d, 0x10100u);
  RegCloseKey(k);
}

TEST_F(RegistryTest, KeyWithSubkeysIsNotDeletedUntilEmptied) {
  // The program's own two-step deletion of a profile.
  const char* groups[] = {"General", "Advanced", "Encryption", "Misc"};
  for (const char* g : groups) {
    ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, std::string("P\\Office\\") + g, "x", 1), ERROR_SUCCESS);
  }
  HKEY profile = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "P\\Office", 0, KEY_ALL_ACCESS, &profile), ERROR_SUCCESS);
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "P", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, "Office"), ERROR_KEY_HAS_CHILDREN);
  DWORD n = 0;
  ASSERT_EQ(RegQueryInfoKey(profile, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(n, 4u);
  // The names are collected before anything is deleted. Deleting while stepping through the index
  // would shift the later keys down and skip some of them.
  std::vector<std::string> names = SubkeyNames(profile);
  for (const std::string& g : names) EXPECT_EQ(RegDeleteKey(profile, g.c_str()), ERROR_SUCCESS) << g;
  EXPECT_EQ(RegDeleteKey(parent, "Office"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, "Office"), ERROR_FILE_NOT_FOUND);
  // The handle to the deleted key fails cleanly.
  EXPECT_EQ(RegQueryInfoKey(profile, &n, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // Recreates a key at the path the old handle once named. The handle must stay dead and not
  // attach itself to the new key, so the set below still fails.
  EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "P\\Office\\General", "x", 1), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueEx(profile, "y", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  RegCloseKey(profile);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesEverythingBelowButNotARoot) {
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "D\\a\\b\\c", "x", 1), ERROR_SUCCESS);
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "D\\a", "y", 1), ERROR_SUCCESS);
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "D\\keep", "z", 1), ERROR_SUCCESS);
  // An empty or null subkey stands for the root itself, and emptying a whole hive this way is
  // refused.
  EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, "D\\a"), ERROR_SUCCESS);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "D\\a", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "D", 0, KEY_READ, &k), ERROR_SUCCESS);
  // The sibling stays: only D\a and what lies below it went.
  EXPECT_EQ(SubkeyNames(k), (std::vector<std::string>{"keep"}));
  RegCloseKey(k);
  // Recreating the deleted path gives fresh keys without the old values.
  ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "D\\a\\b", "new", 1), ERROR_SUCCESS);
  DWORD v = 0;
  // Both old values must be gone: y sat on the key recreated as a parent, and x on a key that was
  // not made again.
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "D\\a", "y", &v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "D\\a\\b\\c", "x", &v), ERROR_FILE_NOT_FOUND);
}

// Rights belong to the handle, not the key: A is opened once for reading and once for writing, and
// each handle is refused the other's operations.
TEST_F(RegistryTest, AccessModesAreEnforced) {
  RegCloseKey(Create("A\\sub"));
  HKEY r = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &r), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueEx(r, "x", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  // Value x doesn't exist yet, but the answer is denied access and not "not found", so rights are
  // checked before the lookup.
  EXPECT_EQ(RegDeleteValue(r, "x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(r, "sub"), ERROR_ACCESS_DENIED);
  HKEY c = nullptr;
  // Creating a new subkey needs write access on the parent handle, whatever access is asked for
  // the new key.
  EXPECT_EQ(RegCreateKeyEx(r, "new", KEY_ALL_ACCESS, &c, nullptr), ERROR_ACCESS_DENIED);
  // Opening what exists through a read handle is fine.
  ASSERT_EQ(RegCreateKeyEx(r, "sub", KEY_READ, &c, nullptr), ERROR_SUCCESS);
  RegCloseKey(c);
  char name[16];
  DWORD len = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(r, 0, name, &len), ERROR_SUCCESS);

  HKEY w = nullptr;
  // KEY_WRITE doesn't include reading, so this handle can set x but can neither query it nor list
  // subkeys.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_WRITE, &w), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(w, "x", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueEx(w, "x", nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_ACCESS_DENIED);
  len = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(w, 0, name, &len), ERROR_ACCESS_DENIED);
  RegCloseKey(r);
  RegCloseKey(w);
}

TEST_F(RegistryTest, HandlesCloseCleanly) {
  // Closing a root reports success and changes nothing, so code may close any handle it was given
  // without checking for roots.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  HKEY k = Create("H");
  ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // A second close is reported as an error, and so is any use after the first.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(k, "x", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyEx(nullptr, "H", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
  // Roots still work after being "closed".
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "H", 0, KEY_READ, &out), ERROR_SUCCESS);
  RegCloseKey(out);
}

TEST_F(RegistryTest, HivesAreSeparateAndSurviveReopen) {
  // The same path and name in both hives with different data, so a mix-up between them shows in
  // the text read back.
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, "System\\X", "v", "machine"), ERROR_SUCCESS);
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, "System\\X", "v", "user"), ERROR_SUCCESS);
  HKEY stale = Create("System\\X");
  // Reopening invalidates the handles opened before it; stale must be refused, though its key
  // still exists in the file. The hive paths are kept.
  ReopenHives();
  std::string s;
  ASSERT_EQ(ReadString(HKEY_LOCAL_MACHINE, "System\\X", "v", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "machine");
  ASSERT_EQ(ReadString(HKEY_CURRENT_USER, "System\\X", "v", &s), ERROR_SUCCESS);
  EXPECT_EQ(s, "user");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(stale, "v", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  RegCloseKey(stale);
  EXPECT_EQ(HiveFile(HKEY_CURRENT_USER), hkcu_);
  EXPECT_EQ(CheckHive(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TransactionCommitsAllOrNothing) {
  {
    // Leaving the scope without Commit undoes everything, including the parent key Tx that the
    // writes created on the way.
    Transaction tx(HKEY_CURRENT_USER);
    ASSERT_EQ(tx.status(), ERROR_SUCCESS);
    ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Tx\\A", "a", 1), ERROR_SUCCESS);
    ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Tx\\B", "b", 2), ERROR_SUCCESS);
    // A refused operation inside does not spoil the rest.
    EXPECT_EQ(WriteDword(HKEY_CURRENT_USER, "Tx\\\\C", "c", 3), ERROR_BAD_PATHNAME);
  }  // not committed
  DWORD v = 0;
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Tx\\A", "a", &v), ERROR_FILE_NOT_FOUND);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Tx", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  {
    Transaction tx(HKEY_CURRENT_USER);
    ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Tx\\A", "a", 1), ERROR_SUCCESS);
    {
      // Rolling back the inner transaction undoes B alone. The outer one keeps A and can still
      // commit it.
      Transaction inner(HKEY_CURRENT_USER);
      ASSERT_EQ(WriteDword(HKEY_CURRENT_USER, "Tx\\B", "b", 2), ERROR_SUCCESS);
      inner.Rollback();
    }
    // Reads inside see the transaction's own writes.
    ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Tx\\A", "a", &v), ERROR_SUCCESS);
    EXPECT_EQ(tx.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Tx\\A", "a", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Tx\\B", "b", &v), ERROR_FILE_NOT_FOUND);
  // Hives cannot be re-pointed under an open transaction.
  Transaction tx(HKEY_CURRENT_USER);
  // Refused even for the file already in use. This transaction ends with the test body, before
  // TearDown re-points the hives, so cleanup isn't blocked.
  EXPECT_EQ(SetHiveFile(HKEY_CURRENT_USER, hkcu_), ERROR_BUSY);
}

TEST(RegistryErrors, ErrorTextIsShortAndKnown) {
  EXPECT_EQ(ErrorText(ERROR_KEY_HAS_CHILDREN), "key has subkeys");
  // An unknown code still gives usable text that carries the number.
  EXPECT_EQ(ErrorText(424242), "error 424242");
}

}  // namespace
}  // namespace wc::reg
