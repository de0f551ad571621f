#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ipc/InstanceBus.h"
#include "platform/registry/storefaults.h"
#include "pages/LinkHistoryDlg.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileStore.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/WcPanelApp.h"
#include "shell/WcPanelDlg.h"
#include "tests/shell/main/ShellFixture.h"

using namespace wc::res;

namespace {

// Lists the titles in tab order, so a comparison covers both which pages are present and where
// they stand.
std::vector<std::string> PageTitles(CWcPanelDlg& dlg) {
  std::vector<std::string> out;
  for (int i = 0; i < dlg.sheet().GetPageCount(); ++i) out.push_back(dlg.sheet().GetPage(i)->GetTitle());
  return out;
}

using Titles = std::vector<std::string>;
// The pages of a window that has had no layout message yet.
const Titles kInitial = {"Status", "Site Survey", "Radio", "QoS", "Statistics", "About"};

class MainWindow : public ShellFixture {
 protected:
  // Runs the main window modally; body runs once it is up, then the window ends
  // with 99 unless the body's messages ended it already.
  int RunMainWindow(CWcPanelDlg& dlg, std::function<void(CWcPanelDlg&)> body, bool bodyEndsIt = false) {
    loop_.respondToDialog(CWcPanelDlg::IDD, [&, bodyEndsIt](CDialog& d) {
      body(static_cast<CWcPanelDlg&>(d));
      if (!bodyEndsIt) d.EndDialog(99);
    });
    return static_cast<int>(dlg.DoModal());
  }
  // Two profiles, "home" and "work", each joining the network of its name.
  static bool SaveHomeAndWork() {
    for (const char* name : {"home", "work"}) {
      CWlanProfile p;
      p.m_strName = name;
      p.m_strSsid = name;
      if (!wc::profiles::SaveProfile(p, ChipFamily::Wlan11g)) return false;
    }
    return true;
  }
};

TEST_F(MainWindow, CommandLineSwitchesAreCaseSensitiveSubstrings) {
  struct Case {
    const char* line;
    bool testMode;
    bool cleared;
  } cases[] = {
      {"", false, false},
      {"/Test :p", true, false},
      {"/test :p", false, false},
      {"/sos", false, true},
      {"/sos /Test :p", true, true},
      {"/Test :p /sos", true, true},
      {"x/sosy", false, true},
      {"ab/Test :pcd other words", true, false},
      {"/SOS /TEST :P", false, false},
  };
  for (const Case& c : cases) {
    // Made again on every pass, because an earlier case may have deleted it.
    CreateUserKey("Available Card\\card0");
    CWcPanelApp app;
    CWcPanelDlg dlg;
    // Called directly and not through InitInstance, which clears the card list at every start and
    // would hide what the switch does.
    app.ParseCommandLine(dlg, c.line);
    EXPECT_EQ(dlg.TestMode() != FALSE, c.testMode) << c.line;
    EXPECT_EQ(!UserKeyExists("Available Card\\card0"), c.cleared) << c.line;
  }
}

TEST_F(MainWindow, EveryStartClearsTheStoredCardListButKeepsItsKey) {
  CreateUserKey("Available Card\\first");
  CreateUserKey("Available Card\\Second");
  CWcPanelApp app;
  loop_.respondToDialog(CWcPanelDlg::IDD, [](CDialog& d) { d.EndDialog(0); });
  // InitInstance runs the main window to its end and then returns false, so the keys are checked
  // after the complete run.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(UserKeyExists("Available Card"));
  EXPECT_FALSE(UserKeyExists("Available Card\\first"));
  EXPECT_FALSE(UserKeyExists("Available Card\\Second"));
}

// A store that cannot be written is named in a box at start; one that can is left
// as it was (the check writes nothing).
TEST_F(MainWindow, AStoreThatCannotBeWrittenIsNamedAtStart) {
  {
    MessageBoxRecorder boxes;
    EXPECT_TRUE(CheckUserSettingsWritable());
    EXPECT_TRUE(boxes.texts().empty());
    // The empty path is the program's own root key; the check must not create even that.
    EXPECT_FALSE(UserKeyExists(""));
  }
  // A folder in place of a file's parent: the store can be neither made nor written.
  const std::string blocked = (dir_ / "not-a-folder").string();
  { std::ofstream(blocked) << "x"; }
  // The blocking path is an ordinary file, so the hive file named below it cannot be created
  // there.
  ASSERT_EQ(wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, blocked + "/hkcu.db"), ERROR_SUCCESS);
  MessageBoxRecorder boxes;
  EXPECT_FALSE(CheckUserSettingsWritable());
  // Fatal on a wrong count, because the next check indexes the first text.
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_NE(boxes.texts()[0].find("Your settings cannot be saved: " + blocked + "/hkcu.db cannot be written"),
            std::string::npos)
      << boxes.texts()[0];
}

