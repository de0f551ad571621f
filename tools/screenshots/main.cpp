// Renders every registered dialog and page into PNG files:
//   screenshots [--] [output-directory]   (default: ./screenshots)
//   screenshots --help | --version
// Runs on Qt's offscreen platform unless told otherwise, and on a private pair of
// settings stores that it removes again: rendering the windows must never read
// or change the user's profiles or driver parameters.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <system_error>

#include "platform/base/toolopts.h"
#include "platform/ui/app.h"
#include "platform/ui/msgloop.h"
#include "platform/ui/resource.h"
#include "platform/ui/screenshots.h"
#include "res/resources.h"
#include "tools/screenshots/registry.h"

namespace {

constexpr char kUsage[] =
    "usage: screenshots [--] [DIR]\n"
    "       screenshots --help | --version\n"
    "Renders every dialog and page of wcpanel into PNG files in DIR (default\n"
    "./screenshots), on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise,\n"
    "against private settings stores in a scratch folder that it removes again.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    wc::PrintToolVersion("screenshots");
    return 0;
  }
  if (!args.empty() && args[0] == "--") {
    args.erase(args.begin());
  } else if (!args.empty() && wc::LooksLikeOption(args[0])) {
    std::fprintf(stderr, "screenshots: unknown option %s (write ./%s for a folder of that name)\n", args[0].c_str(),
                 args[0].c_str());
    return 2;
  }
  if (args.size() > 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string dir = args.empty() ? "screenshots" : args[0];

  std::string settings = (std::filesystem::temp_directory_path() / "wcpanel-screenshots-XXXXXX").string();
  if (!mkdtemp(settings.data())) {
    std::perror("screenshots: cannot make a private settings directory");
    return 1;
  }
  setenv("WCPANEL_HKCU", (settings + "/hkcu.db").c_str(), 1);
  setenv("WCPANEL_HKLM", (settings + "/hklm.db").c_str(), 1);
  struct RemoveSettings {
    std::string dir;
    ~RemoveSettings() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } removeSettings{settings};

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
