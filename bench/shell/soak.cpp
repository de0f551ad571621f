// The soak: seeded random world and user actions (plug and unplug, the hardware
// radio, signal moves, an access point leaving and coming back, profile applies
// from the tray and the Site Survey, rescans) against the program on the virtual
// clock, with the fault loop's checks after every step, for WC_SOAK_MINUTES of
// wall-clock time (default 20). Prints resident memory every 20000 steps and, at the
// end, its growth after the warm-up (the first tenth of the run).
//   bench_soak [SEED]        (Release build: cmake --build build-rel --target bench_soak)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/shell/faults/FaultLoop.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 22;
  const char* minutesText = std::getenv("WC_SOAK_MINUTES");
  const double minutes = minutesText && std::atof(minutesText) > 0 ? std::atof(minutesText) : 20;
  const auto end = Clock::now() + std::chrono::duration<double>(minutes * 60);
  wc::faultloop::Harness harness;
  const auto start = Clock::now();
  const auto result = harness.Soak(
      seed, [&](int) { return Clock::now() >= end; }, 20000,
      [&](const wc::faultloop::Harness::SoakStep& s) {
        std::printf("step %6d  %7.1f s  virtual %8.0f s  resident %ld KiB  (%s)\n", s.index,
                    std::chrono::duration<double>(Clock::now() - start).count(), s.virtualMs / 1000.0, s.rssKb,
                    s.action.c_str());
        std::fflush(stdout);
      });
  long warm = 0, last = 0, peak = 0;
  const std::size_t warmAt = result.samples.size() / 10;
  for (std::size_t i = 0; i < result.samples.size(); ++i) {
    if (i == warmAt) warm = result.samples[i].rssKb;
    if (i >= warmAt && result.samples[i].rssKb > peak) peak = result.samples[i].rssKb;
    last = result.samples[i].rssKb;
  }
  std::printf("seed %llu, %.1f min: %d steps, card lost %d times, found again %d, worst time to recover %lld ms\n",
              static_cast<unsigned long long>(seed), minutes, result.steps, result.cardLosses, result.recovered,
              static_cast<long long>(result.worstRecoverMs));
  if (warm > 0)
    std::printf("resident after warm-up %ld KiB, at the end %ld KiB (%+.2f %%), peak %ld KiB\n", warm, last,
                100.0 * double(last - warm) / double(warm), peak);
  std::printf("checks failed: %zu\n", result.failures.size());
  for (const auto& f : result.failures) std::printf("  %s\n", f.c_str());
  return result.failures.empty() ? 0 : 1;
}