// A store on a full disk is still read: the start-up box says why nothing can be
// saved, the Site Survey lists the stored profiles, and a save is refused with a
// box naming the file and the cause. With room again, saving works.
TEST_F(MainWindow, OnAFullDiskTheProfilesAreListedAndASaveIsRefusedSayingWhy) {
  ASSERT_TRUE(SaveHomeAndWork());
  wc::reg::ReopenHives();
  wc::reg::InjectStoreFault({wc::reg::StoreFault::Kind::Write, 1, true});
  const std::string file = wc::reg::HiveFile(wc::reg::HKEY_CURRENT_USER);
  {
    MessageBoxRecorder boxes;
    EXPECT_FALSE(CheckUserSettingsWritable());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find(file + " cannot be written (store file cannot be written: no room to grow"),
              std::string::npos)
        << boxes.texts()[0];
  }
  CWcPanelDlg dlg;
  MessageBoxRecorder boxes;
  RunMainWindow(dlg, [&](CWcPanelDlg& d) {
    EXPECT_EQ(d.m_pageSurvey.m_profileNames, (decltype(d.m_pageSurvey.m_profileNames){"home", "work"}));
    CWlanProfile cafe;
    cafe.m_strName = "cafe";
    cafe.m_strSsid = "cafe";
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&cafe), 1);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].rfind("The profile \"cafe\" was not saved: " + file + " cannot be written (", 0), 0u)
        << boxes.texts()[0];
    wc::reg::ClearStoreFaults();
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&cafe), 1);
    EXPECT_EQ(boxes.texts().size(), 1u) << "saved once there is room";
  });
  std::vector<std::string> names;
  wc::profiles::EnumerateProfileNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"cafe", "home", "work"}));
}

// A deletion the store refuses is told with the file and the cause; the profile
// stays stored and listed. With room again it goes.
TEST_F(MainWindow, ADeletionTheStoreRefusesIsToldAndTheProfileStaysListed) {
  ASSERT_TRUE(SaveHomeAndWork());
  const std::string file = wc::reg::HiveFile(wc::reg::HKEY_CURRENT_USER);
  CWcPanelDlg dlg;
  MessageBoxRecorder boxes;
  RunMainWindow(dlg, [&](CWcPanelDlg& d) {
    ASSERT_EQ(d.m_pageSurvey.m_profileNames, (decltype(d.m_pageSurvey.m_profileNames){"home", "work"}));
    wc::reg::ReopenHives();
    wc::reg::InjectStoreFault({wc::reg::StoreFault::Kind::Write, 1, true});
    CWlanProfile work("work");
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&work), PROFILE_STORE_DELETE);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].rfind("The profile \"work\" was not deleted: " + file + " cannot be written (", 0), 0u)
        << boxes.texts()[0];
    EXPECT_EQ(d.m_pageSurvey.m_profileNames, (decltype(d.m_pageSurvey.m_profileNames){"home", "work"}));
    wc::reg::ClearStoreFaults();
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&work), PROFILE_STORE_DELETE);
    EXPECT_EQ(boxes.texts().size(), 1u) << "deleted once there is room";
    EXPECT_EQ(d.m_pageSurvey.m_profileNames, (decltype(d.m_pageSurvey.m_profileNames){"home"}));
  });
  std::vector<std::string> names;
  wc::profiles::EnumerateProfileNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"home"}));
}

