// The Access Control page in the main window against the simulated access point:
// a recorder of the access-control requests on their way to the driver, the
// stations of the access-point scenario, the store as the tests write and read
// it, and the mouse and keys on the page's table.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/HexCellEdit.h"
#include "platform/base/strutil.h"
#include "platform/ui/celledit.h"
#include "pages/AccessControl.h"
#include "res/dialog_195_access_control.h"
#include "tests/shell/cards/LiveShell.h"

using namespace wc::res;
using Mac = wc::drv::MacAddress;


// One access-control request as the driver received it.
struct AclRequest {
  enum Kind { kMode, kAccept, kDeny } kind;
  int mode = 0;
  std::vector<std::string> macs;  // lists: "00-0c-f1-10-20-01"
  bool operator==(const AclRequest&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const AclRequest& r) {
  if (r.kind == AclRequest::kMode) return o << "mode " << r.mode;
  o << (r.kind == AclRequest::kAccept ? "accept{" : "deny{");
  for (const auto& m : r.macs) o << m << " ";
  return o << "}";
}
inline AclRequest Mode(int m) { return {AclRequest::kMode, m, {}}; }
inline AclRequest Accept(std::vector<std::string> macs) { return {AclRequest::kAccept, 0, std::move(macs)}; }
inline AclRequest Deny(std::vector<std::string> macs) { return {AclRequest::kDeny, 0, std::move(macs)}; }

// Records the access-control sets on their way to the simulated driver.
class AclRecorder : public wc::ndis::ForwardingDriver {
 public:
  using ForwardingDriver::ForwardingDriver;
  wc::ndis::Status request(std::intptr_t h, wc::ndis::Request& r) override {
    if (r.type == wc::ndis::RequestType::Set && r.buffer) {
      if (r.oid == OID_WLAN_AP_AC_MODE && r.length == 4) {
        requests.push_back(Mode(static_cast<int>(r.buffer[0] | (r.buffer[1] << 8))));
      } else if ((r.oid == OID_WLAN_ACCEPT_LIST || r.oid == OID_WLAN_DENY_LIST) && r.length == WLAN_ACCESS_LIST::kSize) {
        const WLAN_ACCESS_LIST l = DecodeAccessList(r.buffer, r.length);
        AclRequest a{r.oid == OID_WLAN_ACCEPT_LIST ? AclRequest::kAccept : AclRequest::kDeny, 0, {}};
        for (DWORD i = 0; i < l.Count; ++i) a.macs.push_back(wc::acl::MacText(l.Entry[i]));
        requests.push_back(a);
      }
    }
    return ForwardingDriver::request(h, r);
  }
  std::vector<AclRequest> requests;
};

// The stations of the access-point scenario.
inline const char* kNear = "00-0c-f1-10-20-01";
inline const char* kFar = "00-0c-f1-10-20-02";
inline const char* kOld = "00-40-96-10-20-03";  // an 802.11b station
inline const char* kS1 = "00-90-4c-00-00-01";
inline const char* kS2 = "00-90-4c-00-00-02";
inline const char* kS3 = "00-90-4c-00-00-03";

inline std::string ApScenario() {
  std::ifstream in(std::string(WC_SCENARIO_DIR) + "/ap-mode.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The ap-mode scenario's card with access-control parameters of its own.
inline std::string ApScenarioWith(const std::string& params) {
  std::string s = ApScenario();
  const std::string anchor = R"("RadioOn": "1")";
  const auto at = s.find(anchor);
  if (at != std::string::npos && !params.empty()) s.insert(at + anchor.size(), ", " + params);
  return s;
}

inline std::string Plain(std::string mac) {
  std::string out;
  for (char c : mac)
    if (c != '-') out += c;
  return out;
}

class AccessControlPage : public LiveShell {
 protected:
  void Install(const std::string& params = "") {
    InstallScenario(ApScenarioWith(params));
    recorder_ = std::make_shared<AclRecorder>(driver_);
    wc::ndis::installDriver(recorder_);
  }
  // Stores an entry key by hand, as wcreg would.
  static void StoreEntry(const std::string& list, const std::string& name, const std::string& mac) {
    ASSERT_EQ(wc::reg::WriteString(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl\\" + list + "\\" + name,
                                   "Mac Address", mac),
              ERROR_SUCCESS);
  }
  static void StoreList(const std::string& list, const std::vector<std::string>& macs) {
    for (std::size_t i = 0; i < macs.size(); ++i) StoreEntry(list, wc::Format("%04zu", i), Plain(macs[i]));
  }
  // The stored list: entry key name -> "Mac Address", in the store's order.
  static std::vector<std::pair<std::string, std::string>> Stored(const std::string& list) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string path = "Software\\velmor\\wcpanel\\AccessControl\\" + list;
    wc::reg::HKEY key = nullptr;
    if (wc::reg::RegOpenKeyEx(wc::reg::HKEY_CURRENT_USER, path.c_str(), 0, wc::reg::KEY_READ, &key) != ERROR_SUCCESS)
      return out;
    for (DWORD i = 0;; ++i) {
      char name[261] = {};
      DWORD len = sizeof name;
      if (wc::reg::RegEnumKeyEx(key, i, name, &len) != ERROR_SUCCESS) break;
      std::string mac;
      wc::reg::ReadString(wc::reg::HKEY_CURRENT_USER, path + "\\" + name, "Mac Address", &mac);
      out.emplace_back(name, mac);
    }
    wc::reg::RegCloseKey(key);
    return out;
  }
  // The store holds exactly these addresses, "0000" to n-1.
  static std::vector<std::pair<std::string, std::string>> Numbered(const std::vector<std::string>& macs) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < macs.size(); ++i) out.emplace_back(wc::Format("%04zu", i), Plain(macs[i]));
    return out;
  }

