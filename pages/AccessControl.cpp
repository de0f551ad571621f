#include "pages/AccessControl.h"

#include <algorithm>
#include <cstdlib>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "res/dialog_195_access_control.h"
#include "res/messages.h"

using namespace wc::res;

namespace wc::acl {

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

ApplyPlan PlanApply(const std::vector<TableRow>& rows, bool denyByDefault, bool enabled,
                    const std::function<StoredList()>& loadOther) {
  ApplyPlan plan;
  if (!enabled) {
    // Off: the driver lets every station in; the stored lists stay as they are.
    plan.steps = {{DriverStep::kMode, 0}};
    plan.modeInForce = 0;
    return plan;
  }
  // The default Deny shows the Accept list, the default Accept the Deny list.
  WLAN_ACCESS_LIST& shown = denyByDefault ? plan.accept : plan.deny;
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
    if (!ofShownType) {
      if (!otherLoaded) {
        otherLoaded = true;
        const StoredList stored = loadOther ? loadOther() : StoredList{};
        if (stored.error != ERROR_SUCCESS) {
          plan.otherFailure = stored.failure;
          return plan;
        }
        other = stored.Addresses();
        // What the user was not shown stays as it is stored.
        int readable = 0;
        for (const StoredEntry& e : stored.entries)
          if (!e.readable || ++readable > static_cast<int>(WLAN_ACCESS_LIST::kMax)) plan.otherKeep.push_back(e.text);
      }
      if (Contains(other, mac)) continue;
      if (other.Count < WLAN_ACCESS_LIST::kMax) {
        other.Entry[other.Count++] = mac;
        continue;
      }
      // No room where it moves to: it stays where it was.
      plan.notApplied.push_back({row.index, row.mac, RowFault::kListFull});
    }
    if (Contains(shown, mac)) continue;
    if (shown.Count >= WLAN_ACCESS_LIST::kMax) {
      plan.notApplied.push_back({row.index, row.mac, RowFault::kListFull});
      continue;
    }
    shown.Entry[shown.Count++] = mac;
  }
  const int shownMode = denyByDefault ? 1 : 2;
  auto listStep = [](bool accept) { return accept ? DriverStep::kAcceptList : DriverStep::kDenyList; };
  plan.steps.push_back({listStep(denyByDefault), 0});
  plan.steps.push_back({DriverStep::kMode, shownMode});
  if (otherLoaded) plan.steps.push_back({listStep(!denyByDefault), 0});
  plan.modeInForce = shownMode;
  plan.storeAccept = denyByDefault || otherLoaded;
  plan.storeDeny = !denyByDefault || otherLoaded;
  return plan;
}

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
        text += r.mac + " is the " +
                std::string(r.mac.find_first_not_of("0-") == std::string::npos ? "all-zero" : "broadcast") +
                " address, which no station has.";
        break;
      case RowFault::kListFull:
        text += r.mac + " does not fit: the list it moves to holds 128 addresses. It stays where it was.";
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
  const bool changed = adapter != m_pAdapter;
  CWcPage::SetAdapter(adapter);
  // Another card (a combo-box choice, a replug, a driver that came back): its
  // flags and the store are shown, not what the page held for the previous one.
  if (changed && adapter && GetSafeHwnd()) ShowStored();
}

void CAccessControl::StoredStateApplied() {
  m_bApplyPending = TRUE;
  if (GetSafeHwnd() && IsWindowVisible()) ShowStored();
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
    const wc::acl::StoredFlags flags = wc::acl::ReadFlags(*m_pAdapter);
    m_iEnabled = flags.enabled ? 1 : 0;
    m_iDeny = flags.denyByDefault ? 1 : 0;
  }
  UpdateData(FALSE);
  return TRUE;
}

BOOL CAccessControl::OnSetActive() {
  CWcPage::OnSetActive();
  ShowStored();
  if (m_bApplyPending && Ready()) EnforceStored();
  m_bApplyPending = FALSE;
  return TRUE;
}

// The card's flags and the stored list, replacing whatever the page showed.
void CAccessControl::ShowStored() {
  if (m_pAdapter) {
    const wc::acl::StoredFlags flags = wc::acl::ReadFlags(*m_pAdapter);
    m_iEnabled = flags.enabled ? 1 : 0;
    m_iDeny = flags.denyByDefault ? 1 : 0;
    if (GetSafeHwnd()) UpdateData(FALSE);
  }
  if (m_iEnabled) EnableAccessControl();
  else DisableAccessControl();
}

void CAccessControl::EnforceStored() {
  std::string failure;
  wc::acl::EnforceStored(*m_pAdapter, [this](const char* name) { return LoadList(name); }, &failure);
  Notify(failure);
}

wc::acl::StoredList CAccessControl::LoadList(const char* name) {
  wc::acl::AclStoreRequest request;
  request.list = name;
  SendToMain(WM_ACL_STORE, reinterpret_cast<WPARAM>(&request), ACL_STORE_LOAD);
  return std::move(request.loaded);
}

