// Test helper process: saves profiles PREFIX-0, PREFIX-1, ... into the per-user
// hive given on the command line, one transaction each, and prints the number of
// each profile once it is committed. COUNT 0 writes until killed; COUNT -N saves
// N profiles, then dies by SIGKILL half way through saving the next one.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "profile_fixture.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: reg_writer HKCU_FILE PREFIX COUNT\n");
    return 2;
  }
  using namespace wc::reg;
  if (SetHiveFile(HKEY_CURRENT_USER, argv[1]) != ERROR_SUCCESS) return 3;
  AppProfile app;
  app.SetRegistryKey("velmor");
  const long count = std::strtol(argv[3], nullptr, 10);
  const std::string prefix = argv[2];
  const long complete = count < 0 ? -count : count;
  for (long i = 0; count == 0 || i < complete; ++i) {
    LONG rc = test::SaveProfile(app, prefix + "-" + std::to_string(i), static_cast<int>(i));
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "reg_writer: save %ld failed: %d\n", i, static_cast<int>(rc));
      return 3;
    }
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
  if (count < 0) {
    Transaction tx(HKEY_CURRENT_USER);
    const std::string p = "Profile\\" + prefix + "-" + std::to_string(complete) + "\\";
    for (int v = 0; v < test::kProfileValueCount / 2; ++v) {
      app.WriteProfileInt(p + (v < 5 ? "General" : "Advanced"), "v" + std::to_string(v), v);
    }
    std::printf("dying\n");
    std::fflush(stdout);
    raise(SIGKILL);
  }
  return 0;
}
