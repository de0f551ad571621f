// The profile store: record -> registry -> record for every value, the exact key
// layout, defaults and what a load makes of values of the wrong type or range,
// deletion, enumeration order and the rules for profile names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/registry/appprofile.h"
#include "platform/registry/registry.h"
#include "profiles/ProfileStore.h"
#include "profiles/WlanProfile.h"
#include "tests/platform/registry/proc_util.h"

namespace {

namespace reg = wc::reg;
using wc::profiles::ProfileValue;
using wc::profiles::ProfileValues;

// Parent key of the profiles under HKEY_CURRENT_USER. It has no trailing backslash because the
// tests append the profile name and then the group, each with its own separator.
constexpr char kRoot[] = "Software\\velmor\\wcpanel\\Profile";
// A key in the form the store accepts on load: exactly 32 hex digits. One more digit, as in the
// stored-form test below, and it loads as empty.
constexpr char kKey[] = "00112233445566778899aabbccddeeff";

// Gives each test two empty registry hives of its own, backed by files in a private temporary
// directory. The static helpers read and write those hives through the registry calls rather than
// the profile store, so a mistake made alike in saving and loading still shows up in the stored
// data.
class ProfileStore : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on to save or delete
  // profiles in a hive that was not redirected.
  void SetUp() override {
    // The process id separates test processes running at the same time, the counter separates
    // tests within one process. Without both, two tests could open the same hive files and see
    // each other's profiles.
    dir_ = std::filesystem::temp_directory_path() /
           ("wcpanel-profiles-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // The directory has to exist before the hive files are named, as both live directly in it.
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(reg::SetHiveFile(reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string()), ERROR_SUCCESS);
    ASSERT_EQ(reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string()), ERROR_SUCCESS);
  }
  // Redirects both hives away from the directory before removing it, so that no hive still refers
  // to a deleted file. The remove_all overload taking an error code reports a failure there
  // instead of throwing; a leftover directory does not fail the test.
  void TearDown() override {
    reg::SetHiveFile(reg::HKEY_CURRENT_USER, "");
    reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, "");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The value's type and data as text: "dword:N" or "sz:TEXT"; "<missing>".
  static std::string Stored(const std::string& path, const std::string& name) {
    reg::HKEY k = nullptr;
    // A key that cannot be opened and a value that cannot be read give the same text, so
    // "<missing>" alone does not tell whether the key is there.
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, path.c_str(), 0, reg::KEY_READ, &k) != ERROR_SUCCESS)
      return "<missing>";
    // Zeroed so that text shorter than the buffer is terminated even if the stored data carries no
    // terminator of its own.
    BYTE data[600] = {};
    // Passed in as the room in the buffer, so it must hold the full size before the query.
    DWORD size = sizeof data, type = 0;
    LONG rc = reg::RegQueryValueEx(k, name.c_str(), &type, data, &size);
    // Closed before the result is looked at, so that none of the returns below leaks the handle.
    reg::RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return "<missing>";
    if (type == reg::REG_DWORD) {
      // Copied into a signed int to match the record's members: a stored 0xFFFFFFFF reads as
      // "dword:-1", just what std::to_string gives for a member holding -1.
      int v = 0;
      std::memcpy(&v, data, 4);
      return "dword:" + std::to_string(v);
    }
    // The prefix makes the type part of the comparison: the text "6" gives "sz:6" and the number 6
    // gives "dword:6", so a value saved with the wrong type fails.
    if (type == reg::REG_SZ) return "sz:" + std::string(reinterpret_cast<char*>(data));
    return "type" + std::to_string(type);
  }
  // Names of the direct subkeys in enumeration order. A key that cannot be opened gives the same
  // empty list as one without subkeys, which is how the deletion test uses it.
  static std::vector<std::string> Subkeys(const std::string& path) {
    std::vector<std::string> out;
    reg::HKEY k = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, path.c_str(), 0, reg::KEY_READ, &k) != ERROR_SUCCESS) return out;
    // Asks for index 0, 1, 2 and so on until the call fails; the end of the list and a real error
    // both stop the loop.
    for (DWORD i = 0;; ++i) {
      char name[261];
      // Set anew in each round, because the call replaces the buffer size with the length of the
      // name it found. A size left over from a short name would be too small for a longer one. The
      // buffer takes 260 characters and a terminator, the longest profile name the store saves.
      DWORD len = sizeof name;
      if (reg::RegEnumKeyEx(k, i, name, &len) != ERROR_SUCCESS) break;
      out.emplace_back(name, len);
    }
    reg::RegCloseKey(k);
    return out;
  }
  // Returns -1 for a key that cannot be opened, so an expected count of 0 also proves that the key
  // exists.
  static int ValueCount(const std::string& path) {
    reg::HKEY k = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, path.c_str(), 0, reg::KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD n = 0;
    reg::RegQueryInfoKey(k, nullptr, nullptr, &n, nullptr, nullptr);
    reg::RegCloseKey(k);
    return static_cast<int>(n);
  }
  // Writes behind the store's back to set up data that SaveProfile would not produce. Callers name
  // keys that do not exist yet and count on the write creating the whole path. A failed ASSERT
  // leaves only this helper: the test is marked as failed but its body continues.
  static void SetDword(const std::string& path, const std::string& name, DWORD v) {
    ASSERT_EQ(reg::WriteDword(reg::HKEY_CURRENT_USER, path, name, v), ERROR_SUCCESS);
  }
  // Same contract as SetDword. Also used to put text where the store expects a number.
  static void SetSz(const std::string& path, const std::string& name, const std::string& v) {
    ASSERT_EQ(reg::WriteString(reg::HKEY_CURRENT_USER, path, name, v), ERROR_SUCCESS);
  }

  // A record whose every value differs from its default.
  static CWlanProfile Distinct(const std::string& name) {
    // The numbers must also lie inside the ranges that LoadProfile accepts. One outside would be
    // corrected on load, and the round trip would fail although saving worked. When a value is
    // added to the table, give it a setting here that is neither its default nor out of range.
    CWlanProfile p(name);
    p.m_strSsid = "office-net";
    p.m_iNetworkType = 3;
    p.m_iChannel = 36;
    p.m_iTxRate = 5;
    p.m_iBand = 2;
    p.m_iPsMode = 2;
    p.m_iPreamble = 1;
    p.m_iFragThreshold = 1500;
    p.m_iRtsThreshold = 2000;
    p.m_iRcvAnt = 2;
    p.m_iFreqDrift = 1;
    p.m_iPowerLimit = 3;
    p.m_iEncryption = 5;
    p.m_iAuthenMode = 2;
    p.m_iKeyIndex = 3;
    p.m_iFastRoaming = 1;
    p.m_iRadioMeasurement = 1;
    p.m_iNonServingChannel = 1;
    p.m_iDurationLimit = 500;
    // Only slots 0 and 2 are filled; 1 and 3 stay as the constructor leaves them, so a mix-up
    // between neighbouring slots shows in the round trip.
    p.m_strKey[0] = kKey;
    p.m_strKey[2] = "ffeeddccbbaa99887766554433221100";
    return p;
  }

  std::filesystem::path dir_;
  // Static because the test framework builds a new fixture object for each test; a plain member
  // would start at 0 every time and give every test the same directory.
  static inline int counter_ = 0;
};