LONG CAccessControl::SaveList(const char* name, const WLAN_ACCESS_LIST& list, const std::vector<std::string>& keep,
                              std::string* failure) {
  WLAN_ACCESS_LIST copy = list;
  wc::acl::AclStoreRequest request;
  request.list = name;
  request.buffer = &copy;
  request.keep = keep;
  request.trim = TRUE;  // the store then holds exactly this list, "0000" to n-1
  request.result = ERROR_GEN_FAILURE;  // stays so when no main window answers
  request.failure = "no store";
  SendToMain(WM_ACL_STORE, reinterpret_cast<WPARAM>(&request), ACL_STORE_SAVE);
  if (failure) *failure = request.failure;
  return request.result;
}

LONG CAccessControl::DeleteEntry(const char* name, const wc::acl::StoredEntry& entry, std::string* failure) {
  wc::acl::AclStoreRequest request;
  request.list = name;
  request.entry = entry.name;
  request.expected = entry.text;
  request.checkExpected = TRUE;
  request.result = ERROR_GEN_FAILURE;
  request.failure = "no store";
  SendToMain(WM_ACL_STORE, reinterpret_cast<WPARAM>(&request), ACL_STORE_DELETE_ENTRY);
  if (failure) *failure = request.failure;
  return request.result;
}

