#include "tests/shell/faults/FaultLoop.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "platform/base/strutil.h"
#include "platform/ndis/driver.h"
#include "platform/ndis/recovery.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "profiles/ProfileStore.h"
#include "res/dialog_107_survey.h"
#include "res/dialog_136_status.h"
#include "res/messages.h"
#include "res/resources.h"
#include "shell/WcPanelApp.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"
#include "tests/platform/ui/ListGestures.h"

namespace wc::faultloop {

namespace {

using wc::sim::CallKind;
using wc::sim::FaultMode;
using wc::sim::FaultSpec;

constexpr char kHome[] = "velmor-home";
constexpr char kCafe[] = "velmor-cafe";
constexpr char kCafeBssid[] = "00-0F-66-A1-10-02";
constexpr char kScenario[] = R"({"seed": 11, "cards": [{"id": "card0", "family": 2,
    "parameters": {"Ssid": "velmor-home", "RadioOn": "1"}}],
  "networks": [{"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6},
               {"bssid": "00-0F-66-A1-10-02", "ssid": "velmor-cafe", "channel": 11, "distance": 8},
               {"bssid": "00-0F-66-A1-10-03", "ssid": "velmor-lab", "channel": 1, "distance": 10}]})";
// Seconds after the faults stop that the card may take to be back, and then to be
// on the network last asked for (the link watch re-applies at 3, 6 and 9 s).
constexpr std::uint64_t kRecoverLimitMs = 2000;
constexpr std::uint64_t kSettleLimitMs = 20000;

void RunQt() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DoubleClickProfile(CScanResult& survey, int row) {
  CListCtrl& list = survey.m_listProfiles;
  if (!list.GetSafeHwnd() || row >= list.GetItemCount()) return;
  wc::test::DoubleClickRow(survey, list, wc::res::IDC_SURVEY_PROFILES, row);
}

int ProfileRow(CScanResult& survey, const std::string& name) {
  CListCtrl& list = survey.m_listProfiles;
  if (!list.GetSafeHwnd()) return -1;
  return wc::test::RowWith(list, 0, name);
}

