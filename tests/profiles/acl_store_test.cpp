// The access-control store: what a load makes of hand-written entries (both
// address forms, gaps, values that are no address), a save with and without the
// trim and with entries kept as they are, a delete that addresses an entry by
// what it holds, and failures that name the file and the cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/registry/registry.h"
#include "profiles/AclStore.h"
#include "tests/profiles/RefusingStore.h"

namespace {

namespace reg = wc::reg;
using Mac = wc::drv::MacAddress;

// Put writes below this key and LoadList("Deny") reads the list back, so the path has to stay the
// one the store itself uses for "Deny".
constexpr char kDenyKey[] = "Software\\velmor\\wcpanel\\AccessControl\\Deny";

// Each test works on its own hive files: SetUp points both roots into a temporary folder and
// TearDown removes that folder, so nothing stored by one test reaches the next.
class AclStoreModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the path, which is why TearDown has to empty it.
    dir_ = std::filesystem::temp_directory_path() / ("wcpanel-acl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(reg::SetHiveFile(reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string()), ERROR_SUCCESS);
    ASSERT_EQ(reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string()), ERROR_SUCCESS);
  }
  void TearDown() override {
    reg::SetHiveFile(reg::HKEY_CURRENT_USER, "");
    reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, "");
    // With an error code passed in, a folder that cannot be removed does not throw out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Writes through the registry layer instead of SaveList, so a test can set up gaps and malformed
  // texts. A failed assertion here returns from Put only; the calling test goes on.
  static void Put(const std::string& name, const std::string& text) {
    ASSERT_EQ(reg::WriteString(reg::HKEY_CURRENT_USER, std::string(kDenyKey) + "\\" + name, "Mac Address", text),
              ERROR_SUCCESS);
  }
  // name -> text, in the store's order.
  static std::vector<std::pair<std::string, std::string>> Entries() {
    std::vector<std::pair<std::string, std::string>> out;
    // The load's error is not looked at here, so a failed load shows up only as a difference in
    // the entries.
    for (const auto& e : wc::acl::LoadList("Deny").entries) out.emplace_back(e.name, e.text);
    return out;
  }
  // Count doubles as the next free index: two addresses fill Entry[0] and Entry[1] and leave Count
  // at 2. The addresses must fit into Entry.
  static WLAN_ACCESS_LIST List(std::vector<Mac> macs) {
    WLAN_ACCESS_LIST l;
    for (const Mac& m : macs) l.Entry[l.Count++] = m;
    return l;
  }
  std::filesystem::path dir_;
};

// As stored text this is 000cf1102001; kB differs only in the last digit.
const Mac kA{0x00, 0x0C, 0xF1, 0x10, 0x20, 0x01};
const Mac kB{0x00, 0x0C, 0xF1, 0x10, 0x20, 0x02};

TEST_F(AclStoreModule, ALoadReadsBothFormsAndKeepsWhatIsNoAddress) {
  Put("0000", "000cf1102001");
  Put("0003", "00-0c-f1-10-20-02");  // as the page shows it, written by hand
  Put("0007", "zz0000000000");
  // This key has no "Mac Address" value at all, yet it still counts as an entry, with an empty
  // text and no address.
  ASSERT_EQ(reg::WriteDword(reg::HKEY_CURRENT_USER, std::string(kDenyKey) + "\\0009", "Index", 9), ERROR_SUCCESS);
  const wc::acl::StoredList l = wc::acl::LoadList("Deny");
  ASSERT_EQ(l.error, ERROR_SUCCESS);
  ASSERT_EQ(l.entries.size(), 4u);
  EXPECT_EQ(l.entries[1], (wc::acl::StoredEntry{"0003", "00-0c-f1-10-20-02", true, kB}));
  EXPECT_EQ(l.entries[2], (wc::acl::StoredEntry{"0007", "zz0000000000", false, {}}));
  EXPECT_EQ(l.entries[3], (wc::acl::StoredEntry{"0009", "", false, {}}));
  // Only 0000 and 0003 parse, so they close up to indexes 0 and 1; 0007 and 0009 make up the two
  // left out.
  const WLAN_ACCESS_LIST a = l.Addresses();
  ASSERT_EQ(a.Count, 2u);
  EXPECT_EQ(a.Entry[0], kA);
  EXPECT_EQ(a.Entry[1], kB);
  EXPECT_EQ(l.LeftOut(), 2);
  EXPECT_TRUE(wc::acl::LoadList("Accept").entries.empty()) << "a list never stored is empty";
}

