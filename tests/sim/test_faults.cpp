// The fault plan of the simulated driver (sim/Faults.h): which call a fault hits,
// and what the driver does with it.
#include <gtest/gtest.h>

#include "sim/Control.h"
#include "sim/Faults.h"
#include "tests/sim/simtest.h"

namespace wc::sim {
namespace {

// Checks a fault plan twice, first on its own and then through the driver. The table test arms one
// rule in a fresh plan, feeds it a list of calls in order and compares which of them were hit. A
// second test turns call kinds and modes into names and back. The last one arms faults as JSON
// control lines and watches what the driver's calls return; its steps share one driver, one handle
// and one running hit count, so their order matters.
struct Call {
  CallKind kind;
  std::uint32_t oid;
};

// The vectors are compared whole, so hits needs exactly one entry for each call or the case fails
// on length alone.
struct PlanCase {
  const char* what;
  FaultSpec rule;
  std::vector<Call> calls;
  std::vector<bool> hits;  // per call
};

// An oid of 0 leaves the rule open to calls with any OID or none. Fields not passed here, such as
// limit, keep their FaultSpec defaults.
FaultSpec Rule(FaultMode mode, std::optional<CallKind> kind, std::uint64_t nth, bool persist, std::uint32_t oid = 0) {
  FaultSpec f;
  f.mode = mode;
  f.kind = kind;
  f.nth = nth;
  f.persist = persist;
  f.oid = oid;
  return f;
}

TEST(FaultPlan, WhichCallsAFaultHits) {
  const Call open{CallKind::Open, 0}, q1{CallKind::Query, 1}, q2{CallKind::Query, 2}, set1{CallKind::Set, 1},
      dev{CallKind::Devices, 0};
  const PlanCase cases[] = {
      {"the next call of any kind", Rule(FaultMode::Fail, std::nullopt, 1, false), {open, q1, q1}, {true, false, false}},
      {"the third call of any kind", Rule(FaultMode::Fail, std::nullopt, 3, false), {open, q1, dev, q1}, {false, false, true, false}},
      {"from the second call on", Rule(FaultMode::Cut, std::nullopt, 2, true), {open, q1, dev, q2}, {false, true, true, true}},
      {"the second query", Rule(FaultMode::Fail, CallKind::Query, 2, false), {open, q1, set1, q2, q1}, {false, false, false, true, false}},
      {"queries of one OID only", Rule(FaultMode::Fail, CallKind::Query, 1, true, 2), {q1, q2, set1, q2}, {false, true, false, true}},
      {"an OID without a kind counts queries and sets", Rule(FaultMode::Fail, std::nullopt, 2, false, 1), {open, q1, dev, set1}, {false, false, false, true}},
      {"nth 0 is the next", Rule(FaultMode::Delay, CallKind::Devices, 0, false), {open, dev, dev}, {false, true, false}},
      {"from then on for two calls", [] {
         FaultSpec f = Rule(FaultMode::Delay, std::nullopt, 2, true);
         // With nth 2 and limit 2 the rule hits calls two and three; the fourth passes although
         // persist is set.
         f.limit = 2;
         return f;
       }(), {open, q1, q2, dev}, {false, true, true, false}},
  };
  for (const PlanCase& c : cases) {
    FaultPlan plan;
    plan.arm(c.rule);
    std::vector<bool> hits;
    for (const Call& call : c.calls) hits.push_back(plan.onCall(call.kind, call.oid).hit);
    EXPECT_EQ(hits, c.hits) << c.what;
    // Calls the rule does not match are counted too: the case for queries of one OID has two hits
    // but four calls.
    EXPECT_EQ(plan.calls(), c.calls.size()) << c.what;
    // Holds because each list is long enough to use up its rule; only a persistent rule without a
    // limit outlives its hits.
    EXPECT_EQ(plan.armed(), c.rule.persist && c.rule.limit == 0) << c.what << ": a one-shot fault is spent once it hit";
  }
}

TEST(FaultPlan, NamesReadBack) {
  for (CallKind k : {CallKind::Open, CallKind::Close, CallKind::Query, CallKind::Set, CallKind::NetCardPath,
                     CallKind::Devices, CallKind::IpAdapters, CallKind::Dns}) {
    CallKind back;
    // The assertion leaves the test before back, which has no initial value, could be read.
    ASSERT_TRUE(ParseCallKind(CallKindName(k), &back));
    EXPECT_EQ(back, k);
  }
  for (FaultMode m : {FaultMode::Fail, FaultMode::Cut, FaultMode::Delay}) {
    FaultMode back;
    ASSERT_TRUE(ParseFaultMode(FaultModeName(m), &back));
    EXPECT_EQ(back, m);
  }
  CallKind k;
  // Names are case-sensitive: the control command below arms the same kind as "open".
  EXPECT_FALSE(ParseCallKind("Open", &k));
  FaultMode m;
  EXPECT_FALSE(ParseFaultMode("", &m));
}

// The driver carries faults out: a refused open, a failed or cut request, empty
// lists and path, a late answer on the loop's clock; control commands arm them.
class SimFaults : public simtest::SimTest {};

TEST_F(SimFaults, TheDriverFailsCutsOrDelaysTheCallHit) {
  SimDriver& d = Load(R"({"cards": [{"family": 2}]})");
  const std::string dev = d.cards()[0].deviceName;
  auto cmd = [&](const std::string& line) { return ControlCommand(d, line); };
  EXPECT_EQ(cmd(R"({"cmd":"fault","mode":"fail","kind":"open"})"), R"({"ok":true})");
  EXPECT_EQ(d.open(dev), -1);
  std::intptr_t h = d.open(dev);
  ASSERT_GE(h, 0) << "once";

  std::uint8_t buf[4] = {};
  wc::ndis::Request r;
  r.oid = OID_GEN_MEDIA_CONNECT_STATUS;
  r.buffer = buf;
  r.length = 4;
  // Counting starts when the fault is armed, so the first request passes, the second is cut and
  // the third passes again.
  EXPECT_EQ(cmd(R"({"cmd":"fault","mode":"cut","kind":"query","nth":2})"), R"({"ok":true})");
  EXPECT_EQ(d.request(h, r), wc::ndis::Status::Success);
  EXPECT_EQ(d.request(h, r), wc::ndis::Status::TransportError);
  EXPECT_EQ(d.request(h, r), wc::ndis::Status::Success);

  // Without a kind this hits the device list, the path and the request alike, and would go on
  // doing so until the clear below.
  EXPECT_EQ(cmd(R"({"cmd":"fault","mode":"fail","persist":true})"), R"({"ok":true})");
  EXPECT_TRUE(d.devices().empty());
  EXPECT_EQ(d.netCardRegistryPath(), "");
  EXPECT_EQ(d.request(h, r), wc::ndis::Status::Failure);
  EXPECT_EQ(cmd(R"({"cmd":"faults-clear"})"), R"({"ok":true})");
  EXPECT_EQ(d.devices().size(), 1u);

  // The delay is measured on the loop's own clock, which must move by exactly 5000 ms.
  const std::uint64_t before = loop_.nowMs();
  EXPECT_EQ(cmd(R"({"cmd":"fault","mode":"delay","kind":"devices","delayMs":5000})"), R"({"ok":true})");
  EXPECT_EQ(d.devices().size(), 1u) << "answered, late";
  EXPECT_EQ(loop_.nowMs() - before, 5000u);

  const std::string status = cmd(R"({"cmd":"faults"})");
  // One open, one cut query, three calls under the persistent fault and one delayed list make six;
  // clearing the faults did not reset the count.
  EXPECT_NE(status.find("\"hits\":6"), std::string::npos) << status;
  EXPECT_NE(status.find("\"armed\":false"), std::string::npos) << status;
  // A control line must give nth as 1 or more, although a FaultSpec armed directly takes 0 as the
  // next call.
  for (const char* bad : {R"({"cmd":"fault"})", R"({"cmd":"fault","mode":"drop"})",
                          R"({"cmd":"fault","mode":"fail","kind":"reboot"})", R"({"cmd":"fault","mode":"fail","nth":0})",
                          R"({"cmd":"fault","mode":"fail","nth":-1})", R"({"cmd":"fault","mode":"delay","delayMs":"5"})"})
    EXPECT_NE(cmd(bad).find("\"ok\":false"), std::string::npos) << bad;
  d.close(h);
}

}  // namespace
}  // namespace wc::sim
