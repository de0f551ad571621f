// wcpanel: the program's entry point. The resources are registered and checked
// before anything else; then the driver that runs the cards is chosen
// (shell/DriverChoice.h).
#include <cstdio>

#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/DriverChoice.h"
#include "shell/WcPanelApp.h"

int main(int argc, char** argv) {
  try {
    wc::res::InstallResources();
  } catch (const ResourceError& e) {
    std::fprintf(stderr, "wcpanel: broken resources: %s\n", e.what());
    return 2;
  }
  DriverKind driver = DriverKind::Automatic;
  std::string error;
  if (!RequestedDriver(argc, argv, &driver, &error) || !InstallDriverOfKind(driver, &error)) {
    std::fprintf(stderr, "wcpanel: %s\n", error.c_str());
    return 2;
  }
  CWcPanelApp app;
  return app.Run(argc, argv);
}
