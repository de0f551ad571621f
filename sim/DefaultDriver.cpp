// The simulated driver as the request library's default: created on first use
// from $WCPANEL_SCENARIO or the compiled-in default scenario.
#include <cstdio>

#include "sim/SimDriver.h"

namespace wc::sim {

void RegisterDefaultDriver() {
  wc::ndis::setDefaultDriverFactory([]() -> std::shared_ptr<wc::ndis::Driver> {
    try {
      return CreateSimDriver();
    } catch (const ScenarioError& e) {
      std::fprintf(stderr, "wcpanel: simulated driver not started: %s\n", e.what());
      return nullptr;
    }
  });
}

}  // namespace wc::sim
