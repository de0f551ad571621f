// wcpanel: the program's entry point. The resources are registered and checked
// before anything else; the simulated adapter driver is the default driver
// unless a driver socket is configured.
#include <cstdio>

#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/WcPanelApp.h"
#include "sim/SimDriver.h"

int main(int argc, char** argv) {
  try {
    wc::res::InstallResources();
  } catch (const ResourceError& e) {
    std::fprintf(stderr, "wcpanel: broken resources: %s\n", e.what());
    return 2;
  }
  wc::sim::RegisterDefaultDriver();
  CWcPanelApp app;
  return app.Run(argc, argv);
}