TEST_F(AclStoreModule, ASaveNumbersFromZeroKeepsTextsAndTrimsTheRest) {
  Put("0000", "000cf1102009");
  Put("0005", "000cf1102005");
  Put("extra", "000cf1102006");
  std::string failure;
  // Without the trim only the written keys change.
  ASSERT_EQ(wc::acl::SaveList("Deny", List({kA}), {}, false, &failure), ERROR_SUCCESS);
  // kA took number 0000 and replaced the address ending in 09 there.
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{
                           {"0000", "000cf1102001"}, {"0005", "000cf1102005"}, {"extra", "000cf1102006"}}));
  // Kept texts are numbered after the addresses: kA gets 0000, kB 0001 and the kept text 0002,
  // while 0005 and extra go.
  ASSERT_EQ(wc::acl::SaveList("Deny", List({kA, kB}), {"zz0000000000"}, true, &failure), ERROR_SUCCESS);
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{
                           {"0000", "000cf1102001"}, {"0001", "000cf1102002"}, {"0002", "zz0000000000"}}));
  DWORD index = 0;
  reg::ReadDword(reg::HKEY_CURRENT_USER, std::string(kDenyKey) + "\\0002", "Index", &index);
  EXPECT_EQ(index, 2u);
}

TEST_F(AclStoreModule, ADeleteRemovesOnlyTheEntryThatStillHoldsWhatWasShown) {
  Put("0000", "000cf1102002");
  Put("0005", "000cf1102003");
  std::string failure;
  const std::string shown = "000cf1102003";
  const std::string other = "000cf1102009";
  // Entry 0005 holds the address ending in 03, not 09, so the delete is refused and both entries
  // stay.
  EXPECT_EQ(wc::acl::DeleteEntry("Deny", "0005", &other, &failure), ERROR_KEY_DELETED) << "it changed meanwhile";
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_EQ(wc::acl::DeleteEntry("Deny", "0005", &shown, &failure), ERROR_SUCCESS);
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{{"0000", "000cf1102002"}}))
      << "no renumbering";
  EXPECT_EQ(wc::acl::DeleteEntry("Deny", "0004", nullptr, &failure), ERROR_SUCCESS) << "a missing entry is silent";
  // A name with a backslash could lead to another key, so it is rejected, as is a list name that
  // climbs out of the access-control key below.
  for (const char* bad : {"", "0000\\..\\0001"})
    EXPECT_EQ(wc::acl::DeleteEntry("Deny", bad, nullptr, &failure), ERROR_INVALID_PARAMETER) << bad;
  EXPECT_EQ(wc::acl::DeleteEntry("..\\..\\Profile", "office", nullptr, &failure), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(AclStoreModule, AStoreThatRefusesWritesIsNamedWithTheCause) {
  // The entry has to be stored before RefusingStore is made, since every later write fails.
  Put("0000", "000cf1102002");
  RefusingStore refusing(reg::HKEY_CURRENT_USER);
  std::string failure;
  EXPECT_EQ(wc::acl::SaveList("Deny", List({kA}), {}, true, &failure), ERROR_CANTWRITE);
  EXPECT_EQ(failure, refusing.file() + ": store file cannot be written");
  // Cleared so that the next check sees the delete's own message and not the one left by the save.
  failure.clear();
  EXPECT_EQ(wc::acl::DeleteEntry("Deny", "0000", nullptr, &failure), ERROR_CANTWRITE);
  EXPECT_NE(failure.find(refusing.file()), std::string::npos) << failure;
  // Reading goes on, and nothing changed.
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{{"0000", "000cf1102002"}}));
  // The same save now succeeds, which ties the earlier failure to the read-only file. The
  // destructor's second Restore does nothing.
  refusing.Restore();
  EXPECT_EQ(wc::acl::SaveList("Deny", List({kA}), {}, true, &failure), ERROR_SUCCESS);
}

}  // namespace
