// The fault loop: the program against the simulated driver on the virtual clock,
// through a scripted run (start, Rescan, a profile applied from the Site Survey,
// the Statistics page), with one fault of the driver (sim/Faults.h) armed at the
// start: the Nth driver call from then fails, is cut or is delayed, once or from
// then on. Once the script is done the faults stop, and the run checks what a user
// would see: the card back within 2 s, the window or the icon reachable, the card
// on the network the user last asked for, the Status page telling the truth, no
// modal run that never ends. The suite samples it; bench_fault_loop runs it all.
//
// Also the soak: seeded random world and user actions (plug and unplug, radio,
// signal moves, access points coming and going, applies from the tray and the
// survey, rescans) with the same checks after each step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Faults.h"

namespace wc::faultloop {

struct Fault {
  std::optional<wc::sim::FaultSpec> rule;  // none: a clean run
  bool tray = true;                        // a desktop with a notification area
};

struct RunResult {
  bool ok = true;
  std::vector<std::string> failures;  // what a check found, one line each
  std::uint64_t calls = 0;            // driver calls during the script
  std::uint64_t hits = 0;             // calls the fault hit
  bool cardLost = false;              // the card was closed when the faults stopped
  std::int64_t recoverMs = -1;        // from the faults' end to the card back (-1: never)
  std::vector<std::string> boxes;     // texts of the boxes shown
};

// Owns what the runs share: Qt, the resources, a temporary folder for the stores.
// One at a time per process.
class Harness {
 public:
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  RunResult Run(const Fault& fault);
  // A short description of a fault ("fail open #3 from then on", "clean").
  static std::string Describe(const Fault& fault);
  // The modes the loop tries at every N: fail, cut and delay, once and from then on.
  static std::vector<Fault> ModesAt(std::uint64_t n, bool tray);

  struct SoakStep {
    int index = 0;
    std::string action;
    std::uint64_t virtualMs = 0;
    long rssKb = 0;
  };
  struct SoakResult {
    int steps = 0;
    std::vector<std::string> failures;
    std::vector<SoakStep> samples;  // one every sampleEvery steps
    int cardLosses = 0, recovered = 0;
    std::int64_t worstRecoverMs = 0;
  };
  // Runs seeded random steps until stop() says so (after each step).
  SoakResult Soak(std::uint64_t seed, const std::function<bool(int steps)>& stop, int sampleEvery,
                  const std::function<void(const SoakStep&)>& onSample = {});

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

long ResidentKb();

}  // namespace wc::faultloop
