// What in-place cell editors use from the toolkit: the list's client area, its
// scrolling, column alignment, the scroll hook, the modifier state, and keys
// that reach an editor before the message filter and the dialog manager.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include "platform/ui/celledit.h"
#include "platform/ui/detail.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

constexpr UINT kListDlg = 9450, kMainDlg = 9451;
constexpr int IDC_CELLS = 100, IDC_EDITOR = 101, IDC_PLAIN = 102, IDC_CHOICE = 103;
constexpr UINT kAccel = 9459;

// An editor that keeps Enter and Escape (and nothing else) for itself.
class WantsEnter : public CEdit {
 public:
  std::vector<UINT> chars;
  // One entry per WM_GETDLGCODE, holding whether Control counted as down while the question was
  // asked. The test expects exactly one entry per key press.
  std::vector<bool> ctrlAtCode;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_GETDLGCODE) {
      ctrlAtCode.push_back((GetKeyState(VK_CONTROL) & 0x8000) != 0);
      // lParam carries the message being asked about and may be null, as in a general query. The
      // editor claims the key only when that message is present and agrees with wParam; everything
      // else gets the plain edit's answer.
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      if (m && m->wParam == wParam && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return DLGC_WANTALLKEYS;
    }
    return CEdit::WindowProc(msg, wParam, lParam);
  }
  void OnChar(UINT ch, UINT rep, UINT flags) override {
    chars.push_back(ch);
    CEdit::OnChar(ch, rep, flags);
  }
};

class WantsEnterCombo : public CComboBox {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Unlike WantsEnter, this goes by wParam alone and does not look at the message in lParam.
    if (msg == WM_GETDLGCODE && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return DLGC_WANTALLKEYS;
    return CComboBox::WindowProc(msg, wParam, lParam);
  }
};

class MainWnd : public CDialog {
 public:
  // 1254 is the command that the accelerator table in SetUp attaches to Enter, so applies counts
  // the Enter presses that got as far as the message filter.
  MainWnd() : CDialog(kMainDlg) { ON_COMMAND(1254, &MainWnd::OnApply); }
  void OnApply() { ++applies; }
  int applies = 0;
};

class TestApp : public CWinApp {
 public:
  HWND mainWnd = 0;
  HACCEL accel = nullptr;
  // Returning TRUE swallows the key, so neither the focused control nor the dialog sees it. The
  // filter stays passive until both mainWnd and accel are set, which lets a test create the app
  // before its main window.
  BOOL ProcessMessageFilter(int code, MSG* msg) override {
    if (mainWnd && accel && TranslateAccelerator(mainWnd, accel, msg)) return TRUE;
    return CWinApp::ProcessMessageFilter(code, msg);
  }
};

class CellEditToolkit : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The default OK button gives a stray Enter somewhere to land: a key that slips past the
    // editor and the filter would show up as an OK press.
    AddTemplate(MakeTemplate(kListDlg, {
                                           {ControlKind::ListView, IDC_CELLS, "", 5, 5, 150, 80, LVS_REPORT},
                                           {ControlKind::Edit, IDC_EDITOR, "", 5, 90, 60, 12},
                                           {ControlKind::Edit, IDC_PLAIN, "", 70, 90, 60, 12},
                                           {ControlKind::ComboBox, IDC_CHOICE, "", 135, 90, 60, 60, CBS_DROPDOWNLIST},
                                           {ControlKind::Button, IDOK, "OK", 140, 104, 50, 14, BS_DEFPUSHBUTTON},
                                       }));
    AddTemplate(MakeTemplate(kMainDlg, {}));
    Resources::instance().addAccelerator(AcceleratorTable{kAccel, {{FVIRTKEY | FNOINVERT, VK_RETURN, 1254}}});
  }
  // Three columns of 120 pixels and 30 rows are more than the list can show, so it scrolls both
  // ways, as the scrolling test requires.
  static void Fill(CListCtrl& l) {
    l.InsertColumn(0, "A", LVCFMT_LEFT, 120);
    l.InsertColumn(1, "B", LVCFMT_RIGHT, 120);
    l.InsertColumn(2, "C", LVCFMT_CENTER, 120);
    for (int i = 0; i < 30; ++i) l.InsertItem(i, std::to_string(i));
  }
};

