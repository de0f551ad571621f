// wcpanel: the program's entry point. The command line is read first (--help and
// --version end here); then the resources are registered and checked; then the
// driver that runs the cards is chosen (shell/DriverChoice.h).
#include <cstdio>
#include <utility>

#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/CommandLine.h"
#include "shell/DriverChoice.h"
#include "shell/WcPanelApp.h"

int main(int argc, char** argv) {
  WcStartOptions options = ParseStartOptions(argc, argv);
  switch (options.action) {
    case WcStartOptions::Action::Help:
      std::fputs(StartOptionsHelp().c_str(), stdout);
      return 0;
    case WcStartOptions::Action::Version:
      std::fputs(StartVersionText().c_str(), stdout);
      return 0;
    case WcStartOptions::Action::Error:
      std::fprintf(stderr, "wcpanel: %s\n(wcpanel --help shows the usage)\n", options.error.c_str());
      return 2;
    case WcStartOptions::Action::Run:
      break;
  }
  try {
    wc::res::InstallResources();
  } catch (const ResourceError& e) {
    std::fprintf(stderr, "wcpanel: broken resources: %s\n", e.what());
    return 2;
  }
  DriverKind driver = DriverKind::Automatic;
  std::string error;
  if (!RequestedDriver(options.driver, &driver, &error) || !InstallDriverOfKind(driver, &error)) {
    std::fprintf(stderr, "wcpanel: %s\n", error.c_str());
    return 2;
  }
  CWcPanelApp app(std::move(options));
  return app.Run(argc, argv);
}
