/*
 * Edits the access point's Accept and Deny lists and keeps driver and store in line with them. The
 * table shows one list at a time, chosen by the default for unlisted stations: Deny shows the
 * Accept list, Accept the Deny list. Apply turns the rows into a plan with PlanApply, which
 * touches neither driver nor window, then carries out its steps and saves the lists. The store is
 * reached through messages to the main window. Texts for the user are queued and shown after the
 * running handler has returned.
 */
#include "pages/AccessControl.h"

#include <algorithm>
#include <cstdlib>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "res/dialog_195_access_control.h"
#include "res/messages.h"

using namespace wc::res;

namespace wc::acl {

// Any text other than "" and "0" counts as set, even "00".
bool ParamIsSet(const std::string& value) { return !value.empty() && value != "0"; }

std::string MacText(const wc::drv::MacAddress& m) {
  return wc::Format("%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Searches just the first Count entries; what lies behind them is not part of the list.
bool Contains(const WLAN_ACCESS_LIST& list, const wc::drv::MacAddress& mac) {
  return std::find(list.Entry.begin(), list.Entry.begin() + list.Count, mac) != list.Entry.begin() + list.Count;
}

}  // namespace

// Accepts exactly 17 characters: six pairs of digits, in either case, and five dashes. Pair 2, for
// example, sits at positions 6 and 7 with its dash at 8. The result is written on success alone,
// and mac may be null when just the verdict is wanted.
RowFault ParseMacCell(const std::string& text, wc::drv::MacAddress* mac) {
  if (text.empty()) return RowFault::kEmpty;
  if (text.size() != 17) return RowFault::kNotAnAddress;
  wc::drv::MacAddress m{};
  for (int i = 0; i < 6; ++i) {
    const int hi = HexValue(text[3 * i]), lo = HexValue(text[3 * i + 1]);
    if (hi < 0 || lo < 0 || (i < 5 && text[3 * i + 2] != '-')) return RowFault::kNotAnAddress;
    m[i] = static_cast<BYTE>(hi * 16 + lo);
  }
  const bool zero = std::all_of(m.begin(), m.end(), [](BYTE b) { return b == 0x00; });
  const bool broadcast = std::all_of(m.begin(), m.end(), [](BYTE b) { return b == 0xFF; });
  if (zero || broadcast) return RowFault::kNotAStation;
  if (mac) *mac = m;
  return RowFault::kNone;
}

// Works out what Apply has to do without doing it. Blank rows are skipped, faulty ones are
// reported by row, and the remaining rows go to the list that their type names.
ApplyPlan PlanApply(const std::vector<TableRow>& rows, bool denyByDefault, bool enabled,
                    const std::function<WLAN_ACCESS_LIST()>& loadOther) {
  ApplyPlan plan;
  if (!enabled) {
    // Off: the driver lets every station in; the stored lists stay as they are.
    plan.steps = {{DriverStep::kMode, 0}};
    plan.modeInForce = 0;
    return plan;
  }
  // The default Deny shows the Accept list, the default Accept the Deny list.
  WLAN_ACCESS_LIST& shown = denyByDefault ? plan.accept : plan.deny;
  // Both names refer to lists inside the plan, so adding a row below fills the plan itself.
  WLAN_ACCESS_LIST& other = denyByDefault ? plan.deny : plan.accept;
  bool otherLoaded = false;
  for (const TableRow& row : rows) {
    wc::drv::MacAddress mac{};
    const RowFault fault = ParseMacCell(row.mac, &mac);
    if (fault == RowFault::kEmpty) continue;
    if (fault != RowFault::kNone) {
      plan.notApplied.push_back({row.index, row.mac, fault});
      continue;
    }
    // A row marked "Accept" belongs to the Accept list, any other to the Deny list.
    const bool ofShownType = (row.type == kAcceptList) == denyByDefault;
    WLAN_ACCESS_LIST* target = &shown;
    if (!ofShownType) {
      // The list not on show is loaded once, at the first row that moves to it. Moved rows are
      // then added to its stored entries; starting from an empty list would wipe those when the
      // plan is saved.
      if (!otherLoaded) {
        other = loadOther ? loadOther() : WLAN_ACCESS_LIST{};
        // Keeps Contains and the append below within the Entry array.
        other.Count = std::min<DWORD>(other.Count, WLAN_ACCESS_LIST::kMax);
        otherLoaded = true;
      }
      target = &other;
    }
    // A repeated address is dropped without a report, and this is tested before the size, so a
    // duplicate is no fault even when the list is full.
    if (Contains(*target, mac)) continue;
    if (target->Count >= WLAN_ACCESS_LIST::kMax) {
      plan.notApplied.push_back({row.index, row.mac, RowFault::kListFull});
      continue;
    }
    target->Entry[target->Count++] = mac;
  }
  // Mode 1 goes with the Accept list and mode 2 with the Deny list; 0 is off.
  const int shownMode = denyByDefault ? 1 : 2;
  const int otherMode = denyByDefault ? 2 : 1;
  auto listStep = [](int mode) { return mode == 1 ? DriverStep::kAcceptList : DriverStep::kDenyList; };
  // The other list goes first because each list is sent under its own mode and the last mode set
  // stays in force. With default Deny and one row moved to Deny, the steps are mode 2, Deny list,
  // mode 1, Accept list.
  if (other.Count > 0) {
    plan.steps.push_back({DriverStep::kMode, otherMode});
    plan.steps.push_back({listStep(otherMode), 0});
  }
  plan.steps.push_back({DriverStep::kMode, shownMode});
  plan.steps.push_back({listStep(shownMode), 0});
  plan.modeInForce = shownMode;
  // The shown list is stored even when empty, so that clearing all rows clears the store. The
  // other one is stored just when it has entries, which it can have only after being loaded above.
  plan.storeAccept = denyByDefault || plan.accept.Count > 0;
  plan.storeDeny = !denyByDefault || plan.deny.Count > 0;
  return plan;
}

// Returns an empty text when there is nothing to report, and Notify drops that.
std::string NotAppliedText(const std::vector<RowNotApplied>& rows) {
  if (rows.empty()) return {};
  std::string text = rows.size() == 1 ? "This row was not applied:" : "These rows were not applied:";
  for (const RowNotApplied& r : rows) {
    text += "\r\nRow " + r.index + ": ";
    switch (r.fault) {
      case RowFault::kNotAnAddress:
        text += "\"" + r.mac + "\" is not a MAC address (six pairs of hexadecimal digits separated by \"-\").";
        break;
      case RowFault::kNotAStation:
        // This fault is given for two addresses only, so a text of nothing but zeros and dashes is
        // the all-zero one and anything else is broadcast.
        text += r.mac + " is the " +
                std::string(r.mac.find_first_not_of("0-") == std::string::npos ? "all-zero" : "broadcast") +
                " address, which no station has.";
        break;
      case RowFault::kListFull:
        text += r.mac + " does not fit: the list it moves to holds 128 addresses.";
        break;
      default:
        text += r.mac;
        break;
    }
  }
  return text;
}

}  // namespace wc::acl

namespace {

// The sample texts whose widths size the three columns.
constexpr const char* kColumnSamples[] = {"1234", "00-00-00-00-00-00", "12345678900"};
constexpr int kColumnPadding = 35;
// Shows the notices collected while a handler ran.
constexpr UINT kShowNotices = WM_APP + 1;

}  // namespace

CAccessControl::CAccessControl(CWnd* mainWnd, CWlanAdapter* adapter) : CWcPage(IDD) {
  m_pMainWnd = mainWnd;
  m_pAdapter = adapter;
  ON_BN_CLICKED(IDC_ACL_DISABLE, &CAccessControl::OnDisable);
  ON_BN_CLICKED(IDC_ACL_ENABLE, &CAccessControl::OnEnable);
  ON_BN_CLICKED(IDC_ACL_ACCEPT, &CAccessControl::OnDefaultAccept);
  ON_BN_CLICKED(IDC_ACL_DENY, &CAccessControl::OnDefaultDeny);
  ON_BN_CLICKED(IDC_ACL_DELETE, &CAccessControl::OnDelete);
  ON_BN_CLICKED(IDC_ACL_APPLY, &CAccessControl::OnApply);
  ON_MESSAGE(kShowNotices, &CAccessControl::OnShowNotices);
}

void CAccessControl::SetAdapter(CWlanAdapter* adapter) {
  // -1 equals none of the real modes, so OnDelete sends no list to a different card until a mode
  // is known for it. The comparison has to come before the base class call, while the old pointer
  // is still there.
  if (adapter != m_pAdapter) m_iAppliedMode = -1;
  CWcPage::SetAdapter(adapter);
}

void CAccessControl::DoDataExchange(CDataExchange* dx) {
  CWcPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_ACL_LIST, m_list);
  // DDX_Radio stores the position of the checked button in its group: 0 is Disable and 1 Enable
  // here, 0 Accept and 1 Deny in the next group.
  DDX_Radio(dx, IDC_ACL_DISABLE, m_iEnabled);
  DDX_Radio(dx, IDC_ACL_ACCEPT, m_iDeny);
}