void StoreProfile(const std::string& name, const std::string& ssid) {
  CWlanProfile p(name);
  p.m_strSsid = ssid;
  wc::profiles::SaveProfile(p, ChipFamily::Wlan11g);
}

}  // namespace

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Harness::Impl {
  std::filesystem::path dir;
  int runs = 0;

  // One run's world: fresh stores, the simulated driver, the virtual clock.
  struct World {
    VirtualLoop loop;
    std::shared_ptr<wc::sim::SimDriver> sim;
    std::vector<std::string> stuck;
  };

  void Prepare(World& w, const std::string& name) {
    const auto runDir = dir / name;
    std::filesystem::create_directories(runDir);
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (runDir / "hkcu.db").string());
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (runDir / "hklm.db").string());
    setenv("WCPANEL_HKLM", (runDir / "hklm.db").c_str(), 1);
    InstallLoop(&w.loop);
    // A modal run that cannot end, or runs for a minute, is a freeze.
    w.loop.setModalTimeLimit(60000);
    w.loop.setFailureHandler([&w](const std::string& why) { w.stuck.push_back(why); });
    wc::ndis::recovery::forgetAll();
    w.sim = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(kScenario, "fault loop"));
    wc::ndis::installDriver(w.sim);
    StoreProfile("cafe", kCafe);
    StoreProfile("home", kHome);
  }

  void Finish(World& w, const std::string& name) {
    w.loop.clearResponders();
    wc::ndis::installDriver(nullptr);
    wc::ndis::recovery::forgetAll();
    w.sim.reset();
    InstallLoop(nullptr);
    OverrideNotificationArea(std::nullopt);
    ClearShutdownRequest();
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    std::error_code ec;
    std::filesystem::remove_all(dir / name, ec);
  }

  // Waits (on the virtual clock) for the card; the time it took, or -1.
  static std::int64_t WaitForCard(World& w, CWcPanelDlg& d, std::uint64_t limitMs) {
    const std::uint64_t start = w.loop.nowMs();
    while (!d.Adapter() && w.loop.nowMs() - start < limitMs) w.loop.advance(10);
    return d.Adapter() ? static_cast<std::int64_t>(w.loop.nowMs() - start) : -1;
  }

  // The checks after the world has quietened: what the user last asked for, what
  // the window says, how to reach it. Appends what is wrong.
  static void Check(World& w, CWcPanelDlg& d, bool tray, const std::string& wantSsid, std::vector<std::string>* out) {
    auto on = [&] {
      auto c = w.sim->cards();
      return !c.empty() && c[0].associated && c[0].ssid == wantSsid;
    };
    const std::uint64_t start = w.loop.nowMs();
    while (!on() && w.loop.nowMs() - start < kSettleLimitMs) w.loop.advance(500);
    auto cards = w.sim->cards();
    if (cards.empty()) return;
    const auto& c = cards[0];
    if (!on())
      out->push_back(wc::Format("the card is on \"%s\" (%s), not on \"%s\" as last asked, %llu s after",
                                c.ssid.c_str(), c.associated ? "associated" : "not associated", wantSsid.c_str(),
                                static_cast<unsigned long long>(kSettleLimitMs / 1000)));
    // The Status page reads the card every 1.5 s: it is held to a card whose link
    // has not come up or gone down over its last two ticks (a link that flaps near
    // the edge of the signal is shown as of the last tick). The same state at both
    // ends of a wait is not enough: the link may have dropped and come back between.
    constexpr std::uint64_t kTwoTicksMs = 3100;
    w.loop.advance(kTwoTicksMs);
    wc::sim::CardStatus now = w.sim->cards()[0];
    for (int waited = 0; now.linkAgeMs < kTwoTicksMs && waited < 300; ++waited) {
      w.loop.advance(100);
      now = w.sim->cards()[0];
    }
    const std::string link = d.m_pageStatus.GetDlgItemText(wc::res::IDC_STATUS_LINK);
    const std::string ssid = d.m_pageStatus.GetDlgItemText(wc::res::IDC_STATUS_SSID);
    // A link that never held for two ticks in 30 s leaves the page nothing to agree with.
    const bool settled = now.linkAgeMs >= kTwoTicksMs;
    if (settled && now.associated) {
      if (!wc::EqualsNoCase(link, "Connected: " + now.bssid) || ssid != now.ssid)
        out->push_back(wc::Format("the Status page says \"%s\" / \"%s\" while the card is on \"%s\" (%s)", link.c_str(),
                                  ssid.c_str(), now.ssid.c_str(), now.bssid.c_str()));
    } else if (settled && link.rfind("Disconnected", 0) != 0) {
      out->push_back(wc::Format("the Status page says \"%s\" while the card is not associated", link.c_str()));
    }
    const bool reachable = tray ? CurrentTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId).exists
                                : d.IsWindowVisible() != FALSE;
    if (!reachable) out->push_back(tray ? "no notification icon" : "the window is not shown");
  }
};

