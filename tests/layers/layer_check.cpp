// Checks the include graph of the source tree against its allowed edges (see
// docs/ARCHITECTURE.md): prints every include that crosses one as
// file:line: reason, and fails when there is any.
#include <cstdio>

#include "tests/layers/LayerRules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layer_check <top of the source tree>\n");
    return 2;
  }
  const auto violations = wc::layers::CheckTree(argv[1]);
  for (const auto& v : violations) std::fprintf(stderr, "%s: %s\n", v.where.c_str(), v.what.c_str());
  if (!violations.empty()) {
    std::fprintf(stderr, "%zu include(s) cross a layer they must not\n", violations.size());
    return 1;
  }
  std::printf("include graph within its layers\n");
  return 0;
}