// ---------------------------------------------------------------------------

TEST_F(ProfileStore, EveryValueRoundTripsUnderItsGroupNameAndType) {
  CWlanProfile saved = Distinct("Office");
  // The dual-band family is needed here: with Wlan11g the Band value is not written, General would
  // hold 4 values instead of 5, and the loop below would find one missing.
  ASSERT_TRUE(wc::profiles::SaveProfile(saved, ChipFamily::DualBand));
  const std::string key = std::string(kRoot) + "\\Office";
  EXPECT_EQ(Subkeys(key), (std::vector<std::string>{"Advanced", "Encryption", "General", "Misc"}));
  EXPECT_EQ(ValueCount(key), 0) << "no value in the profile key itself";
  // The four counts add up to 23, the size of the value table checked below. An extra value
  // written outside the table would raise a count without the loop noticing.
  EXPECT_EQ(ValueCount(key + "\\General"), 5);
  EXPECT_EQ(ValueCount(key + "\\Advanced"), 7);
  EXPECT_EQ(ValueCount(key + "\\Encryption"), 7);
  EXPECT_EQ(ValueCount(key + "\\Misc"), 4);

  // Starts with nothing but the name, so the settings compared below have to come from the
  // registry and not from the saved record.
  CWlanProfile loaded("Office");
  wc::profiles::LoadProfile(&loaded, ChipFamily::DualBand);
  // Checked before the loop, since a loop over a table that had lost an entry would pass without
  // testing that value.
  ASSERT_EQ(ProfileValues().size(), 23u);
  // A table entry points at an int member or a text member of the record; one with neither is an
  // encryption key, found by keyIndex. The order of the branches follows that rule.
  for (const ProfileValue& v : ProfileValues()) {
    SCOPED_TRACE(std::string(v.group) + "\\" + v.name);
    const std::string path = key + "\\" + v.group;
    if (v.intMember) {
      EXPECT_EQ(Stored(path, v.name), "dword:" + std::to_string(saved.*v.intMember));
      EXPECT_EQ(loaded.*v.intMember, saved.*v.intMember);
    } else if (v.textMember) {
      EXPECT_EQ(Stored(path, v.name), "sz:" + saved.*v.textMember);
      EXPECT_EQ(loaded.*v.textMember, saved.*v.textMember);
    } else {
      // Empty keys are written as empty values, not left out.
      EXPECT_EQ(Stored(path, v.name), "sz:" + saved.m_strKey[v.keyIndex]);
      EXPECT_EQ(loaded.m_strKey[v.keyIndex], saved.m_strKey[v.keyIndex]);
    }
  }
}