Harness::Harness() : impl_(std::make_unique<Impl>()) {
  EnsureQtApplication();
  wc::res::InstallResources();
  impl_->dir = std::filesystem::temp_directory_path() / ("wcpanel-faultloop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(impl_->dir);
}

Harness::~Harness() {
  unsetenv("WCPANEL_HKLM");
  std::error_code ec;
  std::filesystem::remove_all(impl_->dir, ec);
}

std::string Harness::Describe(const Fault& f) {
  std::string out;
  if (!f.rule) {
    out = "clean run";
  } else {
    const FaultSpec& s = *f.rule;
    out = wc::Format("%s %s #%llu%s", wc::sim::FaultModeName(s.mode), s.kind ? wc::sim::CallKindName(*s.kind) : "call",
                     static_cast<unsigned long long>(s.nth), s.persist ? " and on" : "");
    if (s.persist && s.limit) out += wc::Format(" (%llu calls)", static_cast<unsigned long long>(s.limit));
    if (s.mode == FaultMode::Delay) out += wc::Format(" (%u ms)", s.delayMs);
  }
  return out + (f.tray ? "" : ", no notification area");
}

std::vector<Fault> Harness::ModesAt(std::uint64_t n, bool tray) {
  std::vector<Fault> out;
  for (FaultMode mode : {FaultMode::Fail, FaultMode::Cut, FaultMode::Delay}) {
    for (bool persist : {false, true}) {
      FaultSpec s;
      s.mode = mode;
      s.nth = n;
      s.persist = persist;
      s.delayMs = 5000;
      // Every call 5 s late for good is a driver the program never gets an answer
      // from in time, whose timers are overdue at every turn: the virtual clock
      // would never reach the end of a step. Over the socket the client's 2 s
      // timeout turns it into failed calls, which fail and cut cover; here a
      // stalling driver is five late answers in a row.
      if (mode == FaultMode::Delay && persist) s.limit = 5;
      out.push_back(Fault{s, tray});
    }
  }
  return out;
}

RunResult Harness::Run(const Fault& fault) {
  RunResult r;
  const std::string name = "run-" + std::to_string(impl_->runs++);
  Impl::World w;
  impl_->Prepare(w, name);
  OverrideNotificationArea(fault.tray);
  MessageBoxRecorder boxes;
  const std::uint64_t callsAtStart = w.sim->faultPlan().calls();
  if (fault.rule) w.sim->injectFault(*fault.rule);
  {
    CWcPanelDlg dlg;
    bool ran = false;
    w.loop.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& base) {
      auto& d = static_cast<CWcPanelDlg&>(base);
      ran = true;
      // The script: start, Rescan, the "cafe" profile from the Site Survey, Statistics.
      w.loop.advance(3000);
      d.sheet().SetActivePage(&d.m_pageSurvey);
      w.loop.advance(500);
      if (CWnd* rescan = d.m_pageSurvey.GetDlgItem(wc::res::IDC_SURVEY_RESCAN); rescan && rescan->IsWindowEnabled())
        d.m_pageSurvey.PressButton(wc::res::IDC_SURVEY_RESCAN);
      w.loop.advance(1000);
      d.sheet().SetActivePage(&d.m_pageSurvey);
      if (int row = ProfileRow(d.m_pageSurvey, "cafe"); row >= 0) DoubleClickProfile(d.m_pageSurvey, row);
      w.loop.advance(6000);
      d.sheet().SetActivePage(&d.m_pageStatistics);
      w.loop.advance(3000);
      d.sheet().SetActivePage(&d.m_pageStatus);
      w.loop.advance(1000);
      r.calls = w.sim->faultPlan().calls() - callsAtStart;
      r.hits = w.sim->faultPlan().hits();
      w.sim->clearFaults();

      r.cardLost = !d.Adapter();
      r.recoverMs = Impl::WaitForCard(w, d, 10000);
      if (r.recoverMs < 0)
        r.failures.push_back("the card did not come back within 10 s of the faults' end");
      else if (static_cast<std::uint64_t>(r.recoverMs) > kRecoverLimitMs)
        r.failures.push_back(wc::Format("the card came back %lld ms after the faults' end", static_cast<long long>(r.recoverMs)));
      if (d.Adapter()) Impl::Check(w, d, fault.tray, kCafe, &r.failures);
      if (d.IsModal()) d.EndDialog(0);
    });
    dlg.DoModal();
    if (!ran) r.failures.push_back("the main window never ran");
  }
  for (const auto& s : w.stuck) r.failures.push_back("a modal run never ended: " + s);
  r.boxes = boxes.texts();
  impl_->Finish(w, name);
  r.ok = r.failures.empty();
  return r;
}

