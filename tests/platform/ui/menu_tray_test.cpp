// Popup menus (built, changed, answered), the system menu and the tray icon.
#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Checks popup menus, the system menu and the tray icon without a user present. A menu template is
// registered once per test, loaded into CMenu objects and then changed or shown. The test queues
// its choices with answerMenu before the menu opens, and each TrackPopupMenu call uses up one of
// them. Tray tests go through Shell_NotifyIcon, read the resulting record back and simulate
// clicks, which arrive as posted callback messages.
constexpr UINT kMenu = 9600, kWin = 9601;

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The menu's top level holds just this one popup, so the tests reach the real entries through
    // GetSubMenu(0).
    MenuItemTemplate top{"_POPUP_", 0, 0, {}, true};
    top.popup = {
        {"&Connect", 0, 0, {{"Profiles list", 100, MF_GRAYED, {}, false}, {"", 0, MF_SEPARATOR, {}, false}}, true},
        {"", 0, MF_SEPARATOR, {}, false},
        {"Radio", 0, 0, {{"On", 201, 0, {}, false}, {"Off", 200, 0, {}, false}}, true},
        {"Open", 300, 0, {}, false},
        {"&Exit", 301, 0, {}, false},
    };
    Resources::instance().addMenu(MenuTemplate{kMenu, {top}});
    AddTemplate(MakeTemplate(kWin, {}));
  }
};

