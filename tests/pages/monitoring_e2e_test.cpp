// The Site Survey page against `wcsim serve` in another process, over the driver
// socket: the rows it shows agree with what `wcoid` reads from the same card.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pages/ScanResult.h"
#include "platform/ndis/socketdriver.h"
#include "tests/pages/PageFixture.h"

namespace {

constexpr char kGuid[] = "{6F1C2B4E-8D3A-4E57-9B21-3C4D5E6F7081}";  // the default scenario's card

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The answer bytes of a `wcoid ... query` hex dump ("0000  07 00 ...  text").
std::vector<BYTE> DumpBytes(const std::string& dump) {
  std::vector<BYTE> out;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 6 || line[4] != ' ' || line[5] != ' ') continue;
    for (std::size_t at = 6; at + 2 <= line.size() && at < 6 + 16 * 3; at += 3) {
      if (line[at] == ' ') break;
      out.push_back(static_cast<BYTE>(std::stoul(line.substr(at, 2), nullptr, 16)));
    }
  }
  return out;
}

class MonitoringEndToEnd : public wc::test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    socket_ = (dir_ / "driver.sock").string();
    server_ = fork();
    if (server_ == 0) {
      setenv("WCPANEL_HKLM", (dir_ / "server-hklm.db").c_str(), 1);
      setenv("WCPANEL_HKCU", (dir_ / "server-hkcu.db").c_str(), 1);
      execl(WC_WCSIM, WC_WCSIM, "serve", "--scenario", WC_DEFAULT_SCENARIO, "--socket", socket_.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(server_, 0);
  }
  void TearDown() override {
    page_.reset();
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    PageFixture::TearDown();
  }
  // Waits in Qt's loop (the other process runs on real time) until cond holds.
  static bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
      if (t.elapsed() > timeoutMs) return false;
      QEventLoop loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return true;
  }
  std::string Wcsim(const std::string& args) { return Output(std::string(WC_WCSIM) + " --socket " + socket_ + " " + args); }
  std::string Wcoid(const std::string& args) { return Output(std::string(WC_WCOID) + " --socket " + socket_ + " " + args); }

  std::string socket_;
  pid_t server_ = -1;
  std::unique_ptr<CScanResult> page_;
};

TEST_F(MonitoringEndToEnd, TheSurveyShowsWhatWcoidReadsFromTheServedCard) {
  // The served card has joined its home network, so its first scan has ended.
  ASSERT_TRUE(WaitFor([&] { return Wcsim("list").find("\"associated\": true") != std::string::npos; }))
      << Wcsim("list");
  wc::ndis::installDriver(std::make_shared<wc::ndis::SocketDriver>(socket_));
  adapter_ = CreateWlanAdapter(2, std::string("\\Device\\") + kGuid);
  page_ = std::make_unique<CScanResult>();
  page_->SetMainWnd(main_.get());
  page_->SetAdapter(adapter_.get());
  ASSERT_TRUE(page_->Create(CScanResult::IDD, main_.get()));
  CListCtrl& list = page_->m_listNetworks;
  ASSERT_EQ(list.GetItemCount(), 7) << "the default scenario's seven networks";

  const std::string dump = Wcoid(std::string(kGuid) + " query 0xFFA0C016 4096");
  ASSERT_NE(dump.find("status: 0"), std::string::npos) << dump;
  const std::vector<BYTE> bytes = DumpBytes(dump);
  const WLAN_BSSID_LIST read = DecodeBssidList(bytes.data(), bytes.size());
  ASSERT_EQ(read.size(), 7u) << dump;

  // The same networks with the same texts; the signal moves a little between the
  // two readings (the served air runs on its own clock).
  for (const WLAN_BSSID_ENTRY& e : read) {
    const wc::pages::SurveyRow want = wc::pages::SurveyRowOf(e);
    int row = -1;
    for (int r = 0; r < list.GetItemCount(); ++r)
      if (list.GetItemText(r, wc::pages::kColBssid) == want[wc::pages::kColBssid]) row = r;
    ASSERT_GE(row, 0) << want[wc::pages::kColBssid];
    for (int c : {wc::pages::kColSsid, wc::pages::kColMode, wc::pages::kColWep, wc::pages::kColChannel,
                  wc::pages::kColRates})
      EXPECT_EQ(list.GetItemText(row, c), want[c]) << want[wc::pages::kColBssid] << " column " << c;
    const std::string shown = list.GetItemText(row, wc::pages::kColSignal);
    const auto open = shown.find('(');
    ASSERT_NE(open, std::string::npos) << shown;
    const int dbm = std::atoi(shown.c_str() + open + 1);
    EXPECT_NEAR(dbm, e.Rssi, 6) << want[wc::pages::kColBssid] << ": " << shown;
  }

  // A network that appears in the served air shows after a Rescan there.
  Wcsim(R"(add-network '{"bssid": "00-13-10-99-99-01", "ssid": "served-new", "channel": 4, "signal": -50}')");
  adapter_->StartScan();
  ASSERT_TRUE(WaitFor([&] {
    page_->RefreshNetworkList();
    for (int r = 0; r < list.GetItemCount(); ++r)
      if (list.GetItemText(r, wc::pages::kColSsid) == "served-new") return true;
    return false;
  }));
}

}  // namespace