TEST_F(MainWindow, InitialPagesSystemMenuAndHideTimer) {
  CWcPanelDlg dlg;
  RunMainWindow(dlg, [&](CWcPanelDlg& d) {
    EXPECT_EQ(PageTitles(d), kInitial);
    EXPECT_TRUE(d.RadioQosPages());
    CMenu* sys = d.GetSystemMenu(FALSE);
    ASSERT_NE(sys, nullptr);
    std::string text;
    // The text is looked up by command id, so this check does not depend on where the item stands
    // in the menu.
    sys->GetMenuString(IDM_ABOUTBOX, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&About wcpanel...");
    EXPECT_EQ(g_hMainWnd, d.GetSafeHwnd());
    // Without a card the hide timer keeps ticking and the window is left as it is.
    EXPECT_TRUE(uiLoop().hasTimer(d.GetSafeHwnd(), CWcPanelDlg::TIMER_HIDE));
    // Moves the clock from inside the modal run, which gives the timer time to fire before it is
    // looked for again.
    loop_.advance(200);
    EXPECT_TRUE(uiLoop().hasTimer(d.GetSafeHwnd(), CWcPanelDlg::TIMER_HIDE));
  });
}

TEST_F(MainWindow, StoredProfileNamesAreLoadedInRegistryOrder) {
  CreateUserKey("Profile\\office\\General");
  CreateUserKey("Profile\\Home\\General");
  CreateUserKey("Profile\\cafe");
  CWcPanelDlg dlg;
  RunMainWindow(dlg, [](CWcPanelDlg& d) {
    // The keys were created as office, Home, cafe and come back sorted without regard to case. A
    // plain byte order would put Home before cafe.
    EXPECT_EQ(d.m_pageSurvey.m_profileNames, (std::vector<std::string>{"cafe", "Home", "office"}));
    // Emptied first, so the three names found afterwards can only come from the reload message.
    d.m_pageSurvey.m_profileNames.clear();
    EXPECT_EQ(d.SendMessage(WM_RELOAD_PROFILES), 1);
    EXPECT_EQ(d.m_pageSurvey.m_profileNames.size(), 3u);
  });
}

TEST_F(MainWindow, PageLayoutSwitch) {
  struct Step {
    WPARAM layout;
    // 0 when the layout was changed, -1 when the window already had it. An unknown value such as 3
    // also gives 0 and leaves the station pages as they are.
    LRESULT result;
    Titles titles;
  };
  const Titles kApG = {"Status", "Station List", "Access Control", "Radio", "QoS", "Statistics", "About"};
  const Titles kStationG = {"Status", "Site Survey", "Radio", "QoS", "Statistics", "About"};
  const Titles kAp11b = {"Status", "Station List", "Statistics", "About"};
  const Titles kStation11b = {"Status", "Site Survey", "Statistics", "About"};
  struct Case {
    int family;
    std::vector<Step> steps;
  } cases[] = {
      // 802.11g: access point, again (refused), back to station, again (refused), unknown value.
      {2, {{2, 0, kApG}, {2, -1, kApG}, {1, 0, kStationG}, {1, -1, kStationG}, {3, 0, kStationG}}},
      // Dual band: the Access Control page is for the 802.11g family only.
      {7, {{2, 0, {"Status", "Station List", "Radio", "QoS", "Statistics", "About"}}, {1, 0, kStationG}}},
      // 802.11b: Radio and QoS leave at the first switch and never come back.
      {1, {{1, -1, kStation11b}, {2, 0, kAp11b}, {1, 0, kStation11b}}},
  };
  for (const Case& c : cases) {
    CWcPanelDlg dlg;
    RunMainWindow(dlg, [&](CWcPanelDlg& d) {
      // The family is set before the first message, because it decides which pages a switch adds
      // or removes. For family 1 even a refused switch to layout 1 takes Radio and QoS out.
      d.SetChipFamilyForTest(c.family);
      for (const Step& s : c.steps) {
        // The steps share one window, so each result depends on the layout the step before it left
        // behind.
        EXPECT_EQ(d.SendMessage(WM_SET_PAGE_LAYOUT, s.layout), s.result) << "family " << c.family << " layout " << s.layout;
        EXPECT_EQ(PageTitles(d), s.titles) << "family " << c.family << " layout " << s.layout;
        // The signal controls on the Status page go with the second tab: shown beside Site Survey,
        // hidden beside Station List.
        EXPECT_EQ(d.m_pageStatus.SignalControlsShown() != FALSE, PageTitles(d)[1] != "Station List");
      }
    });
  }
}

TEST_F(MainWindow, LayoutSwitchSetsTheStatusEditorsStationFlag) {
  CConfigurationDlg editor(nullptr, 1, 11);
  CWcPanelDlg dlg;
  RunMainWindow(dlg, [&](CWcPanelDlg& d) {
    d.SetChipFamilyForTest(2);
    // The page only borrows the editor, which the test owns, and the pointer is reset before the
    // window ends.
    d.m_pageStatus.m_pConfigDlg = &editor;
    d.SendMessage(WM_SET_PAGE_LAYOUT, 2);
    // Layout 2 is the access point and clears the flag; layout 1 is the station and sets it again.
    EXPECT_FALSE(editor.m_bStation);
    d.SendMessage(WM_SET_PAGE_LAYOUT, 1);
    EXPECT_TRUE(editor.m_bStation);
    d.m_pageStatus.m_pConfigDlg = nullptr;
  });
}

TEST_F(MainWindow, OkAndCloseHideTheWindowAndKeepItRunning) {
  OverrideNotificationArea(true);
  for (bool viaClose : {false, true}) {
    CWcPanelDlg dlg;
    int result = RunMainWindow(dlg, [&](CWcPanelDlg& d) {
      d.ShowMainWindow();
      ASSERT_TRUE(d.IsWindowVisible());
      if (viaClose)
        d.SendMessage(WM_CLOSE);
      else
        d.PressButton(IDC_HIDE);
      EXPECT_FALSE(d.IsWindowVisible());
      EXPECT_TRUE(d.m_pageStatus.m_bWindowHidden);
      EXPECT_TRUE(d.IsModal());
    });
    EXPECT_EQ(result, 99);
  }
}

// Without a notification area a hidden window could never come back: OK and
// Escape minimise it (the window manager keeps it in reach), Close ends the
// program as the icon's Exit would.
TEST_F(MainWindow, WithoutANotificationAreaOkAndEscapeMinimiseAndCloseEnds) {
  OverrideNotificationArea(false);
  CWcPanelDlg dlg;
  int result = RunMainWindow(
      dlg,
      [&](CWcPanelDlg& d) {
        d.ShowMainWindow();
        d.PressButton(IDC_HIDE);
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_TRUE(d.IsIconic());
        EXPECT_FALSE(d.m_pageStatus.m_bWindowHidden);
        d.ShowMainWindow();
        ASSERT_FALSE(d.IsIconic());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(d.GetDlgItem(IDC_HIDE)->widget(), &press);
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_TRUE(d.IsIconic());
        EXPECT_TRUE(d.IsModal());
        d.ShowMainWindow();
        d.SendMessage(WM_CLOSE);
        EXPECT_FALSE(d.IsWindowVisible()) << "Close ends the run";
        EXPECT_FALSE(CurrentTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId).exists);
      },
      true);
  EXPECT_EQ(result, 0);
}

