// The link history inside the real main window, against the simulated air, on
// the virtual clock: samples at the Status tick and none while the link is down,
// the events at the ticks that saw them, a profile apply at its time, series per
// card, the bounds after hours, no driver request for it while its window is
// closed, the window opened from the tray menu and the signal bars, and the CSV
// export to a file.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pages/LinkHistoryDlg.h"
#include "platform/ui/filedialog.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_107_survey.h"
#include "res/dialog_136_status.h"
#include "res/dialog_155_configuration.h"
#include "res/dialog_220_link_history.h"
#include "res/resource.h"
#include "tests/platform/ui/ListGestures.h"
#include "tests/shell/cards/LiveShell.h"

namespace {

using namespace wc::res;
using wc::history::CardHistory;
using wc::history::EventKind;

constexpr std::uint64_t kTick = CConfig::kStatusPeriodMs;

class LinkHistoryInMainWindow : public LiveShell {
 protected:
  void TearDown() override {
    wc::ui::SetSaveFileResponder(nullptr);
    LiveShell::TearDown();
  }
  static const CardHistory& Card(CWcPanelDlg& d) {
    const CardHistory* c = d.m_linkHistory.History().Current();
    EXPECT_NE(c, nullptr);
    static const CardHistory none;
    return c ? *c : none;
  }
  static std::vector<const wc::history::LinkEvent*> Events(const CardHistory& c, EventKind kind) {
    std::vector<const wc::history::LinkEvent*> out;
    for (const auto& e : c.events)
      if (e.kind == kind) out.push_back(&e);
    return out;
  }
  // Every request of a simulated minute of the idle program (window hidden).
  int RequestsInAMinute(bool historyAttached, bool windowOpen) {
    DefaultAir();
    int total = 0;
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      if (!historyAttached) {
        d.m_pageStatus.m_pHistory = nullptr;
        d.m_pageSurvey.m_pHistory = nullptr;
        d.m_pageStatistics.m_pHistory = nullptr;
      }
      if (windowOpen) d.m_linkHistory.Show();
      loop_.advance(10000);
      driver_->reset();
      loop_.advance(60000);
      total = driver_->total();
    });
    return total;
  }
};

TEST_F(LinkHistoryInMainWindow, SamplesAtTheStatusTickAndNoneWhileTheLinkIsDown) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(30000);
    const CardHistory& c = Card(d);
    EXPECT_EQ(c.name, d.Selection().selected->m_strFriendlyName);
    ASSERT_GE(c.link.size(), 15u);
    for (std::size_t i = 1; i < c.link.size(); ++i) EXPECT_EQ(c.link[i].ms - c.link[i - 1].ms, kTick) << i;
    EXPECT_EQ(c.link.back().signal, d.m_pageStatus.m_iSignal);
    EXPECT_EQ(c.link.back().rssi, d.m_pageStatus.m_iRssi);
    ASSERT_EQ(Events(c, EventKind::Connect).size(), 1u);
    EXPECT_EQ(Events(c, EventKind::Connect)[0]->ms, c.link.front().ms) << "connected at the first connected tick";
    EXPECT_EQ(Events(c, EventKind::Connect)[0]->detail, "00-0f-66-a1-10-01");
    EXPECT_TRUE(c.rates.empty()) << "no counters read: neither the Statistics page nor the window ran";

    // The radio switch goes off: the link drops, the next reading of it marks the
    // disconnection, and no samples come while it is down.
    const std::uint64_t off = uiLoop().nowMs();
    const std::size_t before = c.link.size();
    ASSERT_TRUE(sim().setHardwareRadio("card0", false));
    loop_.advance(20000);
    ASSERT_EQ(Events(c, EventKind::Disconnect).size(), 1u);
    const std::uint64_t down = Events(c, EventKind::Disconnect)[0]->ms;
    EXPECT_GT(down, off);
    EXPECT_LE(down, off + kTick);
    EXPECT_LE(c.link.size(), before + 1) << "at most the tick before the drop was seen";
    for (const auto& s : c.link) EXPECT_LT(s.ms, down);
    EXPECT_FALSE(c.linkUp);
  });
}

