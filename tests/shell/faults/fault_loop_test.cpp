// A sample of the fault loop (FaultLoop.h): the program through its scripted run
// with one fault of the driver armed at call N, for a spread of N and every mode,
// then the checks once the faults stop. bench_fault_loop runs every N.
#include <gtest/gtest.h>

#include "tests/shell/faults/FaultLoop.h"

namespace {

using wc::faultloop::Fault;
using wc::faultloop::Harness;
using wc::faultloop::RunResult;

std::string Report(const Fault& f, const RunResult& r) {
  std::string out = Harness::Describe(f) + ":";
  for (const auto& line : r.failures) out += "\n  " + line;
  for (const auto& b : r.boxes) out += "\n  (box) " + b;
  return out;
}

class FaultLoop : public ::testing::Test {
 protected:
  Harness harness_;
};

TEST_F(FaultLoop, ACleanRunPassesEveryCheck) {
  const Fault clean{};
  RunResult r = harness_.Run(clean);
  EXPECT_TRUE(r.ok) << Report(clean, r);
  EXPECT_FALSE(r.cardLost);
  EXPECT_GT(r.calls, 100u) << "the script reaches the driver";
}

// N spread over the run's calls (the start, the scan, the apply, Statistics),
// each with fail, cut and delay, once and from then on; odd N on a desktop
// without a notification area.
TEST_F(FaultLoop, SampledFaultsAreRecoveredFrom) {
  const std::uint64_t calls = harness_.Run(Fault{}).calls;
  ASSERT_GT(calls, 20u);
  int runs = 0, lost = 0;
  for (std::uint64_t n : {std::uint64_t(1), std::uint64_t(2), std::uint64_t(4), calls / 5, calls / 2, calls - 3}) {
    for (const Fault& f : Harness::ModesAt(n, n % 2 == 0)) {
      RunResult r = harness_.Run(f);
      ++runs;
      if (r.cardLost) ++lost;
      EXPECT_TRUE(r.ok) << Report(f, r);
    }
  }
  EXPECT_EQ(runs, 36);
  EXPECT_GT(lost, 0) << "some faults lose the card, and it comes back";
}

// A short soak: seeded random world and user actions, the same checks after
// every step (bench_soak runs it for 20 minutes).
TEST_F(FaultLoop, ASeededSoakKeepsEveryCheck) {
  for (std::uint64_t seed : {1u, 22u}) {
    const auto r = harness_.Soak(seed, [](int steps) { return steps >= 40; }, 0);
    std::string report;
    for (const auto& f : r.failures) report += "\n  " + f;
    EXPECT_TRUE(r.failures.empty()) << "seed " << seed << ":" << report;
    EXPECT_EQ(r.steps, 40);
    EXPECT_EQ(r.recovered, r.cardLosses) << "seed " << seed;
  }
}

}  // namespace