// The names are spelled out because the round trip takes them from the same table as the store: a
// renamed value would still pass there, yet profiles already saved would load its default.
// "NonSering Channel" is part of the stored layout as spelled. The list is in table order, so
// reordering the table fails here too.
TEST_F(ProfileStore, ValueNamesAreExactlyTheStoredOnes) {
  std::vector<std::string> names;
  for (const ProfileValue& v : ProfileValues()) names.push_back(std::string(v.group) + "\\" + v.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "General\\Network Type", "General\\SSID", "General\\Channel", "General\\Tx Rate",
                       "General\\Band", "Advanced\\PS mode", "Advanced\\Preamble", "Advanced\\Frag. Threshold",
                       "Advanced\\RTS Threshold", "Advanced\\RcvAnt", "Advanced\\FreqDrift", "Advanced\\Power Limit",
                       "Encryption\\EncryptMode", "Encryption\\AuthenMode", "Encryption\\KeyIndex",
                       "Encryption\\Key 1", "Encryption\\Key 2", "Encryption\\Key 3", "Encryption\\Key 4",
                       "Misc\\Fast Roaming", "Misc\\Radio Measurement", "Misc\\NonSering Channel",
                       "Misc\\Duration Limit"}));
}

// Saves without Band, then loads the same key twice with different families. The dual-band load
// finds no value and sets the default; the 802.11g load skips the entry altogether.
TEST_F(ProfileStore, BandIsStoredAndReadOnlyForDualBandCards) {
  CWlanProfile p = Distinct("g-card");
  ASSERT_TRUE(wc::profiles::SaveProfile(p, ChipFamily::Wlan11g));
  EXPECT_EQ(Stored(std::string(kRoot) + "\\g-card\\General", "Band"), "<missing>");
  CWlanProfile onDual("g-card");
  // Set to 2 beforehand so that the two outcomes can be told apart: 0 means the load wrote the
  // default, 2 means it left the member alone.
  onDual.m_iBand = 2;
  wc::profiles::LoadProfile(&onDual, ChipFamily::DualBand);
  EXPECT_EQ(onDual.m_iBand, 0) << "missing Band loads as 0 (the editor shows it as Both)";
  CWlanProfile onG("g-card");
  onG.m_iBand = 2;
  wc::profiles::LoadProfile(&onG, ChipFamily::Wlan11g);
  EXPECT_EQ(onG.m_iBand, 2) << "left as it was";
}