TEST_F(LinkHistoryInMainWindow, AProfileApplyIsMarkedWhenItIsApplied) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    // Opening the page read the scan list: every network has a series.
    EXPECT_EQ(Card(d).aps.size(), static_cast<std::size_t>(survey.m_listNetworks.GetItemCount()));
    const int row = wc::test::RowWith(survey.m_listNetworks, 0, "00-0f-66-a1-10-02");
    ASSERT_GE(row, 0);
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& base) { base.PressButton(IDC_CFG_APPLY_BUTTON); });
    const std::uint64_t asked = uiLoop().nowMs();
    wc::test::DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, row);
    loop_.advance(20000);
    const CardHistory& c = Card(d);
    ASSERT_EQ(Events(c, EventKind::ProfileApply).size(), 1u);
    EXPECT_EQ(Events(c, EventKind::ProfileApply)[0]->ms, asked + CWcPanelDlg::kConnectFromDialogMs);
    EXPECT_EQ(Events(c, EventKind::ProfileApply)[0]->detail, "velmor-home");
    // The card joined the other access point: the link's series says so.
    bool joined = false;
    for (const auto& e : c.events)
      joined = joined || ((e.kind == EventKind::Connect || e.kind == EventKind::ApChange) &&
                          e.detail == "00-0f-66-a1-10-02" && e.ms > asked);
    EXPECT_TRUE(joined);
    EXPECT_EQ(c.bssid, "00-0f-66-a1-10-02");
    EXPECT_EQ(wc::history::ConnectedBssid(c), "00-0f-66-a1-10-02");
  });
}

TEST_F(LinkHistoryInMainWindow, SeriesPerCardAcrossCardChanges) {
  std::ifstream f(std::string(WC_SCENARIO_DIR) + "/two-cards.json");
  std::stringstream text;
  text << f.rdbuf();
  InstallScenario(text.str());
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(15000);
    const std::string first = d.Selection().guidText;
    const std::size_t firstSamples = Card(d).link.size();
    ASSERT_GT(firstSamples, 0u);
    d.CardCombo().SetCurSel(1 - d.Selection().index);
    d.OnCardComboChange();
    loop_.advance(15000);
    ASSERT_NE(d.Selection().guidText, first);
    const auto& cards = d.m_linkHistory.History().Cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(Card(d).key, d.Selection().guidText);
    const CardHistory* old = nullptr;
    for (const auto& c : cards)
      if (c.key == first) old = &c;
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->link.size(), firstSamples) << "the first card's series stopped with it";
    EXPECT_FALSE(old->events.empty());
    EXPECT_EQ(old->events.back().kind, EventKind::Disconnect) << "its link ended when it was closed";
  });
}

TEST_F(LinkHistoryInMainWindow, TheBoundHoldsAfterHours) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    for (int hour = 1; hour <= 2; ++hour) {
      loop_.advance(wc::history::kKeepMs);
      const CardHistory& c = Card(d);
      EXPECT_LE(c.link.size(), wc::history::kLinkCapacity) << hour;
      EXPECT_GE(c.link.size(), wc::history::kLinkCapacity - 2) << hour;
      EXPECT_GE(c.link.front().ms + wc::history::kKeepMs, uiLoop().nowMs()) << hour;
      EXPECT_LE(c.events.size(), wc::history::kEventCapacity) << hour;
    }
  });
}

TEST_F(LinkHistoryInMainWindow, NoDriverRequestForItWhileTheWindowIsClosed) {
  const int without = RequestsInAMinute(false, false);
  const int closed = RequestsInAMinute(true, false);
  const int open = RequestsInAMinute(true, true);
  EXPECT_GT(without, 0);
  EXPECT_EQ(closed, without);
  // Open, it reads the statistics counters once at each Status tick: 40 in a minute.
  DefaultAir();
  int perReading = 0;
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ULONGLONG tx = 0, rx = 0;
    DWORD a = 0, b = 0, c = 0, e = 0;
    int sum = 0;
    driver_->reset();
    ASSERT_TRUE(d.Adapter()->GetStatistics(&tx, &rx, &a, &b, &c, &sum, &e));
    perReading = driver_->total();
  });
  ASSERT_GT(perReading, 0);
  EXPECT_EQ(open - closed, 40 * perReading);
}