BOOL CAccessControl::OnInitDialog() {
  CWcPage::OnInitDialog();
  // Makes the first OnSetActive hand the stored settings to the driver without a click from the
  // user.
  m_bApplyPending = TRUE;
  if (m_bCreatedForAdd) SetDlgItemText(IDC_ACL_APPLY, "Save");
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT |
                          LVS_EX_ONECLICKACTIVATE);
  // The first column is left-aligned whatever it asks for, as list views show it.
  const char* headings[] = {"Index", "MAC Address", "Accept / Deny"};
  for (int c = 0; c < 3; ++c) {
    m_list.InsertColumn(c, headings[c], c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT);
    m_list.SetColumnWidth(c, m_list.GetStringWidth(kColumnSamples[c]) + kColumnPadding);
  }
  m_list.SetColumnKindRule([](int column) {
    return column == 0 ? CCellEditList::COLUMN_READ_ONLY
                       : column == 2 ? CCellEditList::COLUMN_CHOICE : CCellEditList::COLUMN_TEXT;
  });
  if (m_pAdapter) {
    std::string enabled, deny;
    m_pAdapter->ReadDriverParam("AccEnable", &enabled, FALSE);
    m_pAdapter->ReadDriverParam("AccDeny", &deny, FALSE);
    m_iEnabled = wc::acl::ParamIsSet(enabled) ? 1 : 0;
    m_iDeny = wc::acl::ParamIsSet(deny) ? 1 : 0;
    // What the main window applied from the same parameters when the card was opened.
    m_iAppliedMode = m_iEnabled ? (m_iDeny ? 1 : 2) : 0;
  }
  UpdateData(FALSE);
  return TRUE;
}

