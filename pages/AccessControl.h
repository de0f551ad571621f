// The Access Control page (dialog 195, access-point mode): which stations may
// associate. Access control is off or on; the default policy accepts or denies
// every station, and the table lists up to 128 addresses that are the
// exceptions to it. With the default Accept the Deny list is in force, with the
// default Deny the Accept list. Apply stores the lists through the main window
// (WM_ACL_STORE) and the state in the driver parameters "AccEnable" and
// "AccDeny", and then hands the driver what was stored. Created on the heap by
// the main window with itself and the adapter.
//
// The page shows what is stored: each time it is shown and whenever the adapter
// changes it reads the flags of the card and the list from the store again, and
// what the user has not applied never reaches the driver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/CellEditList.h"
#include "driver/WlanRecords.h"
#include "pages/WcPage.h"
#include "profiles/AclStore.h"

class CWlanAdapter;

// The page's rules, apart from the page: pure functions, also used by the main
// window where it applies the stored lists.
namespace wc::acl {

// Why a row of the table is not applied.
enum class RowFault {
  kNone,
  kEmpty,         // no text: an unused row, nothing to apply
  kNotAnAddress,  // not six pairs of hexadecimal digits separated by "-"
  kNotAStation,   // the broadcast or the all-zero address: no station has it
  kListFull,      // the list it moves to holds 128 addresses already
};

// A MAC cell's text as an address: exactly six pairs of hexadecimal digits (either
// case) separated by "-".
RowFault ParseMacCell(const std::string& text, wc::drv::MacAddress* mac);

struct TableRow {
  std::string index;  // "Index" column: the row's number as shown
  std::string mac;    // "MAC Address"
  std::string type;   // "Accept / Deny"
};

struct RowNotApplied {
  std::string index;
  std::string mac;
  RowFault fault = RowFault::kNone;
};

// One driver request of an apply, in order.
struct DriverStep {
  enum Kind { kMode, kAcceptList, kDenyList } kind;
  int mode = 0;  // kMode: 0 off, 1 Accept list in force, 2 Deny list in force
  bool operator==(const DriverStep&) const = default;
};

struct ApplyPlan {
  WLAN_ACCESS_LIST accept;
  WLAN_ACCESS_LIST deny;
  bool storeAccept = false;  // each list stored is then handed to the driver as stored
  bool storeDeny = false;
  // Entries of the other list that could not be read (or lay past 128): stored
  // again after its addresses as they were, since the user never saw them.
  std::vector<std::string> otherKeep;
  std::vector<DriverStep> steps;
  int modeInForce = 0;  // the mode the driver is left in
  std::vector<RowNotApplied> notApplied;
  // The other list could not be read: nothing may be stored (it would be lost).
  std::string otherFailure;
};

// What an apply of the table stores and then sends. Rows of the shown list's
// type go into that list in table order; a row of the other type moves its
// station to the other list, which is then loaded once (loadOther) and gets it
// appended; a station that does not fit there stays in the shown list. An
// address appears once in a list. The list in force for the default (Deny list
// for the default Accept, Accept list for the default Deny) is always stored and
// sent, empty too, and before the mode, so that the driver never enforces the
// new mode with an old list; the other list only when a row moved to it, after
// the mode (it is not in force). Disabled: only mode 0, and no list is sent or
// stored (the stored lists wait for the next enable). Rows that are not applied
// are listed with the reason.
ApplyPlan PlanApply(const std::vector<TableRow>& rows, bool denyByDefault, bool enabled,
                    const std::function<StoredList()>& loadOther);

// The text telling the user which rows were not applied and why ("" for none).
std::string NotAppliedText(const std::vector<RowNotApplied>& rows);

}  // namespace wc::acl

class CAccessControl : public CWcPage {
 public:
  enum { IDD = 195 };
  // The table always has this many rows while access control is on.
  static constexpr int kRows = 128;

  CAccessControl(CWnd* mainWnd, CWlanAdapter* adapter);

  // ---- set by the main window ----
  // The next activation hands the stored state to the driver once.
  BOOL m_bApplyPending = FALSE;
  // A station to put into the table (WM_ACL_ADD_STATION); the flag stays until the
  // station was shown (or found no room), also across activations while access
  // control is off.
  std::string m_strStationToAdd;
  BOOL m_bAddPending = FALSE;
  // Set with the station to add: if set when the dialog is made, Apply reads "Save".
  BOOL m_bCreatedForAdd = FALSE;
  // Entry count of the list the main window loaded last for the page.
  int m_nEntryCount = 0;

  // ---- the page's state ----
  int m_iEnabled = 0;  // radio group 1489: 0 Disable, 1 Enable
  int m_iDeny = 0;     // radio group 1481: 0 Accept, 1 Deny (the default policy)
  CCellEditList m_list;

  // The list shown for the current default: "Deny" with the default Accept.
  const char* ShownListName() const { return m_iDeny ? wc::acl::kAcceptList : wc::acl::kDenyList; }
  // The rows of the table as they read now.
  std::vector<wc::acl::TableRow> TableRows() const;
  // The stored entries the first rows of the table show, in order.
  const std::vector<wc::acl::StoredEntry>& ShownEntries() const { return m_shownEntries; }

  // The main window handed the stored state to the driver (a card opened, the
  // radio came on): a page on screen shows the store again at once; the next
  // activation shows it and hands it to the driver once more.
  void StoredStateApplied();

  void SetAdapter(CWlanAdapter* adapter) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override;

  // The handlers of the buttons.
  void OnDisable();
  void OnEnable();
  void OnDefaultAccept();
  void OnDefaultDeny();
  void OnDelete();
  void OnApply();

 private:
  // Step lists of the page: show what is stored, show the table, switch off,
  // switch on, apply.
  void ShowStored();
  void ShowTable(BOOL withStation);
  void DisableAccessControl();
  void EnableAccessControl();
  void Apply();
  void PlaceStation();
  // The list store of the main window (WM_ACL_STORE).
  wc::acl::StoredList LoadList(const char* name);
  LONG SaveList(const char* name, const WLAN_ACCESS_LIST& list, const std::vector<std::string>& keep,
                std::string* failure);
  LONG DeleteEntry(const char* name, const wc::acl::StoredEntry& entry, std::string* failure);
  // The driver gets the stored flags and list (EnforceStored through the page's store).
  void EnforceStored();
  // Messages for the user, shown once the handler that found them has returned.
  void Notify(std::string text);
  LRESULT OnShowNotices(WPARAM, LPARAM);

  std::vector<wc::acl::StoredEntry> m_shownEntries;
  std::vector<std::string> m_notices;
  BOOL m_bNoticePosted = FALSE;
};