void CAccessControl::ShowTable(BOOL withStation) {
  const char* name = ShownListName();
  const wc::acl::StoredList stored = LoadList(name);
  const std::string type = m_iDeny ? wc::acl::kAcceptList : wc::acl::kDenyList;
  // Every stored entry has its row, in the store's order: one that is no address
  // shows its text, so that the user sees it before an Apply removes it.
  m_shownEntries.assign(stored.entries.begin(),
                        stored.entries.begin() + std::min<std::size_t>(stored.entries.size(), kRows));
  // The 128 rows are made once and refilled (the Delete key may have taken one out
  // of the view: then they are made again); nothing stays marked.
  if (m_list.GetItemCount() == kRows) {
    if (const int mark = m_list.GetSelectionMark(); mark >= 0) m_list.SetItemState(mark, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetSelectionMark(-1);
  } else {
    m_list.DeleteAllItems();
    for (int i = 0; i < kRows; ++i) m_list.InsertItem(i, std::to_string(i + 1));
  }
  std::string unreadable;
  for (int i = 0; i < kRows; ++i) {
    std::string text;
    if (i < static_cast<int>(m_shownEntries.size())) {
      const wc::acl::StoredEntry& e = m_shownEntries[static_cast<std::size_t>(i)];
      text = e.readable ? wc::acl::MacText(e.mac) : e.text;
      if (!e.readable)
        unreadable += wc::Format("\r\nRow %d (entry %s): %s", i + 1, e.name.c_str(),
                                 e.text.empty() ? "no address stored" : ("\"" + e.text + "\"").c_str());
    }
    m_list.SetItemText(i, 1, text);
    m_list.SetItemText(i, 2, type);
  }
  if (withStation && m_bAddPending) PlaceStation();
  m_list.SetChoices({wc::acl::kAcceptList, wc::acl::kDenyList});
  if (stored.error != ERROR_SUCCESS) Notify(wc::acl::ReadFailureText(name, stored.failure));
  if (!unreadable.empty()) {
    Notify(wc::Format("The stored %s list holds entries that are no MAC address; the access point does not use "
                      "them:%s\r\nCorrect them, or Apply to store the list without them.",
                      name, unreadable.c_str()));
  }
  const int leftOut = static_cast<int>(stored.entries.size() - m_shownEntries.size());
  if (leftOut > 0) {
    Notify(wc::Format("The stored %s list holds %d more entr%s than the table shows (past 128 addresses). Apply "
                      "stores the list as shown and removes %s.",
                      name, leftOut, leftOut == 1 ? "y" : "ies", leftOut == 1 ? "it" : "them"));
  }
}

// The station from the Station List goes into the first row after the stored
// entries; one already in the list is not added twice. Either way its row is
// marked and scrolled into view.
void CAccessControl::PlaceStation() {
  m_bAddPending = FALSE;
  wc::drv::MacAddress mac{};
  int row = -1;
  if (wc::acl::ParseMacCell(m_strStationToAdd, &mac) == wc::acl::RowFault::kNone) {
    for (std::size_t i = 0; i < m_shownEntries.size(); ++i)
      if (m_shownEntries[i].readable && m_shownEntries[i].mac == mac) row = static_cast<int>(i);
  }
  if (row < 0) {
    if (m_shownEntries.size() >= static_cast<std::size_t>(kRows)) {
      Notify(wc::Format("The %s list is full (128 addresses): %s was not added.", ShownListName(),
                        m_strStationToAdd.c_str()));
      return;
    }
    row = static_cast<int>(m_shownEntries.size());
    m_list.SetItemText(row, 1, m_strStationToAdd);
  }
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetSelectionMark(row);
  m_list.EnsureVisible(row, FALSE);
}

void CAccessControl::DisableAccessControl() {
  m_list.DeleteAllItems();
  m_shownEntries.clear();
  m_list.EnableWindow(FALSE);
  for (int id : {IDC_ACL_ACCEPT, IDC_ACL_DENY, IDC_ACL_DELETE})
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(FALSE);
  m_iEnabled = 0;
}

void CAccessControl::EnableAccessControl() {
  m_list.EnableWindow(TRUE);
  m_iEnabled = 1;
  ShowTable(TRUE);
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

void CAccessControl::OnApply() { Apply(); }

// The store first, then the driver with exactly what was stored. A write that
// fails stops the apply there: the user is told which file and why, the driver
// gets what the store then holds (the lists stored before, or those this apply
// got into the store), and the page shows the store again.
void CAccessControl::Apply() {
  UpdateData(TRUE);
  if (!m_pAdapter) return;
  const bool deny = m_iDeny != 0;
  const char* otherName = deny ? wc::acl::kDenyList : wc::acl::kAcceptList;
  wc::acl::ApplyPlan plan = wc::acl::PlanApply(TableRows(), deny, m_iEnabled != 0,
                                               [this, otherName] { return LoadList(otherName); });
  if (!plan.otherFailure.empty()) {
    Notify(wc::Format("Nothing was applied: the stored %s list, which a row moves to, could not be read (%s).",
                      otherName, plan.otherFailure.c_str()));
    return;
  }
  std::string failure;
  const char* failed = nullptr;
  // The list in force for the new default first, then the other one.
  const bool acceptFirst = deny;
  for (bool accept : {acceptFirst, !acceptFirst}) {
    if (!(accept ? plan.storeAccept : plan.storeDeny)) continue;
    const WLAN_ACCESS_LIST& list = accept ? plan.accept : plan.deny;
    const bool other = accept != deny;
    if (SaveList(accept ? wc::acl::kAcceptList : wc::acl::kDenyList, list,
                 other ? plan.otherKeep : std::vector<std::string>{}, &failure) != ERROR_SUCCESS) {
      failed = accept ? "Accept list" : "Deny list";
      break;
    }
  }
  if (!failed && wc::acl::WriteFlags(*m_pAdapter, m_iEnabled, m_iDeny, &failure) != ERROR_SUCCESS)
    failed = "access-control settings (\"AccEnable\", \"AccDeny\")";
  if (failed) {
    Notify(wc::Format("Apply could not store the %s (%s). The access point enforces what is stored, which the page "
                      "shows again.",
                      failed, failure.c_str()));
    EnforceStored();
    ShowStored();
    return;
  }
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
  if (!m_iEnabled) return;
  // The table shows the store again; the rows that were not applied follow the
  // stored entries, to be corrected, and the message names them where they are.
  std::vector<wc::acl::RowNotApplied> rejected = std::move(plan.notApplied);
  ShowTable(FALSE);
  int free = static_cast<int>(m_shownEntries.size());
  for (wc::acl::RowNotApplied& r : rejected) {
    if (r.fault == wc::acl::RowFault::kListFull) {
      // It stayed in the shown list: its row is the stored one.
      wc::drv::MacAddress mac{};
      wc::acl::ParseMacCell(r.mac, &mac);
      for (std::size_t i = 0; i < m_shownEntries.size(); ++i)
        if (m_shownEntries[i].readable && m_shownEntries[i].mac == mac) r.index = std::to_string(i + 1);
    } else if (free < kRows) {
      m_list.SetItemText(free, 1, r.mac);
      r.index = std::to_string(++free);
    }
  }
  Notify(wc::acl::NotAppliedText(rejected));
}

// Deletes the stored entries the marked row shows: found in the store by what
// they hold (the row's address, or the text of an entry that is no address), each
// removed by its key while it still holds that. The store is not renumbered (an
// Apply does that). The driver follows the store.
void CAccessControl::OnDelete() {
  const int mark = m_list.GetSelectionMark();
  if (mark < 0 || mark >= m_list.GetItemCount()) return;
  const char* name = ShownListName();
  const std::string text = m_list.GetItemText(mark, 1);
  wc::drv::MacAddress mac{};
  const bool address = wc::acl::ParseMacCell(text, &mac) == wc::acl::RowFault::kNone;
  const std::string shownName =
      mark < static_cast<int>(m_shownEntries.size()) ? m_shownEntries[static_cast<std::size_t>(mark)].name : "";
  const wc::acl::StoredList stored = LoadList(name);
  std::string failure;
  if (stored.error != ERROR_SUCCESS) failure = stored.failure;
  bool deleted = false;
  for (const wc::acl::StoredEntry& e : stored.entries) {
    if (!failure.empty()) break;
    const bool match = e.readable ? address && e.mac == mac
                                  : e.text == text && (!text.empty() || e.name == shownName);
    if (!match) continue;
    if (DeleteEntry(name, e, &failure) == ERROR_SUCCESS) deleted = true;
  }
  if (!failure.empty())
    Notify(wc::Format("Row %d was not deleted from the stored %s list (%s).", mark + 1, name, failure.c_str()));
  if (deleted && Ready()) EnforceStored();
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
