// The REGEDIT4 parser on arbitrary bytes: every accepted file must come back the
// same through the writer, and a file reads the same whatever its line breaks
// (LF, CR LF or CR alone).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/regfile.h"

namespace {

// Compares the line numbers too, so a line break counted twice or missed shows up even when the
// operations agree. The error text is left out of the comparison.
bool SameOps(const wc::reg::RegParseResult& a, const wc::reg::RegParseResult& b) {
  if (a.ok != b.ok || a.errorLine != b.errorLine || a.ops.size() != b.ops.size()) return false;
  for (size_t i = 0; i < a.ops.size(); ++i) {
    const wc::reg::RegOp &x = a.ops[i], &y = b.ops[i];
    if (x.kind != y.kind || x.machine != y.machine || x.path != y.path || x.name != y.name || x.type != y.type ||
        x.data != y.data || x.line != y.line) {
      return false;
    }
  }
  return true;
}

// Replaces each LF and copies the rest: "a\nb" with CR LF becomes "a\r\nb".
std::string WithBreaks(std::string_view text, const char* lineBreak) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += lineBreak; else out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  wc::reg::RegParseResult r = wc::reg::ParseRegFile(text);
  // Text that already has a CR is left out, because the replacement could change its line count:
  // CR LF would turn into CR CR, two breaks instead of one.
  if (text.find('\r') == std::string_view::npos) {
    if (!SameOps(r, wc::reg::ParseRegFile(WithBreaks(text, "\r"))) ||
        !SameOps(r, wc::reg::ParseRegFile(WithBreaks(text, "\r\n")))) {
      std::abort();
    }
  }
  // A rejected file must name a line from 1 up, give a message and deliver no operations.
  if (!r.ok) {
    if (r.errorLine < 1 || r.error.empty() || !r.ops.empty()) std::abort();
    return 0;
  }
  for (const wc::reg::RegOp& op : r.ops) {
    if (op.kind != wc::reg::RegOp::Kind::SetValue) continue;
    std::string line;
    // A value the writer declines has no text form to read back and is skipped.
    if (!wc::reg::FormatRegValue(op.name, op.type, op.data, &line)) continue;
    // The key line yields the first operation and the value line the second, hence two operations
    // and index 1 below.
    wc::reg::RegParseResult back = wc::reg::ParseRegFile("REGEDIT4\n[HKCU\\k]\n" + line + "\n");
    if (!back.ok || back.ops.size() != 2 || back.ops[1].name != op.name || back.ops[1].type != op.type ||
        back.ops[1].data != op.data) {
      std::abort();
    }
  }
  return 0;
}
