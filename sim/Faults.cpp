#include "sim/Faults.h"

#include <algorithm>
#include <iterator>

namespace wc::sim {

namespace {
struct KindName {
  CallKind kind;
  const char* name;
};
constexpr KindName kKinds[] = {
    {CallKind::Open, "open"},    {CallKind::Close, "close"},     {CallKind::Query, "query"},
    {CallKind::Set, "set"},      {CallKind::NetCardPath, "path"}, {CallKind::Devices, "devices"},
    {CallKind::IpAdapters, "ip"}, {CallKind::Dns, "dns"},
};
struct ModeName {
  FaultMode mode;
  const char* name;
};
constexpr ModeName kModes[] = {{FaultMode::Fail, "fail"}, {FaultMode::Cut, "cut"}, {FaultMode::Delay, "delay"}};

bool Counts(const FaultSpec& s, CallKind kind, std::uint32_t oid) {
  if (s.kind && *s.kind != kind) return false;
  if (s.oid != 0 && (kind == CallKind::Query || kind == CallKind::Set) && s.oid != oid) return false;
  // An OID names a request: other kinds never count for it.
  if (s.oid != 0 && kind != CallKind::Query && kind != CallKind::Set) return false;
  return true;
}
}  // namespace

void FaultPlan::arm(const FaultSpec& rule) {
  Armed a;
  a.rule = rule;
  if (a.rule.nth == 0) a.rule.nth = 1;
  faults_.push_back(a);
}

void FaultPlan::clear() { faults_.clear(); }

FaultAction FaultPlan::onCall(CallKind kind, std::uint32_t oid) {
  ++calls_;
  FaultAction out;
  for (Armed& a : faults_) {
    if (a.spent || !Counts(a.rule, kind, oid)) continue;
    ++a.seen;
    if (a.seen < a.rule.nth || out.hit) continue;
    out.hit = true;
    out.mode = a.rule.mode;
    out.delayMs = a.rule.mode == FaultMode::Delay ? a.rule.delayMs : 0;
    ++a.hit;
    if (!a.rule.persist || (a.rule.limit != 0 && a.hit >= a.rule.limit)) a.spent = true;
  }
  std::erase_if(faults_, [](const Armed& a) { return a.spent; });
  if (out.hit) ++hits_;
  return out;
}

const char* CallKindName(CallKind kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.name;
  return "?";
}

bool ParseCallKind(const std::string& text, CallKind* kind) {
  for (const auto& k : kKinds) {
    if (text == k.name) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

const char* FaultModeName(FaultMode mode) {
  for (const auto& m : kModes)
    if (m.mode == mode) return m.name;
  return "?";
}

bool ParseFaultMode(const std::string& text, FaultMode* mode) {
  for (const auto& m : kModes) {
    if (text == m.name) {
      *mode = m.mode;
      return true;
    }
  }
  return false;
}

}  // namespace wc::sim
