// Faults of the simulated driver: the Nth call from now (of one kind, or of any
// kind) fails, is cut or is delayed, once or from then on. The plan only counts
// calls and says what happens to each; the driver carries that out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wc::sim {

// The driver's calls, as the request library makes them.
enum class CallKind { Open, Close, Query, Set, NetCardPath, Devices, IpAdapters, Dns };

// Fail: the driver refuses (an open -1, a request Failure, empty lists and path).
// Cut: the call breaks off as on a connection that dropped (a request
// TransportError, the rest as Fail). Delay: the answer comes delayMs late.
enum class FaultMode { Fail, Cut, Delay };

struct FaultSpec {
  FaultMode mode = FaultMode::Fail;
  std::optional<CallKind> kind;  // none: calls of every kind count
  std::uint32_t oid = 0;         // with Query or Set: only this OID counts (0: any)
  std::uint64_t nth = 1;         // the Nth counted call from now (1: the next)
  bool persist = false;          // that call and every counted one after it
  std::uint64_t limit = 0;       // with persist: at most this many calls hit (0: no limit)
  std::uint32_t delayMs = 5000;
};

struct FaultAction {
  bool hit = false;
  FaultMode mode = FaultMode::Fail;
  std::uint32_t delayMs = 0;
};

class FaultPlan {
 public:
  // Adds a fault; several may be armed at once (the first armed that hits wins).
  void arm(const FaultSpec& rule);
  void clear();
  // Counts one call and says what happens to it.
  FaultAction onCall(CallKind kind, std::uint32_t oid);
  bool armed() const { return !faults_.empty(); }
  std::uint64_t calls() const { return calls_; }  // every call since the driver started
  std::uint64_t hits() const { return hits_; }    // calls a fault hit

 private:
  struct Armed {
    FaultSpec rule;
    std::uint64_t seen = 0;  // counted calls since arming
    std::uint64_t hit = 0;   // calls it hit
    bool spent = false;      // a one-shot fault that hit, or one that reached its limit
  };
  std::vector<Armed> faults_;
  std::uint64_t calls_ = 0;
  std::uint64_t hits_ = 0;
};

// "open", "close", "query", "set", "path", "devices", "ip", "dns"; and back.
const char* CallKindName(CallKind kind);
bool ParseCallKind(const std::string& text, CallKind* kind);
// "fail", "cut", "delay"; and back.
const char* FaultModeName(FaultMode mode);
bool ParseFaultMode(const std::string& text, FaultMode* mode);

}  // namespace wc::sim