// Covers a profile with no key at all and one whose key holds a single value. Neither is reported
// to the caller: the record is simply filled with defaults.
TEST_F(ProfileStore, MissingProfileAndMissingValuesGiveTheDefaults) {
  // Starts from non-default settings, so a member that the load forgot to reset would keep its old
  // value and fail.
  CWlanProfile missing = Distinct("nobody");
  missing.m_abBssid[0] = 0x42;
  wc::profiles::LoadProfile(&missing, ChipFamily::DualBand);
  EXPECT_EQ(missing.m_strName, "nobody");
  EXPECT_EQ(missing.m_abBssid[0], 0x42) << "the BSSID is not touched";
  for (const ProfileValue& v : ProfileValues()) {
    SCOPED_TRACE(v.name);
    if (v.intMember) EXPECT_EQ(missing.*v.intMember, v.defaultValue);
    else if (v.textMember) EXPECT_EQ(missing.*v.textMember, "");
    else EXPECT_EQ(missing.m_strKey[v.keyIndex], "");
  }
  // The loop only compares the record with the table's own defaults; these literals catch a change
  // of the table itself.
  EXPECT_EQ(missing.m_iChannel, 1);
  EXPECT_EQ(missing.m_iFragThreshold, 256);

  // Creates just the General group with one value. The threshold checked below belongs to
  // Advanced, so a group that is missing entirely must also give defaults.
  SetDword(std::string(kRoot) + "\\partial\\General", "Network Type", 1);
  CWlanProfile partial("partial");
  wc::profiles::LoadProfile(&partial, ChipFamily::Wlan11g);
  EXPECT_EQ(partial.m_iNetworkType, 1);
  EXPECT_EQ(partial.m_iChannel, 1);
  EXPECT_EQ(partial.m_iFragThreshold, 256);
}

