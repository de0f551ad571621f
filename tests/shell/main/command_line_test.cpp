// The program's command line (options beside the old switches) and what --show
// does to the main window: started shown, or shown on another start's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/version.h"
#include "res/dialog_131_about.h"
#include "shell/CommandLine.h"
#include "shell/WcPanelApp.h"
#include "shell/WcPanelDlg.h"
#include "tests/shell/main/ShellFixture.h"

namespace {

using Action = WcStartOptions::Action;

// The arguments come without the program's name, so an empty list is a plain start. Words that are
// not options are joined with single spaces into switches: "/sos", "--tray", "/Test :p" gives
// "/sos /Test :p" with tray set. After "--" even "--show" is such a word and does not set show.
TEST(CommandLine, OptionsAndOldSwitches) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Action action;
    bool show;
    bool tray;
    const char* switches;
  } cases[] = {
      {"nothing", {}, Action::Run, false, false, ""},
      {"show", {"--show"}, Action::Run, true, false, ""},
      {"tray", {"--tray"}, Action::Run, false, true, ""},
      {"help", {"--help"}, Action::Help, false, false, ""},
      {"short help", {"-h"}, Action::Help, false, false, ""},
      {"help wins over show", {"--show", "--help"}, Action::Help, true, false, ""},
      {"version", {"--version"}, Action::Version, false, false, ""},
      {"old switches as words", {"/Test", ":p", "/sos"}, Action::Run, false, false, "/Test :p /sos"},
      {"old switches beside an option", {"/sos", "--tray", "/Test :p"}, Action::Run, false, true, "/sos /Test :p"},
      {"a word after the end of options", {"--", "--show"}, Action::Run, false, false, "--show"},
      {"unknown option", {"--bogus"}, Action::Error, false, false, ""},
      {"a value for a flag", {"--show=yes"}, Action::Error, false, false, ""},
      {"single dash word", {"-show"}, Action::Error, false, false, ""},
      {"show and tray", {"--show", "--tray"}, Action::Error, true, true, ""},
  };
  for (const Case& c : cases) {
    WcStartOptions o = ParseStartOptions(c.args);
    EXPECT_EQ(o.action, c.action) << c.name;
    // This holds both ways: an error must come with a text, and any other action must leave the
    // text empty.
    EXPECT_EQ(o.action == Action::Error, !o.error.empty()) << c.name << ": " << o.error;
    // After an error the other fields are not compared, so the values in those rows, such as the
    // two trues for show and tray together, are not checked.
    if (c.action == Action::Error) continue;
    EXPECT_EQ(o.show, c.show) << c.name;
    EXPECT_EQ(o.tray, c.tray) << c.name;
    EXPECT_EQ(o.switches, c.switches) << c.name;
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionBothNumbers) {
  const std::string help = StartOptionsHelp();
  for (const char* word : {"--show", "--tray", "-h, --help", "--version", "\"/Test :p\"", "/sos"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  const std::string version = StartVersionText();
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the package version line.
  EXPECT_EQ(version.rfind(std::string("wcpanel ") + wc::kPackageVersion + "\n", 0), 0u) << version;
  EXPECT_NE(version.find(wc::kUtilityVersion), std::string::npos) << version;
}

class StartShown : public ShellFixture {};

// The utility version --version explains is the one the About page shows.
TEST_F(StartShown, TheUtilityVersionIsTheAboutPagesOwn) {
  // The resource string ends in a newline that the constant lacks, so it is added for the
  // comparison.
  EXPECT_EQ(LoadString(wc::res::IDS_UTILITY_VERSION), std::string(wc::kUtilityVersion) + "\n");
}

TEST_F(StartShown, ShowStartsWithTheWindowShownAndNoHideTimer) {
  CWcPanelDlg dlg;
  // This has to be set before DoModal, since the choice between showing and hiding is made as the
  // window starts.
  dlg.SetStartShown(TRUE);
  loop_.respondToDialog(CWcPanelDlg::IDD, [](CDialog& d) {
    auto& main = static_cast<CWcPanelDlg&>(d);
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_FALSE(main.IsIconic());
    EXPECT_FALSE(main.m_pageStatus.m_bWindowHidden);
    EXPECT_FALSE(uiLoop().hasTimer(main.GetSafeHwnd(), CWcPanelDlg::TIMER_HIDE));
    // DoModal returns only once the dialog is ended, so the responder must do it after its checks.
    d.EndDialog(0);
  });
  dlg.DoModal();
}

// A request that comes before the window exists is kept for the start; one that
// comes while the start's hide timer is pending is not undone by it.
TEST_F(StartShown, AShowRequestIsKeptBeforeTheWindowAndBeatsThePendingHide) {
  {
    // This window is never run. The block destroys it before the second one is made, and the
    // request it kept does not carry over.
    CWcPanelDlg dlg;
    dlg.OnShowRequest();
    EXPECT_TRUE(dlg.StartShown());
  }
  CWcPanelDlg dlg;
  loop_.respondToDialog(CWcPanelDlg::IDD, [this](CDialog& d) {
    auto& main = static_cast<CWcPanelDlg&>(d);
    // Without a pending timer the rest would prove nothing, so the test first makes sure that a
    // normal start has set it.
    ASSERT_TRUE(uiLoop().hasTimer(main.GetSafeHwnd(), CWcPanelDlg::TIMER_HIDE));
    // Hiding the window first gives the request something to undo.
    main.OnHide();
    main.OnShowRequest();
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_FALSE(main.m_pageStatus.m_bWindowHidden);
    // Three hide periods pass, well beyond the moment the timer would have fired, so a timer left
    // running would have hidden the window again.
    loop_.advance(CWcPanelDlg::kHideMs * 3);
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_FALSE(uiLoop().hasTimer(main.GetSafeHwnd(), CWcPanelDlg::TIMER_HIDE));
    d.EndDialog(0);
  });
  dlg.DoModal();
}

}  // namespace
