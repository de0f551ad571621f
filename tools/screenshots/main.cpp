// Renders every registered dialog and page into PNG files:
//   screenshots [output-directory]   (default: ./screenshots)
// Runs on Qt's offscreen platform unless told otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/msgloop.h"
#include "platform/ui/resource.h"
#include "platform/ui/screenshots.h"
#include "res/resources.h"
#include "tools/screenshots/registry.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string dir = argc > 1 ? argv[1] : "screenshots";
  wc::ui::EnsureQtApplication();
  // Windows are built without a running loop; timers they start never fire.
  wc::ui::VirtualLoop loop;
  wc::ui::InstallLoop(&loop);
  try {
    wc::res::InstallResources();
  } catch (const wc::ui::ResourceError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  wc::screenshots::RegisterAll();
  int failures = 0;
  auto written = wc::ui::RenderAllScreenshots(dir, &failures);
  for (const auto& f : written) std::printf("%s\n", f.c_str());
  wc::ui::InstallLoop(nullptr);
  if (written.empty()) {
    std::fprintf(stderr, "screenshots: nothing was rendered\n");
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