  static CAccessControl& Page(CWcPanelDlg& d) { return *d.AccessControl(); }
  // Brings the access-point layout up and shows the page (its first activation
  // applies once); the requests recorded so far are dropped.
  void Show(CWcPanelDlg& d) {
    loop_.runPending();
    ASSERT_GE(d.sheet().GetPageIndex(d.AccessControl()), 0) << "access-point layout";
    ASSERT_TRUE(d.sheet().SetActivePage(d.AccessControl()));
    loop_.runPending();
  }
  static std::vector<std::string> Column(CAccessControl& p, int column, int rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows; ++i) out.push_back(p.m_list.GetItemText(i, column));
    return out;
  }
  // Stations the access point has let in, after the air moved on a few steps.
  std::set<std::string> Associated(CWcPanelDlg& d) {
    loop_.advance(1000);
    WLAN_STATION_DETAILS details;
    std::set<std::string> out;
    if (!d.Adapter() || !d.Adapter()->GetStationDetails(&details)) return out;
    for (DWORD i = 0; i < details.Count; ++i) out.insert(wc::acl::MacText(details.Station[i].Mac));
    return out;
  }

  std::shared_ptr<AclRecorder> recorder_;
  MessageBoxRecorder boxes_;
};

// A left click on a cell of the page's table, as the mouse gives it.
inline void ClickCell(CAccessControl& p, int row, int column) {
  CRect cell;
  ASSERT_TRUE(p.m_list.GetSubItemRect(row, column, LVIR_BOUNDS, cell));
  if (column == 0) cell.right = cell.left + p.m_list.GetColumnWidth(0);
  auto* tv = qobject_cast<QTreeWidget*>(p.m_list.widget());
  const QPoint vp = tv->viewport()->mapFrom(tv, QPoint(cell.CenterPoint().x, cell.CenterPoint().y));
  QMouseEvent press(QEvent::MouseButtonPress, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(tv->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(tv->viewport(), &release);
}
inline void Key(Qt::Key key, const QString& text) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
}
// Types an address into a MAC cell (digits only, as the editor takes them) and
// presses Enter.
inline void TypeMac(CWcPanelDlg& d, CAccessControl& p, int row, const std::string& mac) {
  d.ShowMainWindow();
  d.widget()->activateWindow();
  QCoreApplication::processEvents();
  ClickCell(p, row, 1);
  ASSERT_NE(dynamic_cast<CHexCellEdit*>(p.m_list.GetEditor()), nullptr);
  for (char c : Plain(mac)) Key(static_cast<Qt::Key>(QChar::fromLatin1(c).toUpper().unicode()), QString(QChar::fromLatin1(c)));
  Key(Qt::Key_Return, "\r");
  ASSERT_EQ(p.m_list.GetItemText(row, 1), mac);
}