TEST_F(MenuTest, LoadedMenuCanBeChangedLikeTheTrayMenu) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kMenu));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemCount(), 5);
  CMenu* connect = popup->GetSubMenu(0);
  ASSERT_NE(connect, nullptr);
  // The template's Connect submenu has two entries, so these three land at positions 2 to 4.
  // Position 3 is therefore the second one, with id 10011.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(connect->AppendMenu(MF_STRING, 10010 + i, "profile " + std::to_string(i)));
  EXPECT_EQ(connect->GetMenuItemCount(), 5);
  EXPECT_EQ(connect->GetMenuItemID(3), 10011u);
  // EnableMenuItem returns the state before the change: enabled on the first call, grayed on the
  // second. An unknown id gives -1, which is how a caller tells a missing item from an enabled
  // one.
  EXPECT_EQ(connect->EnableMenuItem(10011, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(connect->EnableMenuItem(10011, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(connect->EnableMenuItem(4711, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
  CMenu* radio = popup->GetSubMenu(2);
  // The range 200 to 201 is the radio group and the third argument the item to mark. Marking one
  // clears the other, which the next calls check in both directions.
  EXPECT_TRUE(radio->CheckMenuRadioItem(200, 201, 201, MF_BYCOMMAND));
  EXPECT_TRUE(radio->GetMenuState(201, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(radio->GetMenuState(200, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(radio->CheckMenuRadioItem(200, 201, 200, MF_BYCOMMAND));
  EXPECT_FALSE(radio->GetMenuState(201, MF_BYCOMMAND) & MF_CHECKED);
  // Removing the Radio submenu moves the later items up.
  EXPECT_TRUE(popup->DeleteMenu(2, MF_BYPOSITION));
  EXPECT_EQ(popup->GetMenuItemCount(), 4);
  // What remains is Connect, a separator, Open and Exit, so Open (300) has moved from position 3
  // to 2. Ids are unaffected, and Exit is still found by command 301.
  EXPECT_EQ(popup->GetMenuItemID(2), 300u);
  std::string text;
  popup->GetMenuString(301, text, MF_BYCOMMAND);
  EXPECT_EQ(text, "&Exit");
  // Four items are left, so position 9 lies past the end and the call reports failure.
  EXPECT_FALSE(popup->DeleteMenu(9, MF_BYPOSITION));
}

TEST_F(MenuTest, PopupMenusAreAnsweredByTheTest) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kMenu));
  CMenu* popup = menu.GetSubMenu(0);
  CDialog owner(kWin);
  ASSERT_TRUE(owner.Create(kWin));
  std::vector<UINT> commands;
  owner.ON_MESSAGE(WM_COMMAND, [&](WPARAM w, LPARAM) -> LRESULT {
    commands.push_back(LOWORD(w));
    return 0;
  });
  // Answers are taken in the order they are queued, one per menu shown, so this order must match
  // the TrackPopupMenu calls below.
  loop.answerMenu(301);
  loop.answerMenu(100);  // grayed: cannot be chosen
  loop.answerMenu([](const CMenu& m) {
    EXPECT_TRUE(m.findCommand(300) != nullptr);
    return 300u;
  });
  // With these flags the chosen id is the return value and the owner gets no WM_COMMAND. That
  // makes 0 the result for a dismissed menu as well as for a grayed choice.
  UINT flags = TPM_RETURNCMD | TPM_NONOTIFY;
  EXPECT_EQ(popup->TrackPopupMenu(flags, 10, 10, &owner), 301);
  EXPECT_EQ(popup->TrackPopupMenu(flags, 10, 10, &owner), 0);
  EXPECT_EQ(popup->TrackPopupMenu(flags, 10, 10, &owner), 300);
  EXPECT_EQ(popup->TrackPopupMenu(flags, 10, 10, &owner), 0);  // no answer: dismissed
  EXPECT_TRUE(commands.empty());
  loop.answerMenu(300);
  EXPECT_EQ(popup->TrackPopupMenu(0, 10, 10, &owner), TRUE);  // without TPM_RETURNCMD: WM_COMMAND
  loop.runPending();
  // Exactly one command also proves that the earlier calls left nothing waiting in the queue,
  // which the check before runPending could not show.
  EXPECT_EQ(commands, (std::vector<UINT>{300}));
}

TEST_F(MenuTest, SystemMenuItemSendsItsSysCommand) {
  struct SysWnd : CDialog {
    SysWnd() : CDialog(kWin) {}
    std::vector<UINT> sys;
    void OnSysCommand(UINT id, LPARAM l) override {
      // The id is recorded before the base class handles it, so the test sees what was sent,
      // whatever the default handling does.
      sys.push_back(id);
      CDialog::OnSysCommand(id, l);
    }
  } w;
  ASSERT_TRUE(w.Create(kWin));
  CMenu* sm = w.GetSystemMenu(FALSE);
  ASSERT_NE(sm, nullptr);
  sm->AppendMenu(MF_SEPARATOR);
  sm->AppendMenu(MF_STRING, 16, "&About wcpanel...");
  loop.answerMenu([](const CMenu& m) {
    // Two entries are the separator and the About item added above, so the system menu started out
    // empty.
    EXPECT_EQ(m.GetMenuItemCount(), 2);
    return 16u;
  });
  // The message is sent, not posted, so the menu has been shown and answered by the time this call
  // returns, and no runPending is needed.
  w.SendMessage(WM_CONTEXTMENU, w.m_hWnd, MAKELPARAM(20, 20));  // right click on the free area
  EXPECT_EQ(w.sys, (std::vector<UINT>{16}));
}

TEST_F(MenuTest, TrayIconRecordAndClicks) {
  CDialog w(kWin);
  ASSERT_TRUE(w.Create(kWin));
  UINT callback = RegisterWindowMessage("TBarDlgMessage");
  std::vector<std::pair<WPARAM, LPARAM>> got;
  w.ON_MESSAGE(callback, [&](WPARAM wp, LPARAM lp) -> LRESULT {
    got.emplace_back(wp, lp);
    return 0;
  });
  Resources::instance().addIcon(9610, [] { return QImage(16, 16, QImage::Format_ARGB32); });
  Resources::instance().addIcon(9611, [] { return QImage(16, 16, QImage::Format_ARGB32); });
  NOTIFYICONDATA nid;
  nid.hWnd = w.m_hWnd;
  nid.uID = 77;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = callback;
  nid.hIcon = LoadIcon(9610);
  std::string longTip(200, 'x');
  // At most one byte less than the field is copied from the 200 characters. The length of 127
  // expected below is that limit for a 128-byte field.
  std::strncpy(nid.szTip, longTip.c_str(), sizeof(nid.szTip) - 1);
  // An icon is identified by its window and uID together. Adding the same pair again fails, and
  // modifying or deleting works only while the pair exists.
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));  // already there
  TrayIconState s = CurrentTrayIcon(w.m_hWnd, 77);
  EXPECT_TRUE(s.exists);
  EXPECT_EQ(s.iconId, 9610u);
  EXPECT_EQ(s.tip.size(), 127u);

  nid.hIcon = LoadIcon(9611);
  std::strcpy(nid.szTip, "Connected");
  // uFlags still names both icon and tip, so one call replaces both.
  EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
  s = CurrentTrayIcon(w.m_hWnd, 77);
  EXPECT_EQ(s.iconId, 9611u);
  EXPECT_EQ(s.tip, "Connected");

  ClickTrayIcon(w.m_hWnd, 77, WM_LBUTTONDOWN);
  ClickTrayIcon(w.m_hWnd, 77, WM_RBUTTONDOWN);
  EXPECT_TRUE(got.empty());  // posted, not sent
  loop.runPending();
  // The callback's wParam carries the uID and its lParam the mouse message, so a handler can tell
  // which icon was clicked and how.
  EXPECT_EQ(got, (std::vector<std::pair<WPARAM, LPARAM>>{{77, WM_LBUTTONDOWN}, {77, WM_RBUTTONDOWN}}));

  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
  EXPECT_FALSE(CurrentTrayIcon(w.m_hWnd, 77).exists);
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &nid));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &nid));
}

}  // namespace