Harness::SoakResult Harness::Soak(std::uint64_t seed, const std::function<bool(int)>& stop, int sampleEvery,
                                  const std::function<void(const SoakStep&)>& onSample) {
  SoakResult out;
  const std::string name = "soak";
  Impl::World w;
  impl_->Prepare(w, name);
  StoreProfile("lab", "velmor-lab");
  OverrideNotificationArea(true);
  MessageBoxRecorder boxes;
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  CWcPanelDlg dlg;
  w.loop.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& base) {
    auto& d = static_cast<CWcPanelDlg&>(base);
    w.loop.advance(3000);
    std::string asked = kHome;  // what the user last asked for
    bool plugged = true, radio = true, cafeThere = true;
    const char* const profiles[] = {"cafe", "home", "lab"};
    const char* const ssids[] = {kCafe, kHome, "velmor-lab"};
    // A card lost, whose driver has it again: counted, and timed until it is open.
    auto findAgain = [&] {
      ++out.cardLosses;
      const std::int64_t ms = Impl::WaitForCard(w, d, 10000);
      if (ms < 0) return;
      ++out.recovered;
      out.worstRecoverMs = std::max(out.worstRecoverMs, ms);
    };
    for (int step = 1; !stop(out.steps); ++step) {
      std::string action;
      switch (pick(10)) {
        case 0:
          action = plugged ? "unplug" : "plug";
          plugged ? w.sim->unplug("card0") : w.sim->plug("card0");
          plugged = !plugged;
          // Unplugged, the card was lost; plugged again, it must be found.
          if (plugged && radio) findAgain();
          break;
        case 8: {
          const int secs = 3 + pick(8);
          action = wc::Format("the driver stops answering for %d s", secs);
          if (!plugged) break;
          w.sim->hang("card0");
          w.loop.advance(static_cast<std::uint64_t>(secs) * 1000);
          const bool lost = !d.Adapter();
          w.sim->wake("card0");
          if (lost && radio) findAgain();
          break;
        }
        case 1:
          action = radio ? "hardware radio off" : "hardware radio on";
          radio = !radio;
          w.sim->setHardwareRadio("card0", radio);
          break;
        case 2: {
          const double dbm = -45 - pick(45);
          action = wc::Format("signal of the cafe %.0f dBm", dbm);
          if (cafeThere) w.sim->setSignal(wc::sim::Mac{0x00, 0x0F, 0x66, 0xA1, 0x10, 0x02}, dbm);
          break;
        }
        case 3:
          // The cafe's access point goes away, or comes back.
          action = cafeThere ? "cafe access point leaves" : "cafe access point comes back";
          if (cafeThere) {
            w.sim->removeNetwork(wc::sim::Mac{0x00, 0x0F, 0x66, 0xA1, 0x10, 0x02});
          } else {
            wc::sim::NetworkSpec n;
            wc::sim::ParseMac(kCafeBssid, &n.bssid);
            n.ssid = kCafe;
            n.channel = 11;
            n.signal = -60;
            w.sim->addNetwork(n);
          }
          cafeThere = !cafeThere;
          break;
        case 4:
        case 5: {
          const int i = pick(3);
          action = std::string("apply \"") + profiles[i] + "\" from the survey";
          if (d.Adapter()) {
            d.sheet().SetActivePage(&d.m_pageSurvey);
            if (int row = ProfileRow(d.m_pageSurvey, profiles[i]); row >= 0) {
              DoubleClickProfile(d.m_pageSurvey, row);
              asked = ssids[i];
            }
          }
          break;
        }
        case 6: {
          const int i = pick(3);
          action = std::string("apply \"") + profiles[i] + "\" from the tray";
          if (d.Adapter() && CurrentTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId).exists) {
            // The tray menu lists the stored profiles in their order (cafe, home, lab).
            w.loop.answerMenu([i](const CMenu& m) -> UINT {
              const UINT id = CWcPanelDlg::kFirstProfileCommand + static_cast<UINT>(i);
              return m.findCommand(id) ? id : 0;
            });
            ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
            asked = ssids[i];
          }
          break;
        }
        case 7:
          action = "rescan";
          if (d.Adapter()) {
            d.sheet().SetActivePage(&d.m_pageSurvey);
            if (CWnd* b = d.m_pageSurvey.GetDlgItem(wc::res::IDC_SURVEY_RESCAN); b && b->IsWindowEnabled())
              d.m_pageSurvey.PressButton(wc::res::IDC_SURVEY_RESCAN);
          }
          break;
        default:
          action = "wait";
          break;
      }
      w.loop.advance(1000 + static_cast<std::uint64_t>(pick(4000)));
      RunQt();
      ++out.steps;
      // What the run keeps of the boxes shown is the harness's, not the program's.
      boxes.clear();
      // After the step, the checks that hold in every world: a plugged card with its
      // radio on is open (found again if it was lost), and reachable; with the
      // network asked for there, the card ends up on it and the Status page says so.
      if (plugged && radio) {
        if (!d.Adapter()) {
          out.failures.push_back(wc::Format("step %d (%s): the plugged card is not open", step, action.c_str()));
        } else {
          std::vector<std::string> found;
          const bool there = asked != kCafe || cafeThere;
          if (there) Impl::Check(w, d, true, asked, &found);
          for (const auto& f : found) out.failures.push_back(wc::Format("step %d (%s): %s", step, action.c_str(), f.c_str()));
        }
      }
      if (out.failures.size() > 20) break;
      if (sampleEvery > 0 && out.steps % sampleEvery == 0) {
        SoakStep s{out.steps, action, w.loop.nowMs(), ResidentKb()};
        out.samples.push_back(s);
        if (onSample) onSample(s);
      }
    }
    d.EndDialog(0);
  });
  dlg.DoModal();
  for (const auto& s : w.stuck) out.failures.push_back("a modal run never ended: " + s);
  impl_->Finish(w, name);
  return out;
}

}  // namespace wc::faultloop
