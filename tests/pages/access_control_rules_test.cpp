// The Access Control page's rules as pure functions: the reading of the driver
// parameters, MAC cells, and what an apply of the table sends and stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/AccessControl.h"

namespace {

using wc::acl::DriverStep;
using wc::acl::RowFault;
using wc::acl::TableRow;
using Mac = wc::drv::MacAddress;

// Only the exact text "0" and an empty value read as not set. The value is not trimmed or parsed
// as a number, so "00", " 0" and even "no" all count as set.
TEST(AccessControlRules, OneReadingOfAccEnableAndAccDeny) {
  struct Case {
    const char* value;
    bool set;
  } cases[] = {{"1", true},  {"0", false}, {"", false},  {"yes", true}, {"2", true},
               {"00", true}, {" 0", true}, {"no", true}, {"-1", true}};
  for (const Case& c : cases) EXPECT_EQ(wc::acl::ParamIsSet(c.value), c.set) << '"' << c.value << '"';
}

// "AccDeny" fails closed: a missing or empty value with access control on reads
// as the default Deny (only the Accept list admits); "0" and "1", which the page
// writes, read as written.
TEST(AccessControlRules, AMissingAccDenyNeverOpensTheAccessPoint) {
  // The reading depends on `enabled` only for the empty value: Deny with access control on, not
  // Deny with it off. "0" and "1" give the same answer both ways, and " 0" is not trimmed to "0",
  // so it falls to Deny.
  struct Case {
    const char* value;
    bool enabled;
    bool deny;
  } cases[] = {{"0", true, false}, {"1", true, true},  {"", true, true},   {"yes", true, true},
               {"0", false, false}, {"1", false, true}, {"", false, false}, {" 0", true, true}};
  for (const Case& c : cases)
    EXPECT_EQ(wc::acl::DefaultIsDeny(c.value, c.enabled), c.deny) << '"' << c.value << "\" " << c.enabled;
}

// The stored "Mac Address": the twelve digits the store is written with, and the
// dashed form the page shows (what a user copies into wcreg).
TEST(AccessControlRules, StoredAddressesInBothForms) {
  struct Case {
    const char* text;
    bool readable;
    // Compared only for readable texts; the unreadable cases leave it zeroed.
    Mac mac;
  } cases[] = {
      {"000cf1102001", true, {0x00, 0x0C, 0xF1, 0x10, 0x20, 0x01}},
      {"000CF1ABCDEF", true, {0x00, 0x0C, 0xF1, 0xAB, 0xCD, 0xEF}},
      {"00-0c-f1-10-20-01", true, {0x00, 0x0C, 0xF1, 0x10, 0x20, 0x01}},
      {"00-0C-F1-AB-CD-EF", true, {0x00, 0x0C, 0xF1, 0xAB, 0xCD, 0xEF}},
      {"", false, {}},
      {"000cf110200", false, {}},
      {"zz0000000000", false, {}},
      {"00:0c:f1:10:20:01", false, {}},
      {"000-c-f1-10-20-01", false, {}},
      {"00-0cf1-10-20-01", false, {}},
      {"000000000000", false, {}},
      {"ff-ff-ff-ff-ff-ff", false, {}},
  };
  for (const Case& c : cases) {
    // Starts as a value that no case expects, so a parser that returned true without filling in
    // the address would fail the comparison below.
    Mac mac{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(wc::acl::ParseStoredMac(c.text, &mac), c.readable) << c.text;
    if (c.readable) {
      EXPECT_EQ(mac, c.mac) << c.text;
    }
  }
  // Writing goes one way only: lower case and no dashes, whichever of the two forms was read.
  EXPECT_EQ(wc::acl::StoredMacText({0x00, 0x0C, 0xF1, 0xAB, 0xCD, 0xEF}), "000cf1abcdef");
}

// A cell is held to a stricter form than a stored entry: twelve digits without dashes are readable
// in the store but are kNotAnAddress here. The fault also separates bad form from a well-formed
// address that no station can have (broadcast, all zero), because the message to the user words
// them differently.
TEST(AccessControlRules, MacCells) {
  struct Case {
    const char* name;
    const char* text;
    RowFault fault;
    Mac mac;
  } cases[] = {
      {"lower case", "00-0c-f1-10-20-01", RowFault::kNone, {0x00, 0x0C, 0xF1, 0x10, 0x20, 0x01}},
      {"upper case", "00-0C-F1-AB-CD-EF", RowFault::kNone, {0x00, 0x0C, 0xF1, 0xAB, 0xCD, 0xEF}},
      {"multicast is a group, still an address", "01-00-5e-00-00-01", RowFault::kNone, {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}},
      {"empty row", "", RowFault::kEmpty, {}},
      {"eleven digits", "001122aabbc", RowFault::kNotAnAddress, {}},
      {"twelve digits without dashes", "001122aabbcc", RowFault::kNotAnAddress, {}},
      {"non-hex pair of 17", "zz-00-00-00-00-00", RowFault::kNotAnAddress, {}},
      {"colons", "00:0c:f1:10:20:01", RowFault::kNotAnAddress, {}},
      {"dashes shifted", "000-c-f1-10-20-01", RowFault::kNotAnAddress, {}},
      {"trailing blank", "00-0c-f1-10-20-0 ", RowFault::kNotAnAddress, {}},
      {"sign inside", "00-+c-f1-10-20-01", RowFault::kNotAnAddress, {}},
      {"eighteen", "00-0c-f1-10-20-011", RowFault::kNotAnAddress, {}},
      {"broadcast", "ff-ff-ff-ff-ff-ff", RowFault::kNotAStation, {}},
      {"broadcast upper", "FF-FF-FF-FF-FF-FF", RowFault::kNotAStation, {}},
      {"all zero", "00-00-00-00-00-00", RowFault::kNotAStation, {}},
  };
  for (const Case& c : cases) {
    Mac mac{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(wc::acl::ParseMacCell(c.text, &mac), c.fault) << c.name;
    if (c.fault == RowFault::kNone) {
      EXPECT_EQ(mac, c.mac) << c.name;
      // Round trip: the text the page would show for a parsed address must itself be accepted as a
      // cell. The output pointer may be null when only the verdict is wanted.
      EXPECT_EQ(wc::acl::ParseMacCell(wc::acl::MacText(mac), nullptr), RowFault::kNone) << c.name;
    }
  }
  EXPECT_EQ(wc::acl::MacText({0x00, 0x0C, 0xF1, 0xAB, 0xCD, 0xEF}), "00-0c-f1-ab-cd-ef");
}

// kA, kB and kC stand for rows in the table, kStored1 and kStored2 for entries already in the list
// that is not shown. They are all distinct, so an address in a result tells which side it came
// from.
const Mac kA{0x00, 0x0C, 0xF1, 0x10, 0x20, 0x01};
const Mac kB{0x00, 0x0C, 0xF1, 0x10, 0x20, 0x02};
const Mac kC{0x00, 0x40, 0x96, 0x10, 0x20, 0x03};
const Mac kStored1{0x00, 0x90, 0x4C, 0x00, 0x00, 0x01};
const Mac kStored2{0x00, 0x90, 0x4C, 0x00, 0x00, 0x02};

// Cuts the entry array at Count; slots beyond it are not part of the list and must not enter a
// comparison.
std::vector<Mac> Macs(const WLAN_ACCESS_LIST& l) { return {l.Entry.begin(), l.Entry.begin() + l.Count}; }
// A stored list of these addresses, entries "0000" on, and then texts that are no address.
wc::acl::StoredList StoredOf(const std::vector<Mac>& macs, const std::vector<std::string>& unreadable = {}) {
  wc::acl::StoredList l;
  for (const Mac& m : macs)
    l.entries.push_back({wc::acl::EntryName(static_cast<int>(l.entries.size())), wc::acl::StoredMacText(m), true, m});
  // The numbering runs on from the addresses: after one address, two such texts become entries 1
  // and 2. They carry false and a zeroed address, which marks them as unreadable.
  for (const std::string& t : unreadable)
    l.entries.push_back({wc::acl::EntryName(static_cast<int>(l.entries.size())), t, false, {}});
  return l;
}

// Two forms of a row: this one writes a valid address as the page shows it, the next takes the
// cell text as it is, so that malformed cells can be given.
TableRow Row(int i, const Mac& m, const char* type) { return {std::to_string(i), wc::acl::MacText(m), type}; }
TableRow Row(int i, const char* text, const char* type) { return {std::to_string(i), text, type}; }

// In these steps mode 0 is access control off, mode 1 puts the Accept list in force and mode 2 the
// Deny list. Steps are compared whole, so a list step must carry 0 as its second value.
constexpr DriverStep kMode0{DriverStep::kMode, 0}, kMode1{DriverStep::kMode, 1}, kMode2{DriverStep::kMode, 2},
    kAcceptSent{DriverStep::kAcceptList, 0}, kDenySent{DriverStep::kDenyList, 0};

// Default x enabled x rows of each type x the stored other list.
TEST(AccessControlRules, WhatAnApplySendsAndStores) {
  // The default policy picks the list shown and in force: Deny shows the Accept list (mode 1),
  // Accept shows the Deny list (mode 2). Rows of the other type are moves. The expected steps put
  // the list in force first, then its mode, and the other list last and only if a row moved to it.
  struct Case {
    const char* name;
    bool deny;  // default policy Deny
    bool enabled;
    std::vector<TableRow> rows;
    std::vector<Mac> storedOther;  // the list not shown, loaded when a row moves to it
    std::vector<DriverStep> steps;
    int modeInForce;
    std::vector<Mac> accept, deny_;
    // True also for a list that ends up empty: with the default Deny and only blank rows, the
    // empty Accept list is still stored, so that earlier entries do not survive.
    bool storeAccept, storeDeny;
    // One load serves all moves: kB and kC both moving to Deny still give 1. A faulty row does not
    // count as a move, so the all-zero address marked "Accept" leaves it at 0.
    int loads;  // loads of the other list
    // Faults in row order. Blank rows are skipped without a fault.
    std::vector<RowFault> notApplied;
  } cases[] = {
      {"default Accept, three rows: the Deny list in force",
       false, true, {Row(1, kA, "Deny"), Row(2, kB, "Deny"), Row(3, kC, "Deny")}, {kStored1},
       {kDenySent, kMode2}, 2, {}, {kA, kB, kC}, false, true, 0, {}},
      {"default Deny, no rows: an empty Accept list, no station in",
       true, true, {Row(1, "", "Accept"), Row(2, "", "Accept")}, {kStored1},
       {kAcceptSent, kMode1}, 1, {}, {}, true, false, 0, {}},
      {"default Accept, no rows: an empty Deny list, every station in",
       false, true, {}, {}, {kDenySent, kMode2}, 2, {}, {}, false, true, 0, {}},
      {"default Accept, a row moved to Accept: appended after the stored ones, Deny still in force",
       false, true, {Row(1, kA, "Deny"), Row(2, kB, "Accept")}, {kStored1, kStored2},
       {kDenySent, kMode2, kAcceptSent}, 2, {kStored1, kStored2, kB}, {kA}, true, true, 1, {}},
      {"default Deny, a row moved to Deny: the Accept list stays in force",
       true, true, {Row(1, kA, "Accept"), Row(2, kB, "Deny"), Row(3, kC, "Deny")}, {kStored1},
       {kAcceptSent, kMode1, kDenySent}, 1, {kA}, {kStored1, kB, kC}, true, true, 1, {}},
      {"a moved address already in the other list is not added again",
       false, true, {Row(1, kStored1, "Accept")}, {kStored1}, {kDenySent, kMode2, kAcceptSent}, 2,
       {kStored1}, {}, true, true, 1, {}},
      {"duplicates of the shown type count once",
       false, true, {Row(1, kA, "Deny"), Row(2, kB, "Deny"), Row(3, kA, "Deny")}, {}, {kDenySent, kMode2}, 2, {},
       {kA, kB}, false, true, 0, {}},
      {"disabled: mode 0 only, nothing stored",
       false, false, {Row(1, kA, "Deny")}, {kStored1}, {kMode0}, 0, {}, {}, false, false, 0, {}},
      {"disabled with the default Deny",
       true, false, {}, {}, {kMode0}, 0, {}, {}, false, false, 0, {}},
      {"rows that are no address are left out and named",
       false, true,
       {Row(1, kA, "Deny"), Row(2, "001122aabbc", "Deny"), Row(3, "zz-00-00-00-00-00", "Deny"),
        Row(4, "00:0c:f1:10:20:01", "Deny"), Row(5, "ff-ff-ff-ff-ff-ff", "Deny"), Row(6, "00-00-00-00-00-00", "Accept"),
        Row(7, kB, "Deny")},
       {kStored1}, {kDenySent, kMode2}, 2, {}, {kA, kB}, false, true, 0,
       {RowFault::kNotAnAddress, RowFault::kNotAnAddress, RowFault::kNotAnAddress, RowFault::kNotAStation,
        RowFault::kNotAStation}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int loads = 0;
    // The other list comes through a callback so that the plan can fetch it only when needed; the
    // counter shows when it did.
    const wc::acl::ApplyPlan plan = wc::acl::PlanApply(c.rows, c.deny, c.enabled, [&] {
      ++loads;
      return StoredOf(c.storedOther);
    });
    EXPECT_EQ(plan.steps, c.steps);
    EXPECT_EQ(plan.modeInForce, c.modeInForce);
    EXPECT_EQ(Macs(plan.accept), c.accept);
    EXPECT_EQ(Macs(plan.deny), c.deny_);
    EXPECT_EQ(plan.storeAccept, c.storeAccept);
    EXPECT_EQ(plan.storeDeny, c.storeDeny);
    EXPECT_EQ(loads, c.loads);
    std::vector<RowFault> faults;
    for (const auto& r : plan.notApplied) faults.push_back(r.fault);
    EXPECT_EQ(faults, c.notApplied);
  }
}

// The other list is full: a moved station that does not fit is named and stays
// in the list it was in (it must not leave one list without reaching the other);
// the rest of the apply goes on.
TEST(AccessControlRules, AMoveIntoAFullListLeavesTheStationWhereItWas) {
  std::vector<Mac> full;
  // 128 distinct addresses, exactly the capacity. They begin with 0x02, so none equals kA, kB or
  // kC.
  for (int i = 0; i < 128; ++i) full.push_back({0x02, 0, 0, 0, 0, static_cast<BYTE>(i)});
  // Row 1 stays in the Deny list, row 2 needs a free slot in the Accept list, and row 3 is already
  // there, so it needs none. Only row 2 may be reported.
  const wc::acl::ApplyPlan plan = wc::acl::PlanApply(
      {Row(1, kA, "Deny"), Row(2, kB, "Accept"), Row(3, full[5], "Accept")}, false, true,
      [&] { return StoredOf(full); });
  ASSERT_EQ(plan.notApplied.size(), 1u);
  EXPECT_EQ(plan.notApplied[0].index, "2");
  EXPECT_EQ(plan.notApplied[0].fault, RowFault::kListFull);
  EXPECT_EQ(plan.accept.Count, 128u) << "the stored list is sent and kept whole";
  // The row says "Accept", yet kB is put back into the Deny list; otherwise the apply would store
  // a Deny list without it and the station would be admitted.
  EXPECT_EQ(Macs(plan.deny), (std::vector<Mac>{kA, kB})) << "kB stays denied";
  EXPECT_EQ(plan.steps, (std::vector<DriverStep>{kDenySent, kMode2, kAcceptSent}));
  // More than 128 in the store: the driver gets 128, the rest is stored again as it was.
  std::vector<Mac> over = full;
  // 72 more make 200 stored. The different first byte keeps them apart from the first 128, so none
  // is dropped as a duplicate.
  for (int i = 0; i < 72; ++i) over.push_back({0x06, 0, 0, 0, 1, static_cast<BYTE>(i)});
  const wc::acl::ApplyPlan cut = wc::acl::PlanApply({Row(1, kC, "Accept")}, false, true, [&] { return StoredOf(over); });
  EXPECT_EQ(cut.accept.Count, 128u);
  // 200 stored less the 128 sent leaves 72 to write back; without them, storing the list would cut
  // it to what the driver can hold.
  EXPECT_EQ(cut.otherKeep.size(), 72u);
  ASSERT_EQ(cut.notApplied.size(), 1u);
  EXPECT_EQ(Macs(cut.deny), std::vector<Mac>{kC});
}

// The other list, loaded for a move, holds entries the user never saw (no
// address): they are stored again as they were. If it cannot be read at all the
// apply stores nothing.
TEST(AccessControlRules, TheOtherListKeepsWhatTheUserDidNotSee) {
  // The default is Accept, so the Deny list is shown and the row moves kA to the Accept list. The
  // two unreadable entries take no slot in the list sent; their texts travel separately in
  // otherKeep.
  const wc::acl::ApplyPlan plan = wc::acl::PlanApply({Row(1, kA, "Accept")}, false, true,
                                                     [&] { return StoredOf({kStored1}, {"zz0000000000", ""}); });
  EXPECT_EQ(Macs(plan.accept), (std::vector<Mac>{kStored1, kA}));
  EXPECT_EQ(plan.otherKeep, (std::vector<std::string>{"zz0000000000", ""}));
  EXPECT_TRUE(plan.otherFailure.empty());

  wc::acl::StoredList unreadable;
  unreadable.error = ERROR_BUSY;
  unreadable.failure = "hkcu.db: store busy";
  const wc::acl::ApplyPlan refused =
      wc::acl::PlanApply({Row(1, kA, "Accept")}, false, true, [&] { return unreadable; });
  EXPECT_EQ(refused.otherFailure, "hkcu.db: store busy");
  // Neither list is stored, not even the Deny list that was shown: storing it without kA while the
  // Accept list cannot take kA would lose the station from both. With no steps either, the driver
  // keeps what it has.
  EXPECT_FALSE(refused.storeAccept);
  EXPECT_FALSE(refused.storeDeny);
  EXPECT_TRUE(refused.steps.empty());
}

// The heading is singular for one row and plural for several, and lines are joined by CR LF with
// none at the end. kNotAStation has two wordings, chosen by the address itself: broadcast or
// all-zero. Only text that is no address is quoted.
TEST(AccessControlRules, TheMessageNamesEachRowAndWhy) {
  EXPECT_EQ(wc::acl::NotAppliedText({}), "");
  const std::string one = wc::acl::NotAppliedText({{"3", "001122aabbc", RowFault::kNotAnAddress}});
  EXPECT_EQ(one,
            "This row was not applied:\r\nRow 3: \"001122aabbc\" is not a MAC address (six pairs of hexadecimal "
            "digits separated by \"-\").");
  const std::string more = wc::acl::NotAppliedText({{"5", "ff-ff-ff-ff-ff-ff", RowFault::kNotAStation},
                                                   {"6", "00-00-00-00-00-00", RowFault::kNotAStation},
                                                   {"9", "00-0c-f1-10-20-01", RowFault::kListFull}});
  EXPECT_EQ(more,
            "These rows were not applied:\r\n"
            "Row 5: ff-ff-ff-ff-ff-ff is the broadcast address, which no station has.\r\n"
            "Row 6: 00-00-00-00-00-00 is the all-zero address, which no station has.\r\n"
            "Row 9: 00-0c-f1-10-20-01 does not fit: the list it moves to holds 128 addresses. It stays where it was.");
}

}  // namespace