BOOL CAccessControl::OnSetActive() {
  CWcPage::OnSetActive();
  // With a pending apply, EnableAccessControl applies the lists and clears the flag itself, so the
  // test below finds it set just on the other branch.
  if (m_iEnabled) EnableAccessControl();
  else DisableAccessControl();
  if (m_bApplyPending && Ready()) {
    // Still pending: access control is off.
    m_pAdapter->SetApAcMode(0);
    m_iAppliedMode = 0;
  }
  m_bApplyPending = FALSE;
  return TRUE;
}

// Asks the main window for a stored list; code 2 loads, 1 saves and 3 deletes one entry. The
// request lives on this stack frame, so the message has to be handled before SendToMain returns.
// Count is zeroed first, so a request that goes unanswered yields an empty list. The return value
// is the number of stored entries left out.
int CAccessControl::LoadList(const char* name, WLAN_ACCESS_LIST* list) {
  list->Count = 0;
  AclStoreRequest request;
  request.list = name;
  request.buffer = list;
  SendToMain(WM_ACL_STORE, reinterpret_cast<WPARAM>(&request), 2);
  list->Count = std::min<DWORD>(list->Count, WLAN_ACCESS_LIST::kMax);
  return request.leftOut;
}

void CAccessControl::SaveList(const char* name, WLAN_ACCESS_LIST* list) {
  AclStoreRequest request;
  request.list = name;
  request.buffer = list;
  request.trim = TRUE;  // the store then holds exactly this list, "0000" to n-1
  SendToMain(WM_ACL_STORE, reinterpret_cast<WPARAM>(&request), 1);
}

// The entry is the stored name, a four-digit number counted from "0000".
void CAccessControl::DeleteEntry(const char* name, const std::string& entry) {
  AclStoreRequest request;
  request.list = name;
  request.entry = entry;
  SendToMain(WM_ACL_STORE, reinterpret_cast<WPARAM>(&request), 3);
}

