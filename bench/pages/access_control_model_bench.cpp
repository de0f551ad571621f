// The long run of the access-control invariant: seeded random sequences of user
// and world actions against two simulated access points (the model of
// tests/pages/AccessControlModel.h), 100,000 steps in ten sequences of 10,000
// unless WCPANEL_ACL_SEQUENCES and WCPANEL_ACL_STEPS say otherwise, on the
// oldest systems (OsKind 98) with WCPANEL_ACL_OLDEST=1. Prints each seed, its
// steps and time; a violation fails with the seed and the shortest failing
// sequence found.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/pages/AccessControlModel.h"

namespace {

using acl_model::AccessControlModel;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

TEST_F(AccessControlModel, LongRun) {
  const int sequences = EnvInt("WCPANEL_ACL_SEQUENCES", 10);
  const int steps = EnvInt("WCPANEL_ACL_STEPS", 10000);
  const bool oldest = EnvInt("WCPANEL_ACL_OLDEST", 0) == 1;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < sequences; ++i) {
    const std::uint64_t seed = 1000003u * static_cast<std::uint64_t>(i + 1);
    const auto t0 = std::chrono::steady_clock::now();
    RunModel(seed, steps, oldest);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("seed %llu: %d steps, %.1f s%s\n", static_cast<unsigned long long>(seed), steps, s,
                HasFailure() ? ", VIOLATION" : "");
    std::fflush(stdout);
    if (HasFailure()) break;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d steps%s in %.1f s, %s\n", sequences * steps, oldest ? " on the oldest systems" : "", total,
              HasFailure() ? "a violation" : "no violation");
}

}  // namespace