// A number of the Advanced page outside its range loads as the nearer end (the
// page's own rule); other values out of range load as their defaults.
TEST_F(ProfileStore, ValuesOfTheWrongTypeOrRangeLoadAsDefaultsOrTheNearerEnd) {
  const std::string g = std::string(kRoot) + "\\odd\\";
  // One stored value, the member it lands in and the number expected there. The store lambdas
  // capture the path prefix by reference, so they must run while it is in scope. Negative settings
  // are written as their unsigned pattern: 0xFFFFFFFD reads back as -3 and goes to the lower end,
  // 0, whereas read as unsigned it would go to the upper end, 2.
  struct Case {
    const char* name;
    std::function<void()> store;
    std::function<int(const CWlanProfile&)> read;
    int expected;
  } cases[] = {
      {"channel as decimal text", [&] { SetSz(g + "General", "Channel", "6"); },
       [](const CWlanProfile& p) { return p.m_iChannel; }, 6},
      {"channel as other text", [&] { SetSz(g + "General", "Channel", "six"); },
       [](const CWlanProfile& p) { return p.m_iChannel; }, 1},
      {"channel 0", [&] { SetDword(g + "General", "Channel", 0); },
       [](const CWlanProfile& p) { return p.m_iChannel; }, 1},
      {"network type 7", [&] { SetDword(g + "General", "Network Type", 7); },
       [](const CWlanProfile& p) { return p.m_iNetworkType; }, 0},
      {"rate index 13", [&] { SetDword(g + "General", "Tx Rate", 13); },
       [](const CWlanProfile& p) { return p.m_iTxRate; }, 0},
      {"fragmentation 100", [&] { SetDword(g + "Advanced", "Frag. Threshold", 100); },
       [](const CWlanProfile& p) { return p.m_iFragThreshold; }, 256},
      {"fragmentation 3000", [&] { SetDword(g + "Advanced", "Frag. Threshold", 3000); },
       [](const CWlanProfile& p) { return p.m_iFragThreshold; }, 2346},
      {"RTS 5000", [&] { SetDword(g + "Advanced", "RTS Threshold", 5000); },
       [](const CWlanProfile& p) { return p.m_iRtsThreshold; }, 2347},
      {"RTS 2347", [&] { SetDword(g + "Advanced", "RTS Threshold", 2347); },
       [](const CWlanProfile& p) { return p.m_iRtsThreshold; }, 2347},
      {"antenna 3", [&] { SetDword(g + "Advanced", "RcvAnt", 3); },
       [](const CWlanProfile& p) { return p.m_iRcvAnt; }, 2},
      {"power limit 9 is the maximum, not 1 mW", [&] { SetDword(g + "Advanced", "Power Limit", 9); },
       [](const CWlanProfile& p) { return p.m_iPowerLimit; }, 4},
      {"power limit -1", [&] { SetDword(g + "Advanced", "Power Limit", 0xFFFFFFFF); },
       [](const CWlanProfile& p) { return p.m_iPowerLimit; }, 0},
      {"preamble 5", [&] { SetDword(g + "Advanced", "Preamble", 5); },
       [](const CWlanProfile& p) { return p.m_iPreamble; }, 2},
      {"power saving -3", [&] { SetDword(g + "Advanced", "PS mode", 0xFFFFFFFD); },
       [](const CWlanProfile& p) { return p.m_iPsMode; }, 0},
      {"key index 4", [&] { SetDword(g + "Encryption", "KeyIndex", 4); },
       [](const CWlanProfile& p) { return p.m_iKeyIndex; }, 0},
      {"encryption code 3 is kept for the editor's message", [&] { SetDword(g + "Encryption", "EncryptMode", 3); },
       [](const CWlanProfile& p) { return p.m_iEncryption; }, 3},
      {"duration 70000", [&] { SetDword(g + "Misc", "Duration Limit", 70000); },
       [](const CWlanProfile& p) { return p.m_iDurationLimit; }, 0},
      {"duration 65536", [&] { SetDword(g + "Misc", "Duration Limit", 65536); },
       [](const CWlanProfile& p) { return p.m_iDurationLimit; }, 65536},
  };
  // Two contrasting traces: a fragmentation threshold of 3000 is above 2346 and loads as 2346,
  // while a rate index of 13 is past its list and loads as the default 0. The upper ends
  // themselves are valid, as RTS 2347 and duration 65536 show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the value stored by the previous case would still be there, and a case could
    // pass or fail because of its predecessor.
    reg::DeleteKeyTree(reg::HKEY_CURRENT_USER, (std::string(kRoot) + "\\odd").c_str());
    c.store();
    CWlanProfile p("odd");
    wc::profiles::LoadProfile(&p, ChipFamily::Wlan11g);
    EXPECT_EQ(c.read(p), c.expected);
  }
}

// Loading is stricter than key entry. The ten digits of Key 2 are a valid key when typed, but the
// store expects the 32-digit form and loads them as empty. Key 4 has the right length and fails
// only on its last two characters. A bad slot does not affect the good one beside it.
TEST_F(ProfileStore, AStoredKeyNotInTheStoredFormIsNoKey) {
  const std::string e = std::string(kRoot) + "\\keys\\Encryption";
  SetSz(e, "Key 1", kKey);
  SetSz(e, "Key 2", "0A1B2C3D4E");              // a key as typed
  SetSz(e, "Key 3", std::string(kKey) + "0");   // 33 digits
  SetSz(e, "Key 4", "0011223344556677889900aabbccddzz");
  CWlanProfile p("keys");
  wc::profiles::LoadProfile(&p, ChipFamily::Wlan11g);
  EXPECT_EQ(p.m_strKey[0], kKey);
  EXPECT_EQ(p.m_strKey[1], "");
  EXPECT_EQ(p.m_strKey[2], "");
  EXPECT_EQ(p.m_strKey[3], "");
}