// The shutdown message ends the program whatever box is up: the start-up box
// about an unwritable store (the main window does not exist yet, and never runs),
// and a dialog or box over the running main window.
TEST_F(MainWindow, TheShutdownMessageEndsTheProgramWhileTheStartUpBoxIsUp) {
  const std::string blocked = (dir_ / "not-a-folder").string();
  { std::ofstream(blocked) << "x"; }
  ASSERT_EQ(wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, blocked + "/hkcu.db"), ERROR_SUCCESS);
  bool mainRan = false;
  loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
    mainRan = true;
    d.EndDialog(0);
  });
  MessageBoxRecorder boxes;
  boxes.WhileOpen([&](const MessageBoxRequest&) {
    OnInstanceBroadcast(wc::ipc::kShutdownMessage, 0, 0);
    loop_.runWhileOpen(100);
  });
  CWcPanelApp app;
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_NE(boxes.texts()[0].find("Your settings cannot be saved"), std::string::npos);
  EXPECT_FALSE(mainRan) << "asked to end while the start-up box was up";
}

TEST_F(MainWindow, TheShutdownMessageEndsABoxAndADialogOverTheMainWindow) {
  int aboutResult = 0, boxAnswer = 0, laterBox = 0;
  // The About box is left open by its user; the message arrives while it is up.
  loop_.respondToDialog(IDD_ABOUTBOX, [&](CDialog&) { OnInstanceBroadcast(wc::ipc::kShutdownMessage, 0, 0); });
  CWcPanelDlg dlg;
  MessageBoxRecorder boxes;
  boxes.Answer({IDOK, IDOK});
  int result = RunMainWindow(
      dlg,
      [&](CWcPanelDlg& d) {
        d.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
        aboutResult = d.IsWindowVisible() ? -1 : 1;
        // Code after the dialog goes on; a box it shows now answers at once, closed.
        boxAnswer = AfxMessageBox("question", MB_OKCANCEL);
        laterBox = AfxMessageBox("later", MB_OKCANCEL);
      },
      true);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(aboutResult, 1) << "the main window's run ended with the dialog";
  EXPECT_EQ(boxAnswer, IDCANCEL);
  EXPECT_EQ(laterBox, IDCANCEL);
  EXPECT_TRUE(boxes.texts().empty()) << "nothing new is shown once the program ends";
  EXPECT_TRUE(loop_.failures().empty()) << loop_.failures().front();
}