TEST_F(LinkHistoryInMainWindow, OpenedFromTheTrayMenuAndTheSignalBars) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(10000);
    EXPECT_EQ(d.m_linkHistory.Window(), nullptr);
    loop_.answerMenu(ID_TRAY_LINK_HISTORY);
    ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
    loop_.runPending();
    ASSERT_NE(d.m_linkHistory.Window(), nullptr);
    CLinkHistoryDlg& w = *d.m_linkHistory.Window();
    EXPECT_TRUE(d.m_linkHistory.WindowOpen());
    EXPECT_TRUE(d.m_linkHistory.History().Watched());
    EXPECT_EQ(w.GetWindowText(), "Link History");
    EXPECT_FALSE(w.m_plotLink.GetChart().lines.at(0).points.empty());
    EXPECT_EQ(w.m_comboSpan.GetCount(), 3);
    EXPECT_EQ(w.m_comboSpan.GetLBText(w.m_comboSpan.GetCurSel()), "10 min");

    // While open, the Status tick reads the counters: the throughput runs.
    loop_.advance(15000);
    const std::size_t rates = Card(d).rates.size();
    EXPECT_GE(rates, 8u);
    EXPECT_NE(w.GetDlgItemText(IDC_HISTORY_SUMMARY).find("Receive: current"), std::string::npos);
    EXPECT_NE(w.m_plotRate.widget()->accessibleDescription().toStdString().find("Transmit: current"),
              std::string::npos);

    // Close hides it and ends the readings.
    w.PressButton(IDCANCEL);
    EXPECT_FALSE(d.m_linkHistory.WindowOpen());
    EXPECT_FALSE(d.m_linkHistory.History().Watched());
    loop_.advance(15000);
    EXPECT_EQ(Card(d).rates.size(), rates);

    // A double-click on a signal bar of the Status page opens it again.
    d.m_pageStatus.m_barSignal.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    loop_.runPending();
    EXPECT_TRUE(d.m_linkHistory.WindowOpen());
    w.PressButton(IDCANCEL);
    d.m_pageStatus.m_barLinkQuality.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    loop_.runPending();
    EXPECT_TRUE(d.m_linkHistory.WindowOpen());

    // Ctrl+H, the accelerator, opens it from the keyboard.
    w.PressButton(IDCANCEL);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TRAY_LINK_HISTORY, 1), 0);
    EXPECT_TRUE(d.m_linkHistory.WindowOpen());

    // The span list chooses what the plots cover.
    w.m_comboSpan.SetCurSel(0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HISTORY_SPAN, CBN_SELCHANGE),
                  static_cast<LPARAM>(w.m_comboSpan.GetSafeHwnd()));
    EXPECT_EQ(w.Span(), 0);
  });
}

// Every enabled part of the window is a tab stop in reading order: the plots too, whose
// readout the arrow keys move as the mouse does.
TEST_F(LinkHistoryInMainWindow, TabVisitsEveryControlAndThePlots) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(10000);
    d.m_linkHistory.Show();
    ASSERT_NE(d.m_linkHistory.Window(), nullptr);
    CLinkHistoryDlg& w = *d.m_linkHistory.Window();
    std::vector<int> order;
    CWnd* at = w.GetNextDlgTabItem(nullptr);
    for (int i = 0; at && i < 20; ++i, at = w.GetNextDlgTabItem(at)) {
      if (!order.empty() && at->GetDlgCtrlID() == order.front()) break;
      order.push_back(at->GetDlgCtrlID());
    }
    // (One card: its list is disabled and skipped.)
    ASSERT_FALSE(w.m_comboCard.IsWindowEnabled());
    EXPECT_EQ(order, (std::vector<int>{IDC_HISTORY_SPAN, IDC_HISTORY_EXPORT, IDC_HISTORY_LINK,
                                       IDC_HISTORY_RATE, IDC_HISTORY_SURVEY, IDC_HISTORY_SUMMARY, IDCANCEL}));
    EXPECT_EQ(w.m_plotSurvey.SendMessage(WM_GETDLGCODE) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    w.PressButton(IDCANCEL);
  });
}

TEST_F(LinkHistoryInMainWindow, ExportWritesTheShownCardToTheChosenFile) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(10000);
    d.m_linkHistory.Show();
    CLinkHistoryDlg& w = *d.m_linkHistory.Window();
    const auto path = dir_ / "history.csv";
    std::string suggested;
    wc::ui::SetSaveFileResponder([&](const std::string&, const std::string& name) -> std::optional<std::string> {
      suggested = name;
      // The dialog runs the loop: readings go on while it is up.
      loop_.advance(3000);
      return path.string();
    });
    w.PressButton(IDC_HISTORY_EXPORT);
    EXPECT_EQ(suggested.rfind("link-history-", 0), 0u) << suggested;
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    const std::string csv = got.str();
    ASSERT_EQ(csv.rfind("time,card,series,source,name,value\r\n", 0), 0u);
    std::size_t signalRows = 0;
    for (std::size_t p = 0; (p = csv.find(",signal,", p)) != std::string::npos; ++p) ++signalRows;
    EXPECT_EQ(signalRows, Card(d).link.size()) << "the readings taken while the dialog was up are in it";

    // A file that cannot be written is told.
    MessageBoxRecorder boxes;
    wc::ui::SetSaveFileResponder([&](const std::string&, const std::string&) -> std::optional<std::string> {
      return (dir_ / "no-such-folder" / "x.csv").string();
    });
    EXPECT_FALSE(w.ExportCsv());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("could not be written"), std::string::npos) << boxes.texts()[0];
    // Cancel writes nothing and tells nothing.
    wc::ui::SetSaveFileResponder([](const std::string&, const std::string&) { return std::optional<std::string>(); });
    EXPECT_FALSE(w.ExportCsv());
    EXPECT_EQ(boxes.shown().size(), 1u);
  });
}

}  // namespace