TEST_F(ProfileStore, SavingOverwritesAndNeverDeletes) {
  CWlanProfile a = Distinct("A");
  ASSERT_TRUE(wc::profiles::SaveProfile(a, ChipFamily::Wlan11g));
  a.m_strSsid = "changed";
  // A cleared key has to replace the stored one with empty text. If saving skipped empty keys, the
  // old key would come back on the next load.
  a.m_strKey[0].clear();
  ASSERT_TRUE(wc::profiles::SaveProfile(a, ChipFamily::Wlan11g));
  EXPECT_EQ(Stored(std::string(kRoot) + "\\A\\General", "SSID"), "sz:changed");
  EXPECT_EQ(Stored(std::string(kRoot) + "\\A\\Encryption", "Key 1"), "sz:");
  // Saving under another name creates a second profile and leaves the first, so renaming takes a
  // separate deletion of the old name.
  a.m_strName = "B";
  ASSERT_TRUE(wc::profiles::SaveProfile(a, ChipFamily::Wlan11g));
  std::vector<std::string> names;
  wc::profiles::EnumerateProfileNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ProfileStore, DeletingRemovesTheKeyWithItsGroupsOnly) {
  ASSERT_TRUE(wc::profiles::SaveProfile(Distinct("keep"), ChipFamily::Wlan11g));
  ASSERT_TRUE(wc::profiles::SaveProfile(Distinct("gone"), ChipFamily::Wlan11g));
  // With FALSE as the last argument the name is looked up among the profiles; the access control
  // test below passes TRUE and a list name.
  wc::profiles::DeleteRegistryKey("gone", "", FALSE);
  EXPECT_TRUE(Subkeys(std::string(kRoot) + "\\gone").empty());
  EXPECT_EQ(Stored(std::string(kRoot) + "\\gone\\General", "SSID"), "<missing>");
  std::vector<std::string> names;
  wc::profiles::EnumerateProfileNames(&names);
  EXPECT_EQ(names, std::vector<std::string>{"keep"});
  // Names that name no single profile delete nothing.
  for (const char* bad : {"", "keep\\General", "\\", "nothing-here"}) wc::profiles::DeleteRegistryKey(bad, "", FALSE);
  // Had "keep\General" been joined to the path as it stands, one group would be gone and the count
  // would be 3; an empty name would have reached the parent of all profiles.
  EXPECT_EQ(Subkeys(std::string(kRoot) + "\\keep").size(), 4u);
}

// Both lists hold an entry with the same name, so only the group argument decides which one goes.
// The entry's path is AccessControl, then the group, then the name.
TEST_F(ProfileStore, DeletingAnAccessControlEntryTakesItsListByGroup) {
  const std::string acl = "Software\\velmor\\wcpanel\\AccessControl\\";
  SetSz(acl + "Accept\\0000", "Mac Address", "001122334455");
  SetSz(acl + "Deny\\0000", "Mac Address", "66778899aabb");
  wc::profiles::DeleteRegistryKey("0000", "Deny", TRUE);
  EXPECT_EQ(Stored(acl + "Deny\\0000", "Mac Address"), "<missing>");
  EXPECT_EQ(Stored(acl + "Accept\\0000", "Mac Address"), "sz:001122334455");
  // Only the two lists exist; another group reaches nothing.
  wc::profiles::DeleteRegistryKey("0000", "..", TRUE);
  // Taken literally, an entry "Accept" with an empty group would be the whole Accept list, and
  // deleting it would take every entry with it.
  wc::profiles::DeleteRegistryKey("Accept", "", TRUE);
  EXPECT_EQ(Stored(acl + "Accept\\0000", "Mac Address"), "sz:001122334455");
  wc::profiles::DeleteRegistryKey("0000", "Accept", TRUE);
  EXPECT_EQ(Stored(acl + "Accept\\0000", "Mac Address"), "<missing>");
}

