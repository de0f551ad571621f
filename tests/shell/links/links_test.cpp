// The link tracker's rules, the notification texts and the user's switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/LinkEvents.h"
#include "shell/LinkNotifier.h"
#include "shell/NotificationKinds.h"
#include "tests/shell/main/ShellFixture.h"

using wc::shell::LinkEvent;
using wc::shell::LinkEventKind;
using wc::shell::LinkSample;
using wc::shell::LinkTracker;

namespace {

// A sample with the link up and the hardware switch on. With keyOk false the link is still up,
// which is how a rejected key looks to the tracker. The access point and the signal of 74 reappear
// in the expected notification texts, so change them together.
LinkSample Up(const std::string& network = "velmor-home", bool keyOk = true) {
  LinkSample s;
  s.connected = true;
  s.keyOk = keyOk;
  s.network = network;
  s.accessPoint = "00-0F-66-A1-10-01";
  s.signal = 74;
  s.hardwareRadio = 1;
  return s;
}
// Only the network and the switch are set; the other fields keep the defaults of LinkSample. The
// network stays filled in because the texts for a lost link name it. With 0 for the switch, the
// same drop is told as radio-off instead of lost.
LinkSample Down(int hardwareRadio = 1) {
  LinkSample s;
  s.network = "velmor-home";
  s.hardwareRadio = hardwareRadio;
  return s;
}

// One step of a case: a sample, a user action or the apply deadline.
struct Step {
  enum What { Sample, Reset, UserChange, UserApply, Deadline } what;
  // Read only for a Sample step; the other steps leave it at its defaults.
  LinkSample sample;
  std::string text;  // profile, or the deadline's reason
};
Step S(const LinkSample& s) { return {Step::Sample, s, ""}; }
Step Apply(const std::string& profile) { return {Step::UserApply, {}, profile}; }
Step Deadline(const std::string& reason) { return {Step::Deadline, {}, reason}; }
const Step kReset{Step::Reset, {}, ""};
const Step kUserChange{Step::UserChange, {}, ""};

// Runs one case on a tracker of its own, so no state passes between cases. Only samples and the
// deadline hand back events; a reset, a user change and an apply just alter how later steps are
// judged. Each event becomes its name, followed by a colon and the reason if there is one.
std::vector<std::string> Track(const std::vector<Step>& steps) {
  LinkTracker t;
  std::vector<std::string> out;
  auto take = [&](const std::vector<LinkEvent>& events) {
    for (const LinkEvent& e : events)
      out.push_back(std::string(wc::shell::LinkEventName(e.kind)) + (e.reason.empty() ? "" : ": " + e.reason));
  };
  for (const Step& s : steps) {
    switch (s.what) {
      case Step::Sample: take(t.Sample(s.sample)); break;
      case Step::Reset: t.Reset(); break;
      case Step::UserChange: t.UserChange(); break;
      case Step::UserApply: t.UserApply(s.text); break;
      case Step::Deadline: take(t.ApplyDeadline(s.text)); break;
    }
  }
  return out;
}

TEST(LinkTracker, Rules) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
  };
  // Some rows rest on the order of samples. Up, Down, Up with a bad key, Up gives only lost and
  // connected, because the first key reading of a new link is not held against it. For the same
  // reason an apply is not answered by its first up sample: in the Kestrel row a good sample comes
  // before the bad one, and the result is still a single apply-failed. A reset or a user change
  // silences the next drop and return, but the drop after that is told as lost.
  const std::vector<Case> cases = {
      {"the first sample only sets the state", {S(Up())}, {}},
      {"until the link is first up, samples only set the state", {S(Down()), S(Down()), S(Up()), S(Up())}, {}},
      {"down then up is a connect", {S(Up()), S(Down()), S(Up()), S(Up())}, {"lost", "connected"}},
      {"up then down is a loss", {S(Up()), S(Down())}, {"lost"}},
      {"down with the hardware switch off", {S(Up()), S(Down(0))}, {"radio-off"}},
      {"another network while up", {S(Up()), S(Up("kestrel-office"))}, {"connected"}},
      {"a rejected key is told once", {S(Up()), S(Up("velmor-home", false)), S(Up("velmor-home", false))},
       {"wep-key-rejected"}},
      {"a link's first key check counts errors from before it",
       {S(Up()), S(Down()), S(Up("velmor-home", false)), S(Up())}, {"lost", "connected"}},
      {"a key rejected again after it was accepted",
       {S(Up()), S(Up("velmor-home", false)), S(Up()), S(Up("velmor-home", false))},
       {"wep-key-rejected", "wep-key-rejected"}},
      {"after a reset the link's coming back is not news", {S(Up()), kReset, S(Down()), S(Up()), S(Down())},
       {"lost"}},
      {"the user's radio switch is not news", {S(Up()), kUserChange, S(Down()), S(Down()), S(Up()), S(Down())},
       {"lost"}},
      {"an apply's outcome, not its coming and going",
       {S(Up()), Apply("Home"), S(Down()), S(Up()), S(Up()), S(Up())}, {"apply-connected"}},
      {"an apply whose key the network rejects",
       {S(Up()), Apply("Kestrel"), S(Down()), S(Up("kestrel-office")), S(Up("kestrel-office", false))},
       {"apply-failed: the network does not accept the WEP key"}},
      {"an apply from a link already down needs no drop first",
       {S(Down()), Apply("Home"), S(Up()), S(Up())}, {"apply-connected"}},
      {"the old link's samples before the drop do not answer the apply",
       {S(Up()), Apply("Home"), S(Up()), S(Up()), S(Down()), S(Up()), S(Up())}, {"apply-connected"}},
      {"an apply without a link by its deadline",
       {S(Up()), Apply("Far"), S(Down()), Deadline("no link within 20 s")}, {"apply-failed: no link within 20 s"}},
      {"a driver that kept the link through the apply", {S(Up()), Apply("Home"), S(Up()), Deadline("x")},
       {"apply-connected"}},
      {"the deadline after the outcome says nothing",
       {S(Down()), Apply("Home"), S(Up()), S(Up()), Deadline("x")}, {"apply-connected"}},
      {"after an apply the link is followed again",
       {S(Down()), Apply("Home"), S(Up()), S(Up()), S(Down())}, {"apply-connected", "lost"}},
      {"a user change drops a waiting apply", {S(Down()), Apply("Home"), kUserChange, S(Up()), S(Up()), S(Down())},
       {"lost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole lists are compared, so an extra, missing or misplaced event fails the case. The
    // list does not show which step produced an event.
    EXPECT_EQ(Track(c.steps), c.events);
  }
}

TEST(LinkNotices, TextsAndSlots) {
  struct Case {
    const char* name;
    LinkEvent event;
    const char* kind;
    const char* slot;
    const char* summary;
    const char* body;
  };
  // The defaults let a row give only what its text uses. The card name matters to the card events,
  // the profile and the reason to the outcome of an apply.
  auto ev = [](LinkEventKind k, LinkSample s = Up(), std::string card = "", std::string profile = "",
               std::string reason = "") {
    LinkEvent e;
    e.kind = k;
    e.sample = std::move(s);
    e.card = std::move(card);
    e.profile = std::move(profile);
    e.reason = std::move(reason);
    return e;
  };
  // Connected and ApplyConnected share the kind connected, so one switch covers both, though their
  // bodies differ. Link events share the slot link, and the card events have the slot card. The
  // reason carries no full stop of its own: "no link within 20 s" gets one in the body.
  const std::vector<Case> cases = {
      {"connected", ev(LinkEventKind::Connected), "connected", "link", "Connected to velmor-home",
       "Access point 00-0F-66-A1-10-01, signal 74 %"},
      {"apply connected", ev(LinkEventKind::ApplyConnected, Up(), "", "Home"), "connected", "link",
       "Connected to velmor-home", "Profile Home: access point 00-0F-66-A1-10-01, signal 74 %"},
      {"lost", ev(LinkEventKind::Lost, Down()), "lost", "link", "Connection lost",
       "The link with velmor-home went down."},
      {"key", ev(LinkEventKind::KeyRejected, Up("kestrel-office")), "wep-key", "link", "WEP key rejected",
       "kestrel-office does not accept the card's WEP key: the link is up, but no data gets through."},
      {"radio", ev(LinkEventKind::RadioOffByHardware, Down(0)), "radio-off", "link", "Radio switched off",
       "The card's radio switch is off; the link with velmor-home went down."},
      {"apply failed", ev(LinkEventKind::ApplyFailed, Down(), "", "Far", "no link within 20 s"), "apply-failed",
       "link", "Could not connect", "Profile Far: no link within 20 s."},
      {"inserted", ev(LinkEventKind::CardInserted, {}, "KALDARION RW1200G"), "card-inserted", "card",
       "Card inserted", "KALDARION RW1200G"},
      {"removed", ev(LinkEventKind::CardRemoved, {}, "KALDARION RW1200G"), "card-removed", "card", "Card removed",
       "KALDARION RW1200G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = wc::notify::MessageFor(c.event);
    // The checks below dereference the message, so the test has to stop here if there is none.
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->kind, c.kind);
    // SetEnabled refuses a name outside the known kinds, so a message of another kind could not be
    // switched off by the user.
    EXPECT_TRUE(wc::notify::IsKind(m->kind));
    EXPECT_EQ(m->slot, c.slot);
    EXPECT_EQ(m->notice.summary, c.summary);
    EXPECT_EQ(m->notice.body, c.body);
  }
}

class NotificationSwitches : public ShellFixture {};

TEST_F(NotificationSwitches, OnUntilSwitchedOffKeptPerUser) {
  // The fixture starts each test with registry hives in a new folder, so nothing is stored yet and
  // every kind must count as on.
  for (const auto& k : wc::notify::Kinds()) EXPECT_TRUE(wc::notify::Enabled(k.name)) << k.name;
  ASSERT_TRUE(wc::notify::SetEnabled("lost", false));
  EXPECT_FALSE(wc::notify::Enabled("lost"));
  EXPECT_TRUE(wc::notify::Enabled("connected"));
  // The start value is neither 0 nor 1, so the 0 expected below can only have come from the
  // registry.
  DWORD stored = 7;
  // This reads past the notify functions to pin down the stored form: a DWORD under the current
  // user's key, named after the kind, with 0 for off.
  ASSERT_EQ(wc::reg::ReadDword(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Notifications", "lost", &stored),
            ERROR_SUCCESS);
  EXPECT_EQ(stored, 0u);
  ASSERT_TRUE(wc::notify::SetEnabled("lost", true));
  EXPECT_TRUE(wc::notify::Enabled("lost"));
  EXPECT_FALSE(wc::notify::SetEnabled("everything", false)) << "only the known kinds are stored";
  EXPECT_FALSE(wc::notify::IsKind("everything"));
}

}  // namespace