TEST_F(MainWindow, RegisteredMessagesEndTheRun) {
  {
    // Another instance's card selection ends this one (OnOK).
    CWcPanelDlg dlg;
    // The message carries the sender's window handle. Any value other than the window's own stands
    // for another instance, so the handle plus one is enough here.
    EXPECT_EQ(RunMainWindow(
                  dlg, [](CWcPanelDlg& d) { d.SendMessage(WM_CARD_SELECTED, d.GetSafeHwnd() + 1); }, true),
              IDOK);
  }
  {
    // Its own broadcast does not.
    CWcPanelDlg dlg;
    // With its own handle the message is ignored, and the helper ends the run with 99.
    EXPECT_EQ(RunMainWindow(dlg, [](CWcPanelDlg& d) { d.SendMessage(WM_CARD_SELECTED, d.GetSafeHwnd()); }), 99);
  }
  {
    CWcPanelDlg dlg;
    // A shutdown request ends the run with 0, which sets it apart from the IDOK of a card
    // selection.
    EXPECT_EQ(RunMainWindow(dlg, [](CWcPanelDlg& d) { d.SendMessage(WM_SHUTDOWN_REQUEST); }, true), 0);
  }
}

TEST_F(MainWindow, ApplyPressesOnlyAWaitingEditorInItsMode) {
  struct Case {
    bool status;  // the Status page's editor, else the Site Survey page's
    int mode;
    const char* ssid;
    // The starting value of the flag that must be down after Apply. One case starts with it down
    // already, to show that Apply does not raise it.
    bool open;
  } cases[] = {
      {true, CFG_MODE_CURRENT, "office", true},  {true, CFG_MODE_CONNECT, "office", true},
      {true, CFG_MODE_CURRENT, "", true},        {true, CFG_MODE_CURRENT, "office", false},
      {false, CFG_MODE_CONNECT, "cafe", true},   {false, CFG_MODE_EDIT_PROFILE, "cafe", true},
      {false, CFG_MODE_CURRENT, "cafe", true},
  };
  for (const Case& c : cases) {
    CConfigurationDlg editor(nullptr, 1, 11);
    editor.m_iMode = c.mode;
    editor.m_pPageGeneral->m_strSsid = c.ssid;
    editor.m_pPageGeneral->m_bDialogOpen = c.open;
    CWcPanelDlg dlg;
    RunMainWindow(dlg, [&](CWcPanelDlg& d) {
      (c.status ? d.m_pageStatus.m_pConfigDlg : d.m_pageSurvey.m_pConfigDlg) = &editor;
      // The high word 1 marks the command as coming from an accelerator key; a button click would
      // carry 0.
      d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_APPLY, 1), 0);
      EXPECT_FALSE(editor.m_pPageGeneral->m_bDialogOpen);
      // Both pointers are reset, whichever page had the editor, because the editor is a local of
      // this pass.
      d.m_pageStatus.m_pConfigDlg = nullptr;
      d.m_pageSurvey.m_pConfigDlg = nullptr;
    });
  }
}

}  // namespace

