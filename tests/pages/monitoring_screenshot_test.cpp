// The monitoring pages' screenshot entries build each page with live values from
// the simulated air and render it.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "pages/ScanResult.h"
#include "pages/ScanResultApList.h"
#include "pages/Statistics.h"
#include "platform/ui/screenshots.h"
#include "res/dialog_146_statistics.h"
#include "res/resources.h"
#include "tools/screenshots/scenes/monitoring_pages.h"

namespace {

// Builds three registered windows by name, compares text and row counts in their controls with
// expected values, then draws each to a PNG and loads that back. The lookup returns null for an
// unregistered name, which the test asserts on before using the entry. The loop, the resources and
// the registrations have to be in place before the first lookup. Each block owns its window
// through a unique_ptr, so the window is gone before the shared loop is uninstalled.
const wc::ui::ScreenshotEntry* Entry(const std::string& name) {
  for (const auto& e : wc::ui::RegisteredScreenshots())
    if (e.name == name) return &e;
  return nullptr;
}

void Render(CWnd& wnd, const std::string& name) {
  // WCPANEL_SHOT_DIR keeps the picture for a look.
  const char* keep = std::getenv("WCPANEL_SHOT_DIR");
  // Without the variable the name carries the process id, so test processes running side by side
  // do not overwrite each other's picture in the shared temp directory.
  const std::string path = keep ? std::string(keep) + "/" + name + ".png"
                                : (std::filesystem::temp_directory_path() /
                                   (name + "-" + std::to_string(::getpid()) + ".png"))
                                      .string();
  // A failed ASSERT returns from this helper, so no attempt is made to load a missing picture.
  ASSERT_TRUE(wc::ui::RenderWindowToPng(wnd, path));
  QImage img(QString::fromStdString(path));
  EXPECT_FALSE(img.isNull());
  EXPECT_GT(img.width(), 300);
  if (!keep) std::filesystem::remove(path);
}

TEST(MonitoringScreenshots, EachPageShowsLiveValues) {
  EnsureQtApplication();
  VirtualLoop loop;
  InstallLoop(&loop);
  wc::res::InstallResources();
  wc::pages::RegisterMonitoringPageScreenshots();
  {
    const auto* entry = Entry("page_107_survey");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<CWnd> wnd = entry->build();
    auto* page = dynamic_cast<CScanResult*>(wnd.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_listNetworks.GetItemCount(), 7);
    EXPECT_EQ(page->Adapter(), nullptr) << "detached from the driver that is gone";
    Render(*wnd, "page_107_survey");
  }
  {
    const auto* entry = Entry("page_157_stations");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<CWnd> wnd = entry->build();
    auto* page = dynamic_cast<CScanResultApList*>(wnd.get());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->m_list.GetItemCount(), 3);
    EXPECT_EQ(page->m_list.GetItemText(2, 1), "B");
    EXPECT_EQ(page->m_list.GetItemText(0, 1), "G");
    EXPECT_FALSE(page->m_list.GetItemText(0, 2).empty());
    Render(*wnd, "page_157_stations");
  }
  {
    const auto* entry = Entry("page_146_statistics");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<CWnd> wnd = entry->build();
    auto* page = dynamic_cast<CStatistics*>(wnd.get());
    ASSERT_NE(page, nullptr);
    // std::stoul throws on text that does not start with a number, so a blank field fails here
    // too.
    EXPECT_GT(std::stoul(page->GetDlgItemText(wc::res::IDC_STAT_TX_SUCCESS)), 1000u) << "a minute of traffic";
    EXPECT_GT(std::strtod(page->GetDlgItemText(wc::res::IDC_STAT_RX_THROUGHPUT).c_str(), nullptr), 100.0);
    Render(*wnd, "page_146_statistics");
  }
  // Uninstalls the loop while it still exists; it is a local that dies when the test returns.
  InstallLoop(nullptr);
}

}  // namespace