// Expects an order that ignores case by comparing lower-case letters: "_" (0x5F) comes before "a"
// (0x61), so "_first" precedes "Alpha". Plain byte order would put "Alpha" first, since "A" is
// 0x41.
TEST_F(ProfileStore, NamesEnumerateInRegistryOrderNotCreationOrder) {
  for (const char* n : {"zulu", "Alpha", "mike", "_first"}) ASSERT_TRUE(wc::profiles::SaveProfile(CWlanProfile(n), ChipFamily::Wlan11g));
  // The enumeration appends to the vector and does not clear it; a caller that reuses one has to
  // empty it first.
  std::vector<std::string> names{"already"};
  wc::profiles::EnumerateProfileNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"already", "_first", "Alpha", "mike", "zulu"}));
}

// The store's own limit is what fits a registry key name: 1 to 260 characters, no backslash, no
// control characters. A backslash would split the name into two nested keys. Bytes above 0x7F are
// accepted, so UTF-8 names work.
TEST_F(ProfileStore, NamesThatCannotBeOneKeyAreNeverWritten) {
  struct Case {
    const char* what;
    std::string name;
    bool saved;
  } cases[] = {
      {"plain", "Office", true},
      {"blanks and punctuation", "Caf\xc3\xa9 2nd floor (5 GHz)", true},
      {"260 characters", std::string(260, 'n'), true},
      {"empty", "", false},
      {"backslash", "home\\work", false},
      {"261 characters", std::string(261, 'n'), false},
      {"300 characters", std::string(300, 'x'), false},
      {"tab", "a\tb", false},
      {"line break", "a\nb", false},
      {"delete character", "a\x7f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes all profiles, because each case expects the list to hold its own name or nothing.
    reg::DeleteKeyTree(reg::HKEY_CURRENT_USER, kRoot);
    CWlanProfile p = Distinct(c.name);
    // BOOL is an integer type, so it is reduced to a bool before being compared with the expected
    // one.
    EXPECT_EQ(wc::profiles::SaveProfile(p, ChipFamily::Wlan11g) != FALSE, c.saved);
    std::vector<std::string> names;
    wc::profiles::EnumerateProfileNames(&names);
    if (c.saved) {
      ASSERT_EQ(names, std::vector<std::string>{c.name});
      CWlanProfile back(c.name);
      wc::profiles::LoadProfile(&back, ChipFamily::Wlan11g);
      EXPECT_EQ(back.m_strSsid, "office-net");
    } else {
      // The message is built only when the check fails, that is, when the list has a first element
      // to show.
      EXPECT_TRUE(names.empty()) << names.front();
    }
  }
}

// The editor is stricter than the store: 33 characters are refused here although the store saves
// up to 260, so longer names written by other means can still be loaded. An empty text means the
// name is fine.
TEST_F(ProfileStore, TheEditorsNameRuleNamesEachProblem) {
  struct Case {
    std::string name;
    const char* problem;
  } cases[] = {
      {"Office", ""},
      {std::string(32, 'a'), ""},
      {"", "Please enter a profile name."},
      {"a\\b", "A profile name cannot contain a backslash (\\)."},
      {"tab\there", "A profile name cannot contain control characters."},
      {std::string(33, 'a'), "A profile name can have at most 32 characters."},
      {std::string(300, 'a'), "A profile name can have at most 32 characters."},
  };
  for (const Case& c : cases) EXPECT_EQ(wc::profiles::ProfileNameProblem(c.name), c.problem) << c.name;
}

// The example profile as another program (or a backup) writes it, imported by
// wcreg: the store loads every value of it.
TEST_F(ProfileStore, TheDocumentedExampleImportedByWcregLoadsWithEveryValue) {
  const std::string file = (dir_ / "office.reg").string();
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before wcreg reads it. Numbers are in hex: 0000092a is 2346, 0000092b is 2347 and
  // 000001f4 is 500.
  std::ofstream(file) << "REGEDIT4\n\n"
                         "[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel\\Profile\\Office\\General]\n"
                         "\"Network Type\"=dword:00000000\n\"SSID\"=\"office-net\"\n\"Channel\"=dword:00000006\n"
                         "\"Tx Rate\"=dword:00000000\n\n"
                         "[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel\\Profile\\Office\\Advanced]\n"
                         "\"PS mode\"=dword:00000000\n\"Preamble\"=dword:00000002\n"
                         "\"Frag. Threshold\"=dword:0000092a\n\"RTS Threshold\"=dword:0000092b\n"
                         "\"RcvAnt\"=dword:00000002\n\"FreqDrift\"=dword:00000000\n\"Power Limit\"=dword:00000004\n\n"
                         "[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel\\Profile\\Office\\Encryption]\n"
                         "\"EncryptMode\"=dword:00000001\n\"AuthenMode\"=dword:00000000\n\"KeyIndex\"=dword:00000000\n"
                         "\"Key 1\"=\"00112233445566778899aabbccddeeff\"\n\"Key 2\"=\"\"\n\"Key 3\"=\"\"\n\"Key 4\"=\"\"\n\n"
                         "[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel\\Profile\\Office\\Misc]\n"
                         "\"Fast Roaming\"=dword:00000000\n\"Radio Measurement\"=dword:00000000\n"
                         "\"NonSering Channel\"=dword:00000000\n\"Duration Limit\"=dword:000001f4\n";
  std::string out, err;
  // Works on the same hkcu.db that SetUp attached to this process, so the load below must see what
  // was written to the file after it was attached.
  ASSERT_EQ(wc::reg::test::Run({WCREG_PATH, "--hkcu", (dir_ / "hkcu.db").string(), "import", file}, &out, &err), 0)
      << err;
  CWlanProfile p("Office");
  wc::profiles::LoadProfile(&p, ChipFamily::Wlan11g);
  EXPECT_EQ(p.m_iNetworkType, 0);
  EXPECT_EQ(p.m_strSsid, "office-net");
  EXPECT_EQ(p.m_iChannel, 6);
  EXPECT_EQ(p.m_iTxRate, 0);
  EXPECT_EQ(p.m_iPsMode, 0);
  EXPECT_EQ(p.m_iPreamble, 2);
  // Differs from the default of 256, as channel 6 differs from 1, so an import that stored nothing
  // could not pass.
  EXPECT_EQ(p.m_iFragThreshold, 2346);
  EXPECT_EQ(p.m_iRtsThreshold, 2347);
  EXPECT_EQ(p.m_iRcvAnt, 2);
  EXPECT_EQ(p.m_iFreqDrift, 0);
  EXPECT_EQ(p.m_iPowerLimit, 4);
  EXPECT_EQ(p.m_iEncryption, 1);
  EXPECT_EQ(p.m_iAuthenMode, 0);
  EXPECT_EQ(p.m_iKeyIndex, 0);
  EXPECT_EQ(p.m_strKey[0], "00112233445566778899aabbccddeeff");
  EXPECT_EQ(p.m_strKey[1], "");
  EXPECT_EQ(p.m_iFastRoaming, 0);
  EXPECT_EQ(p.m_iRadioMeasurement, 0);
  EXPECT_EQ(p.m_iNonServingChannel, 0);
  EXPECT_EQ(p.m_iDurationLimit, 500);
  // Saving it again writes the same 22 values (no Band on an 802.11g card).
  ASSERT_TRUE(wc::profiles::SaveProfile(p, ChipFamily::Wlan11g));
  std::string exported;
  // The export goes through wcreg as well, which shows that the saved values have reached the hive
  // file and are not just held in this process.
  ASSERT_EQ(wc::reg::test::Run({WCREG_PATH, "--hkcu", (dir_ / "hkcu.db").string(), "export",
                                "HKCU\\Software\\velmor\\wcpanel\\Profile\\Office"},
                               &exported, &err),
            0)
      << err;
  // The number must come back as eight lower-case hex digits, the way the imported file had it.
  EXPECT_NE(exported.find("\"Frag. Threshold\"=dword:0000092a"), std::string::npos) << exported;
  EXPECT_NE(exported.find("\"NonSering Channel\"=dword:00000000"), std::string::npos) << exported;
}

}  // namespace
