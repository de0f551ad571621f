// wcpanel: the program's entry point. The command line is read first (--help and
// --version end here); then the resources are registered and checked; the
// simulated adapter driver is the default driver unless a driver socket is
// configured.
#include <cstdio>
#include <utility>

#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/CommandLine.h"
#include "shell/WcPanelApp.h"
#include "sim/SimDriver.h"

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
  wc::sim::RegisterDefaultDriver();
  CWcPanelApp app(std::move(options));
  return app.Run(argc, argv);
}