namespace {

using namespace wc::res;

class EnterKey : public ShellFixture {};

TEST_F(EnterKey, InsideAModalDialogReachesTheMainWindowsApplyNotTheDefaultButton) {
  CConfigurationDlg editor(nullptr, 1, 11);
  editor.m_iMode = CFG_MODE_CURRENT;
  editor.m_pPageGeneral->m_strSsid = "office";
  // Raised here so that its fall at the end shows that Enter reached the main window's Apply
  // command.
  editor.m_pPageGeneral->m_bDialogOpen = TRUE;
  bool aboutStillOpenAfterEnter = false;
  bool aboutShown = false;

  CWcPanelApp app;
  loop_.respondToDialog(IDD_ABOUTBOX, [&](CDialog& about) {
    aboutShown = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(about.widget(), &press);
    // Read before the EndDialog below, which would make the box look closed whatever Enter had
    // done.
    aboutStillOpenAfterEnter = about.GetSafeHwnd() != 0 && about.IsModal();
    about.EndDialog(IDOK);
  });
  loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
    auto& main = static_cast<CWcPanelDlg&>(d);
    main.m_pageStatus.m_pConfigDlg = &editor;
    // Runs the About box as a second modal loop inside the main window's own. The call returns
    // after the box has ended, so the editor stays attached while Enter is handled.
    main.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
    main.m_pageStatus.m_pConfigDlg = nullptr;
    main.EndDialog(0);
  });
  // The run goes through the application object, which provides the accelerators that turn Enter
  // into Apply; DoModal on the window alone would leave it out.
  app.InitInstance();
  ASSERT_TRUE(app.HasAccelerators());
  EXPECT_TRUE(aboutShown);
  EXPECT_TRUE(aboutStillOpenAfterEnter);
  EXPECT_FALSE(editor.m_pPageGeneral->m_bDialogOpen);
}

}  // namespace

namespace {

class EnterKeyInMainWindow : public ShellFixture {};

// Ctrl+H, as the keyboard gives it, opens the Link History window: the keyboard's
// way to the Status page's level bars (a double-click) and the tray item; from the
// Link History window itself too, where it leaves it open.
TEST_F(EnterKeyInMainWindow, CtrlHOpensTheLinkHistoryWindow) {
  bool openedFromMain = false, stillOpen = false;
  CWcPanelApp app;
  loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
    auto& main = static_cast<CWcPanelDlg&>(d);
    main.ShowMainWindow();
    auto ctrlH = [](QWidget* w) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier, QStringLiteral("\x08"));
      QCoreApplication::sendEvent(w, &press);
    };
    ctrlH(main.GetDlgItem(IDC_HIDE)->widget());
    openedFromMain = main.m_linkHistory.WindowOpen();
    if (CLinkHistoryDlg* w = main.m_linkHistory.Window()) {
      ctrlH(w->GetDlgItem(IDCANCEL)->widget());
      stillOpen = main.m_linkHistory.WindowOpen();
      w->PressButton(IDCANCEL);
    }
    main.EndDialog(0);
  });
  app.InitInstance();
  ASSERT_TRUE(app.HasAccelerators());
  EXPECT_TRUE(openedFromMain);
  EXPECT_TRUE(stillOpen);
}

// Enter in the main window itself is its Apply command too: with no editor waiting
// nothing happens, and the default button (OK, which hides the window) stays unpressed.
TEST_F(EnterKeyInMainWindow, WithNoEditorOpenDoesNothingVisible) {
  struct Case {
    Qt::Key key;
    const char* what;
  } cases[] = {{Qt::Key_Return, "Return"}, {Qt::Key_Enter, "keypad Enter"}};
  for (const Case& c : cases) {
    // Each starts at the opposite of what is expected, so a responder that did not run fails the
    // checks.
    bool shownAfter = false, modalAfter = false, hiddenFlag = true;
    CWcPanelApp app;
    loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
      auto& main = static_cast<CWcPanelDlg&>(d);
      main.ShowMainWindow();
      // Qt reports the keypad's Enter as a key of its own with the keypad modifier, so both forms
      // are tried.
      QKeyEvent press(QEvent::KeyPress, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      // Sent to the OK button itself, the place where an untranslated Enter would most readily
      // press it and hide the window.
      QCoreApplication::sendEvent(main.GetDlgItem(IDC_HIDE)->widget(), &press);
      shownAfter = main.IsWindowVisible();
      modalAfter = main.IsModal();
      hiddenFlag = main.m_pageStatus.m_bWindowHidden;
      main.EndDialog(0);
    });
    app.InitInstance();
    ASSERT_TRUE(app.HasAccelerators());
    EXPECT_TRUE(shownAfter) << c.what;
    EXPECT_TRUE(modalAfter) << c.what;
    EXPECT_FALSE(hiddenFlag) << c.what;
  }
}