// Rebuilds the table from the store, so edits not yet applied are lost. Rows past the stored
// entries get an index and a type but no address, and PlanApply skips them. m_shown keeps what was
// loaded for PlaceStation.
void CAccessControl::ShowTable(BOOL withStation) {
  const int leftOut = LoadList(ShownListName(), &m_shown);
  const std::string type = m_iDeny ? wc::acl::kAcceptList : wc::acl::kDenyList;
  m_list.DeleteAllItems();
  for (int i = 0; i < kRows; ++i) {
    m_list.InsertItem(i, std::to_string(i + 1));
    if (i < static_cast<int>(m_shown.Count)) m_list.SetItemText(i, 1, wc::acl::MacText(m_shown.Entry[i]));
    m_list.SetItemText(i, 2, type);
  }
  if (withStation && m_bAddPending) PlaceStation();
  m_list.SetChoices({wc::acl::kAcceptList, wc::acl::kDenyList});
  if (leftOut > 0) {
    Notify(wc::Format("The stored %s list holds %d more entr%s than the table shows (past 128 addresses, or not an "
                      "address). Apply stores the list as shown and removes %s.",
                      ShownListName(), leftOut, leftOut == 1 ? "y" : "ies", leftOut == 1 ? "it" : "them"));
  }
}

// The station from the Station List goes into the first row after the stored
// entries; one already in the list is not added twice. Either way its row is
// marked and scrolled into view.
void CAccessControl::PlaceStation() {
  // Cleared before anything else, so the station is placed at most once, even if the list turns
  // out to be full.
  m_bAddPending = FALSE;
  wc::drv::MacAddress mac{};
  int row = -1;
  // A text that is no station address matches no row; it still goes into the table, and Apply
  // reports it if it is not blank.
  if (wc::acl::ParseMacCell(m_strStationToAdd, &mac) == wc::acl::RowFault::kNone) {
    for (int i = 0; i < static_cast<int>(m_shown.Count); ++i)
      if (m_shown.Entry[i] == mac) row = i;
  }
  if (row < 0) {
    if (m_shown.Count >= static_cast<DWORD>(kRows)) {
      Notify(wc::Format("The %s list is full (128 addresses): %s was not added.", ShownListName(),
                        m_strStationToAdd.c_str()));
      return;
    }
    // Rows count from 0, so with three stored entries the station goes into row 3, which shows
    // index 4.
    row = static_cast<int>(m_shown.Count);
    m_list.SetItemText(row, 1, m_strStationToAdd);
  }
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetSelectionMark(row);
  m_list.EnsureVisible(row, FALSE);
}

// Changes the page alone; the driver keeps its mode until Apply. A station waiting to be added
// stays pending and appears when access control is enabled again.
void CAccessControl::DisableAccessControl() {
  m_list.DeleteAllItems();
  m_list.EnableWindow(FALSE);
  // The Apply button is not among these: it is needed to put "off" into force.
  for (int id : {IDC_ACL_ACCEPT, IDC_ACL_DENY, IDC_ACL_DELETE})
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(FALSE);
  m_iEnabled = 0;
}

void CAccessControl::EnableAccessControl() {
  m_list.EnableWindow(TRUE);
  m_iEnabled = 1;
  if (m_bApplyPending) {
    // The automatic apply hands the driver what is stored; a station waiting to be
    // added is shown afterwards and goes to the driver with the user's Save.
    ShowTable(FALSE);
    // Apply reads its rows from the table, so the table has to be filled first.
    Apply();
    m_bApplyPending = FALSE;
    if (m_bAddPending) ShowTable(TRUE);
  } else {
    ShowTable(TRUE);
  }
  for (int id : {IDC_ACL_ACCEPT, IDC_ACL_DENY, IDC_ACL_DELETE})
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(TRUE);
}

void CAccessControl::OnDisable() { DisableAccessControl(); }
void CAccessControl::OnEnable() { EnableAccessControl(); }

void CAccessControl::OnDefaultAccept() {
  // Set before ShowTable, which derives the row type from it. The table then changes to the Deny
  // list.
  m_iDeny = 0;
  ShowTable(TRUE);
}

void CAccessControl::OnDefaultDeny() {
  m_iDeny = 1;
  ShowTable(TRUE);
}

// Returns all rows, blank ones included, as plain text, so that PlanApply needs no window.
std::vector<wc::acl::TableRow> CAccessControl::TableRows() const {
  std::vector<wc::acl::TableRow> rows;
  const int n = m_list.GetItemCount();
  rows.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rows.push_back({m_list.GetItemText(i, 0), m_list.GetItemText(i, 1), m_list.GetItemText(i, 2)});
  return rows;
}

