#include "tools/screenshots/scenes/access_control.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls/ChoiceCellCombo.h"
#include "controls/HexCellEdit.h"
#include "driver/WlanAdapter.h"
#include "pages/AccessControl.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/screenshots.h"
#include "tools/screenshots/scenes/scratch_hives.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"

namespace wc::pages {

namespace {

// An 802.11g card working as an access point, with three stations around it.
const char* kAir = R"({
  "seed": 4242,
  "cards": [{"id": "card0", "family": 2, "mac": "00-1D-9C-AA-00-01",
             "ip": {"address": "192.168.50.1", "mask": "255.255.255.0"},
             "parameters": {"Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "1",
                            "RadioOn": "1", "AccEnable": "%ENABLE%", "AccDeny": "0"}}],
  "stations": [{"mac": "00-0C-F1-10-20-01", "type": "g", "distance": 4},
               {"mac": "00-0C-F1-10-20-02", "type": "g", "distance": 12},
               {"mac": "00-40-96-10-20-03", "type": "b", "distance": 20}]
})";

// The stored Deny list of the shots with entries.
const char* kDenied[] = {"000cf1102002", "00409610200e", "0013ce55a1b7", "001b77c0ffee"};

struct Setup {
  bool enabled = true;
  bool storedEntries = true;
  std::string stationToAdd;
  // Runs on the shown page before it is photographed.
  std::function<void(CAccessControl&)> then;
};

// Grabs the dropped list of an open choice editor into a picture on the page at
// the list's place, then closes the real one: a rendered page shows no other
// window, and the list is what the shot is for.
void PinDroppedList(CAccessControl& page) {
  QWidget* popup = QApplication::activePopupWidget();
  QWidget* w = page.widget();
  if (!popup || !w) return;
  const QPixmap shot = popup->grab();
  auto* pinned = new QLabel(w);
  pinned->setPixmap(shot);
  pinned->setGeometry(QRect(w->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), shot.size()));
  pinned->show();
  pinned->raise();
  popup->hide();
}

// Runs the page against the simulated access point in a private registry, with
// the real main window keeping its lists; the page is detached from both before
// they go.
std::unique_ptr<CWnd> BuildPage(const Setup& setup) {
  VirtualLoop* loop = virtualLoop();
  if (!loop) return nullptr;
  wc::screenshots::ScratchHives hives("wcpanel-acl-shot");
  if (setup.storedEntries) {
    for (std::size_t i = 0; i < std::size(kDenied); ++i) {
      wc::reg::WriteString(wc::reg::HKEY_CURRENT_USER,
                           "Software\\velmor\\wcpanel\\AccessControl\\Deny\\000" + std::to_string(i), "Mac Address",
                           kDenied[i]);
    }
  }

  std::unique_ptr<CAccessControl> page;
  {
    std::string air = kAir;
    // Spliced rather than replaced in place: g++ 12 warns about replace() here
    // without cause (-Wrestrict).
    if (const std::size_t at = air.find("%ENABLE%"); at != std::string::npos)
      air = air.substr(0, at) + (setup.enabled ? "1" : "0") + air.substr(at + 8);
    auto driver = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(air, "access-point.json"));
    wc::ndis::installDriver(driver);
    auto main = std::make_unique<CWcPanelDlg>();
    if (main->Create(CWcPanelDlg::IDD) && main->Adapter()) {
      main->KillTimer(CWcPanelDlg::TIMER_HIDE);
      page = std::make_unique<CAccessControl>(main.get(), main->Adapter());
      if (!setup.stationToAdd.empty()) {
        page->m_strStationToAdd = setup.stationToAdd;
        page->m_bAddPending = TRUE;
        page->m_bCreatedForAdd = TRUE;
      }
      if (page->Create(CAccessControl::IDD)) {
        page->widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
        page->ShowWindow(SW_SHOW);
        page->widget()->activateWindow();
        QCoreApplication::processEvents();
        page->OnSetActive();
        if (setup.then) setup.then(*page);
        // The list lays out its rows and scroll bar as a running loop would have.
        if (auto* view = qobject_cast<QAbstractItemView*>(page->m_list.widget())) view->doItemsLayout();
        QCoreApplication::sendPostedEvents();
      }
      page->SetAdapter(nullptr);
      page->SetMainWnd(nullptr);
    }
    main.reset();
    wc::ndis::installDriver(nullptr);
  }
  if (!page || !page->GetSafeHwnd()) return nullptr;
  return page;
}

void TypeInto(CWnd* editor, const std::string& digits) {
  if (!editor || !editor->widget()) return;
  for (char c : digits) {
    const QChar q = QChar::fromLatin1(c);
    QKeyEvent press(QEvent::KeyPress, static_cast<Qt::Key>(q.toUpper().unicode()), Qt::NoModifier, QString(q));
    QCoreApplication::sendEvent(editor->widget(), &press);
  }
}

}  // namespace

void RegisterAccessControlScreenshots() {
  using wc::ui::RegisterScreenshot;
  RegisterScreenshot({"page_195_access_control_disabled", [] {
                        Setup s;
                        s.enabled = false;
                        return BuildPage(s);
                      }});
  RegisterScreenshot({"page_195_access_control_enabled", [] { return BuildPage(Setup{}); }});
  RegisterScreenshot({"page_195_access_control_hex_edit", [] {
                        Setup s;
                        s.then = [](CAccessControl& p) { TypeInto(p.m_list.EditCell(4, 1), "0040961020"); };
                        return BuildPage(s);
                      }});
  RegisterScreenshot({"page_195_access_control_choice_edit", [] {
                        Setup s;
                        s.then = [](CAccessControl& p) {
                          if (p.m_list.EditCell(1, 2)) PinDroppedList(p);
                        };
                        return BuildPage(s);
                      }});
  RegisterScreenshot({"page_195_access_control_add_station", [] {
                        Setup s;
                        s.stationToAdd = "00-0c-f1-10-20-01";
                        return BuildPage(s);
                      }});
}

}  // namespace wc::pages
