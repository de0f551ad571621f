// The QoS and About pages against the simulated driver.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <cstring>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

#include "pages/About.h"
#include "pages/Qos.h"
#include "platform/ui/desktop.h"
#include "res/dialog_131_about.h"
#include "res/dialog_198_qos.h"
#include "tests/pages/RadioFixture.h"

namespace {

using namespace wc::res;

// Runs the QoS and About pages as child windows of the fixture's main window and compares what
// they show with what a simulated card was told or holds. In both fixtures Load sets up the card
// and adapter first, since Open passes adapter_ to a new page. A QoS click travels from the button
// to a set of OID_WLAN_CFB_MODE, which the tests read back from driver_ and compare with m_iCfb
// and the two buttons. The About page takes its driver version from the card's "DriverVersion"
// registry value or, when there is none, from the driver. Its link clicks end in a Qt URL handler
// that records them.
class QosPage : public PageFixture {
 protected:
  void DestroyPages() override { page_.reset(); }
  // The adapter is set before Create so that the page already has its card when its window is
  // made, and it may be null for the tests without a card. No property sheet runs here, so
  // OnSetActive is called by hand. A failed ASSERT leaves only this helper, not the calling test.
  void Open(CWlanAdapter* adapter) {
    page_ = std::make_unique<CQos>();
    page_->SetAdapter(adapter);
    ASSERT_TRUE(page_->Create(CQos::IDD, main_.get()));
    page_->OnSetActive();
  }
  CButton* Button(int id) { return static_cast<CButton*>(page_->GetDlgItem(id)); }
  // Lists the values sent to the driver, oldest first. The copy is capped at the payload's size
  // and v starts at 0, so a short payload is not read past its end; the exact size is checked
  // separately in the test.
  std::vector<DWORD> CfbSets() const {
    std::vector<DWORD> out;
    for (const auto& s : driver_->SetsOf(OID_WLAN_CFB_MODE)) {
      DWORD v = 0;
      std::memcpy(&v, s.payload.data(), std::min<std::size_t>(4, s.payload.size()));
      out.push_back(v);
    }
    return out;
  }
  std::unique_ptr<CQos> page_;
};

TEST_F(QosPage, EveryClickGoesStraightToTheDriver) {
  Load(OneCard(2));
  Open(adapter_.get());
  EXPECT_EQ(page_->m_iCfb, 0);
  EXPECT_EQ(Button(IDC_QOS_DISABLED)->GetCheck(), 1) << "the page opens showing Disabled";
  Button(IDC_QOS_ENABLED)->Click();
  EXPECT_EQ(page_->m_iCfb, 1);
  // Enabled is already chosen here, yet the click must send a second set, which is why the
  // expected list is 1, 1, 0 and not 1, 0.
  Button(IDC_QOS_ENABLED)->Click();
  Button(IDC_QOS_DISABLED)->Click();
  EXPECT_EQ(CfbSets(), (std::vector<DWORD>{1, 1, 0}));
  EXPECT_EQ(page_->m_iCfb, 0);
  for (const auto& s : driver_->SetsOf(OID_WLAN_CFB_MODE)) EXPECT_EQ(s.payload.size(), 4u);
  // Nothing is stored.
  std::string stored;
  EXPECT_FALSE(adapter_->ReadDriverParam("CfbMode", &stored, FALSE));
}

// With no adapter the click has nowhere to go, so the check mark must return to Disabled and
// m_iCfb must stay 0.
TEST_F(QosPage, WithoutACardTheButtonsStayOnWhatTheDriverWasTold) {
  Load(OneCard(2));
  Open(nullptr);
  Button(IDC_QOS_ENABLED)->Click();
  EXPECT_EQ(page_->m_iCfb, 0);
  EXPECT_EQ(Button(IDC_QOS_DISABLED)->GetCheck(), 1);
  EXPECT_EQ(Button(IDC_QOS_ENABLED)->GetCheck(), 0);
  EXPECT_TRUE(CfbSets().empty());
}

// A choice the card refuses is told, and the buttons go back to what the card
// was last told and holds.
TEST_F(QosPage, ARefusedChoiceIsToldAndTheButtonsKeepWhatTheCardHolds) {
  // start serves both as the expected m_iCfb and as the check state of Enabled, with 1 - start for
  // Disabled. In the second case start is 1: after the refusal Enabled must read 1 and Disabled 0,
  // and after the accepted click m_iCfb must be 0.
  struct Case {
    const char* name;
    int start;  // the card's setting before the refused click
    int click;  // IDC_QOS_*
    const char* text;
  } cases[] = {
      {"Enabled refused", 0, IDC_QOS_ENABLED, "The card did not take the contention-free burst setting \"Enabled\"."},
      {"Disabled refused", 1, IDC_QOS_DISABLED, "The card did not take the contention-free burst setting \"Disabled\"."},
  };
  Load(OneCard(2));
  Open(adapter_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the card to the starting state through the page itself. This has to come before the
    // fault is injected, or this click would meet the refusal instead of the one under test.
    Button(c.start ? IDC_QOS_ENABLED : IDC_QOS_DISABLED)->Click();
    ASSERT_EQ(page_->m_iCfb, c.start);
    wc::sim::FaultSpec f;
    f.kind = wc::sim::CallKind::Set;
    f.oid = OID_WLAN_CFB_MODE;
    sim_->injectFault(f);
    Button(c.click)->Click();
    EXPECT_EQ(boxes_->texts(), std::vector<std::string>{c.text});
    // Emptied so that the last check of the round sees only messages from the second, accepted
    // click.
    boxes_->clear();
    EXPECT_EQ(page_->m_iCfb, c.start);
    EXPECT_EQ(Button(IDC_QOS_ENABLED)->GetCheck(), c.start);
    EXPECT_EQ(Button(IDC_QOS_DISABLED)->GetCheck(), 1 - c.start);
    // The driver answers again: the same click takes.
    Button(c.click)->Click();
    EXPECT_EQ(page_->m_iCfb, 1 - c.start);
    EXPECT_TRUE(boxes_->texts().empty());
  }
}

// Records the URLs that Qt would otherwise hand to the desktop's browser or mail program. Handlers
// are registered for the whole process, so the destructor takes them off again; otherwise a later
// link would be sent to a destroyed object.
class StandInHandler : public QObject {
  Q_OBJECT
 public:
  StandInHandler() {
    for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~StandInHandler() override {
    for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  std::vector<std::string> opened;
 public slots:
  // Qt finds this slot at run time by the name "open" given to setUrlHandler, so renaming it here
  // alone still compiles but records nothing.
  void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

class AboutPage : public PageFixture {
 protected:
  void DestroyPages() override { page_.reset(); }
  void Open(CWlanAdapter* adapter) {
    page_ = std::make_unique<CAbout>();
    page_->SetAdapter(adapter);
    ASSERT_TRUE(page_->Create(CAbout::IDD, main_.get()));
    page_->OnSetActive();
  }
  std::string Text(int id) const { return page_->GetDlgItemText(id); }
  // Writes under the card's driver key, so the card must have been loaded first.
  void StoreVersion(const char* text) {
    wc::reg::WriteString(wc::reg::HKEY_LOCAL_MACHINE, card_.driverKey, "DriverVersion", text);
  }
  void RemoveVersion() {
    wc::reg::HKEY key = nullptr;
    ASSERT_EQ(wc::reg::RegOpenKeyEx(wc::reg::HKEY_LOCAL_MACHINE, card_.driverKey.c_str(), 0, wc::reg::KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    wc::reg::RegDeleteValue(key, "DriverVersion");
    wc::reg::RegCloseKey(key);
  }
  std::unique_ptr<CAbout> page_;
};

TEST_F(AboutPage, ShowsBothVersionsTheNoticeAndTheLinks) {
  Load(OneCard(2, R"("driverVersion": "5.16")"));
  StoreVersion("1.2.3.45");
  Open(adapter_.get());
  EXPECT_EQ(page_->m_nShown, 1);
  EXPECT_EQ(Text(IDC_ABOUT_DRIVER), "1.02.03.0045");
  EXPECT_EQ(Text(IDC_ABOUT_UTILITY), "3.09.08.2004\n");
  EXPECT_EQ(Text(IDC_ABOUT_COMPANY), "") << "the template's placeholder goes";
  EXPECT_EQ(Text(IDC_ABOUT_NOTICE), LoadString(IDS_NOTICE));
  EXPECT_FALSE(Text(IDC_ABOUT_NOTICE).empty());
  EXPECT_EQ(page_->m_linkHomepage.GetTarget(), "https://www.wcpanel.example/");
  EXPECT_EQ(page_->m_linkMail.GetTarget(), "mailto:support@wcpanel.example");
  EXPECT_EQ(page_->m_linkHomepage.GetWindowText(), "velmor Homepage");
  EXPECT_EQ(page_->m_linkMail.GetWindowText(), "velmor E-mail");
  EXPECT_EQ(page_->m_linkHomepage.GetTooltipText(), "https://www.wcpanel.example/");
  EXPECT_EQ(page_->m_linkHomepage.GetUnderlineMode(), CLinkLabel::kUnderlineAlways);
  EXPECT_EQ(page_->m_linkMail.GetUnderlineMode(), CLinkLabel::kUnderlineAlways);
  EXPECT_EQ(page_->GetTemplate()->fontName, "Arial");
}

TEST_F(AboutPage, WindowMadeAgainKeepsItsLinks) {
  Load(OneCard(2));
  Open(adapter_.get());
  // Only the window goes; the page object and its label members live on and are attached again by
  // the second Create. The tooltip is therefore checked both on the label and on the Qt widget
  // behind it.
  page_->DestroyWindow();
  ASSERT_TRUE(page_->Create(CAbout::IDD, main_.get()));
  EXPECT_EQ(page_->m_nShown, 2);
  EXPECT_EQ(page_->m_linkHomepage.GetTooltipText(), "https://www.wcpanel.example/");
  EXPECT_EQ(page_->m_linkHomepage.widget()->toolTip().toStdString(), "https://www.wcpanel.example/");
  EXPECT_EQ(GetWindowCursor(&page_->m_linkMail), LoadHandCursor());
}

TEST_F(AboutPage, DriverVersionFromTheParameterOrTheDriver) {
  struct Case {
    const char* stored;  // nullptr: no "DriverVersion" value
    const char* shown;
  } cases[] = {{"5.1.2.3", "5.01.02.0003"}, {"1.2", "1.02.00.0000"}, {"", "0.00.00.0000"}, {nullptr, "5.16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // Each case gets a fresh fixture, so no page or registry value carries over. The first
    // TearDown closes the SetUp that gtest ran, and gtest's final TearDown closes the last SetUp
    // made here, which keeps the pairs balanced.
    TearDown();
    SetUp();
    Load(OneCard(2, R"("driverVersion": "5.16")"));
    if (c.stored) StoreVersion(c.stored);
    else RemoveVersion();
    Open(adapter_.get());
    EXPECT_EQ(Text(IDC_ABOUT_DRIVER), c.shown);
  }
}

TEST_F(AboutPage, NoCardShowsNotAvailableAndANewCardItsOwnVersion) {
  Load(OneCard(2));
  Open(nullptr);
  EXPECT_EQ(Text(IDC_ABOUT_DRIVER), "N/A");
  StoreVersion("2.3.4.5");
  // Changing the adapter on an open page must refresh the text at once, with no further
  // OnSetActive.
  page_->SetAdapter(adapter_.get());
  EXPECT_EQ(Text(IDC_ABOUT_DRIVER), "2.03.04.0005");
  page_->SetAdapter(nullptr);
  EXPECT_EQ(Text(IDC_ABOUT_DRIVER), "N/A");
}

TEST_F(AboutPage, DriverThatDoesNotAnswerReportsItAndKeepsTheText) {
  Load(OneCard(2));
  // Without the stored value the page has to ask the driver, and the card is hung before Open so
  // that this first question already fails. Exactly one message is expected, although Open both
  // creates and activates the page.
  RemoveVersion();
  sim_->hang(card_.id);
  Open(adapter_.get());
  ASSERT_EQ(boxes_->texts(), std::vector<std::string>{"Failed to read driver version"});
  boxes_->clear();
  EXPECT_EQ(Text(IDC_ABOUT_DRIVER), "");
}

TEST_F(AboutPage, HomepageLinkOpensInTheDefaultHandlerAndTakesTheVisitedColour) {
  // Registered before any click, so that no URL reaches the desktop.
  StandInHandler handler;
  Load(OneCard(2));
  Open(adapter_.get());
  // Merely opening the page must not follow a link.
  EXPECT_TRUE(handler.opened.empty());
  // The click arrives as the static's notification, reflected to the label.
  page_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ABOUT_HOMEPAGE, STN_CLICKED),
                     static_cast<LPARAM>(page_->m_linkHomepage.GetSafeHwnd()));
  page_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ABOUT_MAIL, STN_CLICKED),
                     static_cast<LPARAM>(page_->m_linkMail.GetSafeHwnd()));
  EXPECT_EQ(handler.opened, (std::vector<std::string>{"https://www.wcpanel.example/", "mailto:support@wcpanel.example"}));
  EXPECT_TRUE(page_->m_linkHomepage.IsFollowed());
  EXPECT_TRUE(page_->m_linkMail.IsFollowed());
}

}  // namespace

#include "qos_about_page_test.moc"