TEST_F(CellEditToolkit, ClientAreaScrollingAndColumnFormat) {
  CDialog dlg(kListDlg);
  ASSERT_TRUE(dlg.Create(kListDlg));
  dlg.ShowWindow(SW_SHOW);
  auto* l = static_cast<CListCtrl*>(dlg.GetDlgItem(IDC_CELLS));
  Fill(*l);
  auto* tv = qobject_cast<QTreeWidget*>(l->widget());
  // Header, rows and scroll bars get their final geometry only once pending layout events have
  // run; the rectangles below would be unreliable before that.
  QCoreApplication::processEvents();  // laid out as on screen

  const CRect client = ListClientRect(*l);
  CRect first;
  ASSERT_TRUE(l->GetSubItemRect(0, 0, LVIR_BOUNDS, first));
  EXPECT_EQ(client.left, first.left) << "rows start at the client area's left edge";
  EXPECT_EQ(client.top, tv->header()->geometry().top()) << "the header is inside";
  ASSERT_TRUE(tv->verticalScrollBar()->isVisible());
  EXPECT_LE(client.right, tv->verticalScrollBar()->mapTo(tv, QPoint(0, 0)).x()) << "the scroll bar is not";
  EXPECT_GT(client.bottom, first.bottom);

  EXPECT_EQ(ListColumnFormat(*l, 0), LVCFMT_LEFT);
  EXPECT_EQ(ListColumnFormat(*l, 1), LVCFMT_RIGHT);
  EXPECT_EQ(ListColumnFormat(*l, 2), LVCFMT_CENTER);
  // There is no column 7; a missing column reports left alignment instead of failing.
  EXPECT_EQ(ListColumnFormat(*l, 7), LVCFMT_LEFT);

  int scrolls = 0;
  WatchListScroll(*l, [&scrolls] { ++scrolls; });
  ASSERT_TRUE(ScrollList(*l, 70, 0));
  CRect moved;
  ASSERT_TRUE(l->GetSubItemRect(0, 1, LVIR_BOUNDS, moved));
  // Column 1 starts 120 pixels right of column 0, so after scrolling by 70 it begins 50 pixels
  // from the first column's old left edge.
  EXPECT_EQ(moved.left, first.left + 120 - 70) << "by pixels sideways";
  EXPECT_EQ(scrolls, 1);
  const int rowH = first.Height();
  // The extra pixel shows the rounding: three row heights plus one still moves three rows, not
  // four.
  ASSERT_TRUE(ScrollList(*l, 0, 3 * rowH + 1));
  EXPECT_EQ(l->GetTopIndex(), 3) << "by whole rows down";
  EXPECT_EQ(scrolls, 2);

  // Making a row visible keeps the sideways position.
  const int before = scrolls;
  // Row 29 is the last of 30 and far below the visible part, so this has to scroll. Row 30, one
  // past the end, is refused below.
  ASSERT_TRUE(EnsureRowVisible(*l, 29));
  ASSERT_TRUE(l->GetSubItemRect(29, 1, LVIR_BOUNDS, moved));
  EXPECT_LE(moved.bottom, client.bottom);
  EXPECT_EQ(moved.left, first.left + 120 - 70);
  EXPECT_FALSE(EnsureRowVisible(*l, 30));
  EXPECT_GT(scrolls, before);

  // One hook per list; none after it is cleared.
  const int firstHook = scrolls;
  int second = 0;
  // A second hook replaces the first instead of joining it, so scrolls must stand still from here
  // on.
  WatchListScroll(*l, [&second] { ++second; });
  ScrollList(*l, -70, 0);
  EXPECT_EQ(scrolls, firstHook);
  EXPECT_EQ(second, 1);
  WatchListScroll(*l, nullptr);
  ScrollList(*l, 40, 0);
  EXPECT_EQ(second, 1);
}

