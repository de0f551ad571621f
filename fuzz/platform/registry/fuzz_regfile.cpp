// The REGEDIT4 parser on arbitrary bytes; every accepted file must come back
// the same through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/regfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  wc::reg::RegParseResult r = wc::reg::ParseRegFile(text);
  if (!r.ok) {
    if (r.errorLine < 1 || r.error.empty() || !r.ops.empty()) std::abort();
    return 0;
  }
  for (const wc::reg::RegOp& op : r.ops) {
    if (op.kind != wc::reg::RegOp::Kind::SetValue) continue;
    std::string line;
    if (!wc::reg::FormatRegValue(op.name, op.type, op.data, &line)) continue;
    wc::reg::RegParseResult back = wc::reg::ParseRegFile("REGEDIT4\n[HKCU\\k]\n" + line + "\n");
    if (!back.ok || back.ops.size() != 2 || back.ops[1].name != op.name || back.ops[1].type != op.type ||
        back.ops[1].data != op.data) {
      std::abort();
    }
  }
  return 0;
}