// Escape is the cancel command; in the main window it hides the window as Close
// does, and the program goes on running (the key takes the keyboard's whole path:
// the message filter with the accelerators, then the dialog manager).
TEST_F(EnterKeyInMainWindow, EscapeHidesTheWindowAndKeepsItRunning) {
  OverrideNotificationArea(true);
  struct Case {
    int control;  // where the focus is when Escape is pressed
    const char* what;
  } cases[] = {{IDC_HIDE, "on the OK button"}, {IDC_CARD_COMBO, "in the card box"}};
  for (const Case& c : cases) {
    bool shownAfter = true, modalAfter = false, hiddenFlag = false, shownAgain = false;
    CWcPanelApp app;
    loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
      auto& main = static_cast<CWcPanelDlg&>(d);
      main.ShowMainWindow();
      ASSERT_TRUE(main.IsWindowVisible());
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(main.GetDlgItem(c.control)->widget(), &press);
      shownAfter = main.IsWindowVisible();
      modalAfter = main.IsModal();
      hiddenFlag = main.m_pageStatus.m_bWindowHidden;
      loop_.advance(1000);  // the run goes on
      main.ShowMainWindow();
      shownAgain = main.IsWindowVisible() && main.IsModal();
      main.EndDialog(0);
    });
    app.InitInstance();
    EXPECT_FALSE(shownAfter) << c.what;
    EXPECT_TRUE(modalAfter) << c.what;
    EXPECT_TRUE(hiddenFlag) << c.what;
    EXPECT_TRUE(shownAgain) << c.what;
  }
}

}  // namespace

namespace {

class SystemMenu : public ShellFixture {};

TEST_F(SystemMenu, AboutItemFollowsASeparatorAndMatchesOnTheCommandWithoutItsLowFourBits) {
  struct Case {
    UINT command;
    bool about;
    bool stillShown;
  } cases[] = {
      {IDM_ABOUTBOX, true, true},      {IDM_ABOUTBOX | 0x1, true, true}, {IDM_ABOUTBOX | 0xF, true, true},
      {IDM_ABOUTBOX + 0x10, false, true}, {0, false, true},
      {SC_CLOSE, false, false},  // the close box hides the window
  };
  OverrideNotificationArea(true);
  for (const Case& c : cases) {
    int aboutRuns = 0;
    loop_.respondToDialog(IDD_ABOUTBOX, [&](CDialog& about) {
      ++aboutRuns;
      about.EndDialog(IDOK);
    });
    CWcPanelDlg dlg;
    bool shown = false;
    loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
      auto& main = static_cast<CWcPanelDlg&>(d);
      CMenu* sys = main.GetSystemMenu(FALSE);
      ASSERT_NE(sys, nullptr);
      int n = sys->GetMenuItemCount();
      ASSERT_GE(n, 2);
      EXPECT_EQ(sys->GetMenuItemID(n - 2), 0u);  // separator
      EXPECT_EQ(sys->GetMenuItemID(n - 1), IDM_ABOUTBOX);
      main.ShowMainWindow();
      main.SendMessage(WM_SYSCOMMAND, c.command);
      shown = main.IsWindowVisible();
      main.EndDialog(0);
    });
    EXPECT_EQ(dlg.DoModal(), 0) << c.command;
    EXPECT_EQ(aboutRuns, c.about ? 1 : 0) << c.command;
    EXPECT_EQ(shown, c.stillShown) << c.command;
  }
}

}  // namespace
