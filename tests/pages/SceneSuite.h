// What the tests over every screenshot scene share: the program's resources and
// every scene registered, with the settings stores pointed at a scratch folder
// first (the scenes use scratch stores of their own; what a click writes lands
// here), and shown windows built from a scene.
#pragma once

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/ui/screenshots.h"
#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "tools/screenshots/registry.h"

namespace wc::test {

// Once per test suite, in SetUpTestSuite; EndSceneSuite in TearDownTestSuite.
inline void StartSceneSuite(const std::string& prefix) {
  static const std::string dir =
      (std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  setenv("WCPANEL_HKCU", (dir + "/hkcu.db").c_str(), 1);
  setenv("WCPANEL_HKLM", (dir + "/hklm.db").c_str(), 1);
  EnsureQtApplication();
  wc::res::InstallResources();
  wc::screenshots::RegisterAll();
}
inline void EndSceneSuite() {
  std::error_code ec;
  if (const char* hkcu = std::getenv("WCPANEL_HKCU"))
    std::filesystem::remove_all(std::filesystem::path(hkcu).parent_path(), ec);
}

// The scene's window, shown off screen as a window on the desktop is.
inline std::unique_ptr<CWnd> ShowScene(const wc::ui::ScreenshotEntry& e) {
  std::unique_ptr<CWnd> wnd = e.build();
  if (wnd && wnd->widget() && wnd->widget()->isWindow()) {
    wnd->widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    wnd->widget()->show();
  }
  return wnd;
}

}  // namespace wc::test
