// The scenario parser and the control-command parsers on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/Scenario.h"

// Each parser gets the whole text. A ScenarioError is an accepted outcome and lets the next parser
// run; an exception of another type escapes and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    wc::sim::ParseScenario(text, "fuzz");
  } catch (const wc::sim::ScenarioError&) {
  }
  try {
    wc::sim::ParseNetworkText(text, "fuzz");
  } catch (const wc::sim::ScenarioError&) {
  }
  try {
    wc::sim::ParseStationText(text, "fuzz");
  } catch (const wc::sim::ScenarioError&) {
  }
  return 0;
}
