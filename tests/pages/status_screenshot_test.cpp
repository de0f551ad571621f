// The Status page's screenshot entry builds a page with live values from the
// simulated card and renders it.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "pages/Config.h"
#include "tools/screenshots/scenes/status_page.h"
#include "platform/ui/screenshots.h"
#include "res/dialog_136_status.h"
#include "res/resources.h"

namespace {

TEST(StatusPageScreenshot, ShowsAnAssociatedCard) {
  EnsureQtApplication();
  // The loop, a local, is uninstalled on the test's last line, so the global pointer does not
  // outlast it.
  VirtualLoop loop;
  InstallLoop(&loop);
  wc::res::InstallStatusPageResources();
  wc::pages::RegisterStatusPageScreenshots();
  const wc::ui::ScreenshotEntry* entry = nullptr;
  for (const auto& e : wc::ui::RegisteredScreenshots())
    if (e.name == "page_136_status") entry = &e;
  ASSERT_NE(entry, nullptr);
  {
    // The inner scope destroys the window while the loop is still installed; InstallLoop(nullptr)
    // runs only after that.
    std::unique_ptr<CWnd> wnd = entry->build();
    ASSERT_NE(wnd, nullptr);
    auto* page = dynamic_cast<CConfig*>(wnd.get());
    ASSERT_NE(page, nullptr);
    // rfind with position 0 can match only at the very start, so this is a prefix test that leaves
    // the rest of the text open.
    EXPECT_EQ(page->GetDlgItemText(wc::res::IDC_STATUS_LINK).rfind("Connected: ", 0), 0u);
    EXPECT_EQ(page->GetDlgItemText(wc::res::IDC_STATUS_SSID), "velmor-home");
    EXPECT_GT(page->m_barSignal.GetPos(), 0);
    EXPECT_EQ(page->Adapter(), nullptr);  // detached from the driver that is gone
    // WCPANEL_SHOT_DIR keeps the picture for a look.
    const char* keep = std::getenv("WCPANEL_SHOT_DIR");
    // Without the variable, the process id in the name keeps parallel runs from overwriting each
    // other's picture, and the file is removed below.
    const std::string path = keep ? std::string(keep) + "/page_136_status.png"
                                  : (std::filesystem::temp_directory_path() /
                                     ("wcpanel-status-" + std::to_string(::getpid()) + ".png"))
                                        .string();
    ASSERT_TRUE(wc::ui::RenderWindowToPng(*wnd, path));
    // Reading the file back shows that it decodes as an image, which the return value alone would
    // not.
    QImage img(QString::fromStdString(path));
    EXPECT_FALSE(img.isNull());
    EXPECT_GT(img.width(), 300);
    if (!keep) std::filesystem::remove(path);
  }
  InstallLoop(nullptr);
}

}  // namespace