// Sets the mode before its list, the same order as in the steps of PlanApply.
void CAccessControl::SendList(bool accept, const WLAN_ACCESS_LIST& list) {
  m_pAdapter->SetApAcMode(accept ? 1 : 2);
  if (accept) m_pAdapter->SetAcceptList(list);
  else m_pAdapter->SetDenyList(list);
}

void CAccessControl::OnApply() { Apply(); }

// Reads the radio buttons, plans, then updates the driver, the store and the two parameters in
// that order. Without a card nothing is sent or stored.
void CAccessControl::Apply() {
  UpdateData(TRUE);
  if (!m_pAdapter) return;
  const bool deny = m_iDeny != 0;
  const char* otherName = deny ? wc::acl::kDenyList : wc::acl::kAcceptList;
  // PlanApply calls this loader at most once, and just when a row moves to the list not on show.
  wc::acl::ApplyPlan plan = wc::acl::PlanApply(TableRows(), deny, m_iEnabled != 0, [this, otherName] {
    WLAN_ACCESS_LIST other;
    LoadList(otherName, &other);
    return other;
  });
  // The order of the steps matters: the last mode among them is the one that stays in force.
  for (const wc::acl::DriverStep& step : plan.steps) {
    switch (step.kind) {
      case wc::acl::DriverStep::kMode:
        m_pAdapter->SetApAcMode(step.mode);
        break;
      case wc::acl::DriverStep::kAcceptList:
        m_pAdapter->SetAcceptList(plan.accept);
        break;
      case wc::acl::DriverStep::kDenyList:
        m_pAdapter->SetDenyList(plan.deny);
        break;
    }
  }
  m_iAppliedMode = plan.modeInForce;
  if (plan.storeAccept) SaveList(wc::acl::kAcceptList, &plan.accept);
  if (plan.storeDeny) SaveList(wc::acl::kDenyList, &plan.deny);
  // Both settings are written even when access control is off, so the chosen default is still
  // there next time.
  m_pAdapter->WriteDriverParam("AccEnable", wc::Format("%d", m_iEnabled), TRUE);
  m_pAdapter->WriteDriverParam("AccDeny", wc::Format("%d", m_iDeny), TRUE);
  Notify(wc::acl::NotAppliedText(plan.notApplied));
}

void CAccessControl::OnDelete() {
  const int mark = m_list.GetSelectionMark();
  if (mark < 0) return;
  const std::string indexText = m_list.GetItemText(mark, 0);
  char* end = nullptr;
  const long index = std::strtol(indexText.c_str(), &end, 10);
  // The index has to be a whole number from 1 to kRows, as it becomes the name of a stored entry.
  if (indexText.empty() || *end != '\0' || index < 1 || index > kRows) return;
  const char* name = ShownListName();
  // The table counts from 1 and the store from 0: row 6 is entry "0005".
  DeleteEntry(name, wc::Format("%04ld", index - 1));
  // Stored again from "0000" without a gap.
  WLAN_ACCESS_LIST list;
  // Loading after the deletion and saving with trim closes the gap: without entry "0001", the
  // former "0002" takes its place.
  LoadList(name, &list);
  SaveList(name, &list);
  // The driver keeps the list in force equal to the stored one.
  const bool accept = m_iDeny != 0;
  // The list goes out just when its own mode is the one in force. Otherwise SendList would switch
  // the driver to a mode that the user has not applied.
  if (Ready() && m_iAppliedMode == (accept ? 1 : 2)) SendList(accept, list);
  // Shows the renumbered list; a pending station is not placed by this call.
  ShowTable(FALSE);
}

// Queues a text and posts one message for however many collect, so message boxes open after the
// handler is done. While there is no window the texts wait, and a later call posts the message for
// them.
void CAccessControl::Notify(std::string text) {
  if (text.empty()) return;
  m_notices.push_back(std::move(text));
  if (!m_bNoticePosted && GetSafeHwnd()) {
    m_bNoticePosted = TRUE;
    PostMessage(kShowNotices);
  }
}

LRESULT CAccessControl::OnShowNotices(WPARAM, LPARAM) {
  // Reset before the boxes open, so a notice raised in the meantime posts a message of its own.
  m_bNoticePosted = FALSE;
  // Taken out first: the message box runs the loop, and more may arrive meanwhile.
  std::vector<std::string> notices;
  notices.swap(m_notices);
  for (const std::string& text : notices) AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}
