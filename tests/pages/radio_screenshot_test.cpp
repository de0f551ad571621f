// The screenshot scenes of the Radio, QoS and About pages and the domain dialog
// build their windows with live values from a simulated card.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "pages/About.h"
#include "pages/Radio.h"
#include "pages/RegDomainDlg.h"
#include "platform/ui/screenshots.h"
#include "res/dialog_131_about.h"
#include "res/dialog_196_radio.h"
#include "res/resources.h"
#include "tools/screenshots/scenes/radio_pages.h"

namespace {

using namespace wc::res;

// A control counts as shown when it exists and its own WS_VISIBLE bit is set. The bit belongs to
// the control itself, so the answer does not depend on whether the window around it is on screen.
// An id that the window lacks reads as hidden.
bool Shown(CWnd& w, int id) {
  CWnd* c = w.GetDlgItem(id);
  return c && (c->GetStyle() & WS_VISIBLE) != 0;
}

TEST(RadioScreenshots, EachSceneShowsLiveValues) {
  EnsureQtApplication();
  VirtualLoop loop;
  InstallLoop(&loop);
  InstallRadioPageResources();
  InstallRegDomainResources();
  InstallQosPageResources();
  InstallAboutPageResources();
  wc::pages::RegisterRadioPageScreenshots();
  std::map<std::string, const wc::ui::ScreenshotEntry*> entries;
  // The map holds addresses of the registered entries, not copies, so the entries must stay in
  // place until the last build() call below.
  for (const auto& e : wc::ui::RegisteredScreenshots()) entries[e.name] = &e;
  for (const char* name : {"page_196_radio_11b", "page_196_radio_11g_on", "page_196_radio_11g_off",
                           "page_196_radio_dualband", "dialog_191_regdomain", "page_198_qos", "page_131_about"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(entries.count(name));
    // The pointer owns the built window and destroys it at the end of the pass, while the virtual
    // loop is still installed.
    std::unique_ptr<CWnd> wnd = entries[name]->build();
    ASSERT_NE(wnd, nullptr);
    const std::string n = name;
    if (auto* radio = dynamic_cast<CRadio*>(wnd.get())) {
      EXPECT_EQ(radio->Adapter(), nullptr) << "detached from the driver that is gone";
      EXPECT_FALSE(radio->GetDlgItemText(IDC_RADIO_CHANNELS_24).empty());
      EXPECT_FALSE(radio->GetDlgItemText(IDC_RADIO_DOMAIN).empty());
      // The two lamps exclude each other, and the 11b scene expects neither of them.
      EXPECT_EQ(Shown(*radio, IDC_RADIO_LAMP_ON), n == "page_196_radio_11g_on" || n == "page_196_radio_dualband");
      EXPECT_EQ(Shown(*radio, IDC_RADIO_LAMP_OFF), n == "page_196_radio_11g_off");
      EXPECT_EQ(!radio->m_str5GHz.empty(), n == "page_196_radio_dualband");
    } else if (auto* dlg = dynamic_cast<CRegDomainDlg*>(wnd.get())) {
      EXPECT_GT(dlg->m_list.GetCount(), 10);
      EXPECT_EQ(dlg->m_list.GetLBText(dlg->m_list.GetCurSel()), "Japan");
    } else if (auto* about = dynamic_cast<CAbout*>(wnd.get())) {
      EXPECT_EQ(about->GetDlgItemText(IDC_ABOUT_DRIVER), "5.16.00.0000");
    }
    // The process id in the file name keeps test processes that run side by side from overwriting
    // each other's picture.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("wcpanel-radio-shot-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(wc::ui::RenderWindowToPng(*wnd, path));
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
    std::filesystem::remove(path);
  }
  // The loop is a local of this test, so it has to be uninstalled before it goes out of scope.
  InstallLoop(nullptr);
}

}  // namespace