// Enter in a control that wants all keys reaches it, in a modal run too, before
// the program's message filter (which turns Enter into the main window's Apply)
// and before the dialog's default button; a plain edit's Enter still goes there.
TEST_F(CellEditToolkit, AControlThatWantsAllKeysGetsThemBeforeTheFilter) {
  TestApp app;
  MainWnd main;
  ASSERT_TRUE(main.Create(kMainDlg));
  app.accel = LoadAccelerators(kAccel);
  app.mainWnd = main.m_hWnd;
  // Declared before dlg and so destroyed after it: the object attached to the dialog's control
  // outlives the dialog.
  WantsEnter editor;
  int okPresses = 0;
  // The handler runs inside DoModal, so it has to be registered before that call, and it must end
  // the dialog itself or the modal run would not return.
  loop.respondToDialog(kListDlg, [&](CDialog& d) {
    d.ON_CONTROL(BN_CLICKED, IDOK, [&okPresses] { ++okPresses; });
    ASSERT_TRUE(editor.SubclassDlgItem(IDC_EDITOR, &d));
    PressKey(&editor, Qt::Key_Return);
    PressKey(&editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(main.applies, 0);
    EXPECT_EQ(okPresses, 0);
    // Both presses arrive as a carriage return; holding Control does not change the character.
    EXPECT_EQ(editor.chars, std::vector<UINT>({'\r', '\r'}));
    EXPECT_EQ(editor.ctrlAtCode, std::vector<bool>({false, true})) << "the modifiers of each press";
    PressKey(d.GetDlgItem(IDC_PLAIN), Qt::Key_Return);
    EXPECT_EQ(main.applies, 1) << "a plain edit leaves Enter to the filter";
    d.EndDialog(IDCANCEL);
  });
  CDialog dlg(kListDlg);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// While a combo box's list is dropped the keys go to that list; a combo box that
// wants Enter has it reach its list, which takes the highlighted entry.
TEST_F(CellEditToolkit, KeysInADroppedListAskTheComboBox) {
  TestApp app;
  MainWnd main;
  ASSERT_TRUE(main.Create(kMainDlg));
  app.accel = LoadAccelerators(kAccel);
  app.mainWnd = main.m_hWnd;
  WantsEnterCombo combo;
  loop.respondToDialog(kListDlg, [&](CDialog& d) {
    ASSERT_TRUE(combo.SubclassDlgItem(IDC_CHOICE, &d));
    combo.AddString("one");
    combo.AddString("two");
    combo.SetCurSel(0);
    // Focus moves only in an active window, and the activation takes effect when its events are
    // processed. Without both steps focusWidget() below could be null or another widget.
    d.widget()->activateWindow();
    QCoreApplication::processEvents();
    combo.SetFocus();
    combo.ShowDropDown(TRUE);
    ASSERT_TRUE(combo.GetDroppedState());
    // With the list dropped, focus sits on an inner widget and not on the combo box. Key routing
    // must therefore map that widget back to the combo box to ask whether it wants the key.
    QWidget* list = QApplication::focusWidget();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CWnd::FromHandle(HandleOfWidget(list)), &combo) << "the dropped list belongs to the combo box";
    // Down moves the highlight from entry 0 to entry 1 and Enter accepts it, which closes the list
    // and leaves 1 selected. If the filter had taken Enter, the list would still be open and
    // applies would be 1.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Return}) {
      QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Return ? QStringLiteral("\r") : QString());
      QCoreApplication::sendEvent(list, &press);
    }
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(main.applies, 0);
    d.EndDialog(IDCANCEL);
  });
  CDialog dlg(kListDlg);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(CellEditToolkit, ModifierStateOutsideAKeyPressIsTheKeyboards) {
  // No key event is being handled here, so there are no modifiers of a press to report and the
  // state has to come from the keyboard itself, where nothing is held.
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState('A'), 0);
}

}  // namespace
