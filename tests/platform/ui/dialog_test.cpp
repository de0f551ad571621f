// Modal dialogs on the virtual clock: responders, the message filter's Enter
// routing, Escape, stuck modal runs, template faults and dialog units.
#include <QLineEdit>
#include <QPushButton>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

constexpr UINT kForm = 9200, kMain = 9201, kEmpty = 9202, kTicking = 9203, kBroken = 9204, kDisabled = 9205;
constexpr int IDC_NAME = 1001, IDC_APPLY_CMD = 1254;

class FormDlg : public CDialog {
 public:
  FormDlg() : CDialog(kForm) {}
  std::string m_strName;
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NAME, m_strName); }
};

// The main window of a test program: counts the Apply command.
class MainWnd : public CDialog {
 public:
  MainWnd() : CDialog(kMain) { ON_COMMAND(IDC_APPLY_CMD, &MainWnd::OnApply); }
  void OnApply() { ++applies; }
  int applies = 0;
};

// An application object whose message filter sends Enter to the main window.
class TestApp : public CWinApp {
 public:
  HWND mainWnd = 0;
  HACCEL accel = nullptr;
  int keysFiltered = 0;
  BOOL ProcessMessageFilter(int code, MSG* msg) override {
    if (msg->message == WM_KEYDOWN) ++keysFiltered;
    if (code < 0) CWinApp::ProcessMessageFilter(code, msg);
    if (mainWnd && accel && TranslateAccelerator(mainWnd, accel, msg)) return TRUE;
    return CWinApp::ProcessMessageFilter(code, msg);
  }
};

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AddTemplate(MakeTemplate(kForm, {
                                        {ControlKind::Static, -1, "&Name:", 5, 5, 40, 8},
                                        {ControlKind::Edit, IDC_NAME, "", 50, 5, 100, 12},
                                        {ControlKind::Button, IDOK, "OK", 90, 90, 50, 14, BS_DEFPUSHBUTTON},
                                        {ControlKind::Button, IDCANCEL, "Cancel", 145, 90, 50, 14},
                                    }));
    AddTemplate(MakeTemplate(kMain, {{ControlKind::Button, IDC_APPLY_CMD, "&Apply", 5, 5, 50, 14, WS_DISABLED,
                                      WS_VISIBLE}}));
    AddTemplate(MakeTemplate(kEmpty, {}));
    AddTemplate(MakeTemplate(kDisabled, {{ControlKind::Button, IDOK, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON}},
                             WS_POPUP | WS_CAPTION | WS_DISABLED));
    Resources::instance().addAccelerator(AcceleratorTable{9299, {{FVIRTKEY | FNOINVERT, VK_RETURN, 1254}}});
  }
};

TEST_F(DialogTest, ResponderFillsTheFormAndPressesOk) {
  FormDlg dlg;
  dlg.m_strName = "first";
  loop.respondToDialog(kForm, [](CDialog& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "first");  // OnInitDialog filled the controls
    d.SetDlgItemText(IDC_NAME, "second");
    d.PressButton(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_strName, "second");
  EXPECT_EQ(dlg.m_hWnd, 0u);  // the window is gone after DoModal
}

TEST_F(DialogTest, AModalRunThatCanNeverEndFailsClearly) {
  expectStuck = true;
  CDialog dlg(kEmpty);
  EXPECT_EQ(dlg.DoModal(), -1);
  ASSERT_EQ(stuck.size(), 1u);
  EXPECT_NE(stuck[0].find("dialog 9202"), std::string::npos) << stuck[0];
  EXPECT_NE(stuck[0].find("can never end"), std::string::npos) << stuck[0];
}

TEST_F(DialogTest, AModalRunWithAnEndlessTimerStopsAtTheTimeLimit) {
  expectStuck = true;
  struct Ticking : CDialog {
    Ticking() : CDialog(kEmpty) {}
    BOOL OnInitDialog() override {
      SetTimer(1, 10);
      return TRUE;
    }
  } dlg;
  loop.setModalTimeLimit(60000);
  const std::uint64_t t0 = loop.nowMs();
  EXPECT_EQ(dlg.DoModal(), -1);
  ASSERT_EQ(stuck.size(), 1u);
  EXPECT_NE(stuck[0].find("still open after 60000 ms"), std::string::npos) << stuck[0];
  EXPECT_LE(loop.nowMs() - t0, 60010u);
}

TEST_F(DialogTest, NestedModalDialogsEndInsideOut) {
  std::vector<std::string> order;
  loop.respondToDialog(kForm, [&](CDialog& outer) {
    loop.respondToDialog(kEmpty, [&](CDialog& inner) {
      order.push_back("inner open");
      inner.SetTimer(1, 500);
      inner.ON_MESSAGE(WM_TIMER, [&inner](WPARAM, LPARAM) -> LRESULT {
        inner.EndDialog(5);
        return 0;
      });
    });
    CDialog inner(kEmpty, &outer);
    order.push_back("inner result " + std::to_string(inner.DoModal()));
    outer.PressButton(IDCANCEL);
  });
  FormDlg outer;
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(order, (std::vector<std::string>{"inner open", "inner result 5"}));
}

// Enter in a modal dialog: the application's filter turns it into the main
// window's command 1254 once the main window is known; otherwise the dialog's
// default button takes it.
TEST_F(DialogTest, EnterGoesToTheMainWindowsApplyCommand) {
  struct Case {
    bool mainKnown;
    int result;
    int applies;
  } cases[] = {{true, IDCANCEL, 1}, {false, IDOK, 0}};
  for (const Case& c : cases) {
    TestApp app;
    MainWnd main;
    ASSERT_TRUE(main.Create(kMain));
    app.accel = LoadAccelerators(9299);
    app.mainWnd = c.mainKnown ? main.m_hWnd : 0;
    loop.respondToDialog(kForm, [&](CDialog& d) {
      CWnd* edit = d.GetDlgItem(IDC_NAME);
      PressKey(edit, Qt::Key_Return);
      if (d.IsWindowVisible()) d.PressButton(IDCANCEL);
    });
    FormDlg dlg;
    EXPECT_EQ(dlg.DoModal(), c.result) << "main window known: " << c.mainKnown;
    EXPECT_EQ(main.applies, c.applies) << "main window known: " << c.mainKnown;
  }
}

TEST_F(DialogTest, EscapeCancelsButADisabledDialogTakesNoInput) {
  loop.respondToDialog(kForm, [](CDialog& d) { PressKey(d.GetDlgItem(IDC_NAME), Qt::Key_Escape); });
  FormDlg form;
  EXPECT_EQ(form.DoModal(), IDCANCEL);

  loop.respondToDialog(kDisabled, [&](CDialog& d) {
    PressKey(d.GetDlgItem(IDOK), Qt::Key_Return);
    PressKey(&d, Qt::Key_Escape);
    d.widget()->close();  // the window manager's close button
    EXPECT_TRUE(d.IsWindowVisible());
    d.SetTimer(1, 100);
    d.ON_MESSAGE(WM_TIMER, [&d](WPARAM, LPARAM) -> LRESULT {
      d.EndDialog(77);
      return 0;
    });
  });
  CDialog disabled(kDisabled);
  EXPECT_EQ(disabled.DoModal(), 77);
}

TEST_F(DialogTest, CloseBoxIsTheCancelCommand) {
  loop.respondToDialog(kForm, [](CDialog& d) { d.widget()->close(); });
  FormDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, BrokenTemplatesAreNamedWithTheirFault) {
  struct Case {
    std::vector<ControlTemplate> controls;
    std::string fault;
  } cases[] = {
      {{{ControlKind::Edit, 10, "", 1, 1, 10, 10}, {ControlKind::Button, 10, "x", 1, 20, 10, 10}},
       "dialog 9204: control 10 appears twice"},
      {{{static_cast<ControlKind>(42), 11, "", 1, 1, 10, 10}}, "dialog 9204: control 11 has an unknown kind (42)"},
      {{{ControlKind::Static, 12, "", 1, 1, 10, 10, SS_BITMAP, 0, 0, 4711}},
       "dialog 9204: control 12 names bitmap 4711, which does not exist"},
      {{{ControlKind::Static, 13, "", 1, 1, 10, 10, SS_ICON}}, "dialog 9204: control 13 names no icon"},
      {{{ControlKind::Button, 1, "a", 1, 1, 10, 10, BS_DEFPUSHBUTTON},
        {ControlKind::Button, 2, "b", 1, 20, 10, 10, BS_DEFPUSHBUTTON}},
       "dialog 9204: 2 default push buttons (at most one)"},
      {{{ControlKind::Edit, 14, "", 500, 1, 10, 10}}, "dialog 9204: control 14 at 500, 1 lies outside the dialog"},
  };
  for (const Case& c : cases) {
    AddTemplate(MakeTemplate(kBroken, c.controls));
    auto faults = ValidateTemplate(*Resources::instance().dialog(kBroken), Resources::instance());
    ASSERT_EQ(faults.size(), 1u) << c.fault;
    EXPECT_EQ(faults[0], c.fault);
    // At run time the same fault is reported instead of an empty window.
    boxes.clear();
    CDialog dlg(kBroken);
    EXPECT_EQ(dlg.DoModal(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.fault);
    EXPECT_EQ(boxes.shown()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  }
  boxes.clear();
  CDialog missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"dialog 4242: the template is missing"}));
}

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheDialogFont) {
  DialogBaseUnits b = BaseUnitsFor("MS Sans Serif", 8);
  // The stand-in font keeps the classic proportions: about 6 x 13 pixels.
  EXPECT_GE(b.baseX, 5);
  EXPECT_LE(b.baseX, 8);
  EXPECT_GE(b.baseY, 12);
  EXPECT_LE(b.baseY, 15);
  EXPECT_EQ(DuToPxX(4, b), b.baseX);
  EXPECT_EQ(DuToPxY(8, b), b.baseY);
  FormDlg dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  struct Expect {
    int id;
    int x, y, cx, cy;
  } rows[] = {{IDC_NAME, 50, 5, 100, 12}, {IDOK, 90, 90, 50, 14}, {IDCANCEL, 145, 90, 50, 14}};
  for (const Expect& e : rows) {
    CRect r;
    dlg.GetDlgItem(e.id)->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    EXPECT_EQ(r.left, DuToPxX(e.x, b)) << e.id;
    EXPECT_EQ(r.top, DuToPxY(e.y, b)) << e.id;
    EXPECT_EQ(r.Width(), DuToPxX(e.cx, b)) << e.id;
    EXPECT_EQ(r.Height(), DuToPxY(e.cy, b)) << e.id;
  }
  CRect client;
  dlg.GetClientRect(&client);
  EXPECT_EQ(client.Width(), DuToPxX(200, b));
  EXPECT_EQ(client.Height(), DuToPxY(120, b));
  CRect du(0, 0, 4, 8);
  dlg.MapDialogRect(&du);
  EXPECT_EQ(du, CRect(0, 0, b.baseX, b.baseY));
}

TEST_F(DialogTest, EveryControlHasAnAccessibleName) {
  FormDlg dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  EXPECT_EQ(dlg.GetDlgItem(IDC_NAME)->widget()->accessibleName(), "Name");  // its label
  EXPECT_EQ(dlg.GetDlgItem(IDOK)->widget()->accessibleName(), "OK");
  EXPECT_EQ(dlg.GetDlgItem(IDCANCEL)->widget()->accessibleName(), "Cancel");
  EXPECT_EQ(dlg.widget()->accessibleName(), "Test 9200");
}

TEST_F(DialogTest, MessageBoxesAreRecordedWithIconAndButtons) {
  boxes.Answer({IDNO});
  EXPECT_EQ(AfxMessageBox("Radio Off now, would you like to turn it on?", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(AfxMessageBox("Fail to append string to menu"), IDOK);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes.shown()[1].text, "Fail to append string to menu");
}

}  // namespace

namespace {

// The recorder's script answers the boxes shown after it was given, from its
// first entry, whatever boxes came before; past its end the set's first button.
TEST_F(DialogTest, ScriptedAnswersStartWithTheNextBox) {
  struct Step {
    std::vector<int> script;  // non-empty: a new script before this box
    UINT type;
    int answer;
  } steps[] = {
      {{}, MB_YESNO, IDYES},
      {{}, MB_OKCANCEL, IDOK},
      {{IDNO, IDCANCEL}, MB_YESNO, IDNO},
      {{}, MB_YESNOCANCEL, IDCANCEL},
      {{}, MB_YESNO, IDYES},
      {{IDRETRY}, MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
      {{}, MB_RETRYCANCEL, IDRETRY},
  };
  int n = 0;
  for (const Step& s : steps) {
    if (!s.script.empty()) boxes.Answer(s.script);
    EXPECT_EQ(AfxMessageBox("box " + std::to_string(n), s.type), s.answer) << "box " << n;
    ++n;
  }
  ASSERT_EQ(boxes.shown().size(), std::size(steps));
  EXPECT_EQ(boxes.shown()[5].type, static_cast<UINT>(MB_RETRYCANCEL | MB_ICONERROR));
}

// Enter reaches the main window's command through the accelerator only without
// Shift, Ctrl or Alt (the keypad's Enter counts as Enter); the keys held are those
// of the key press itself.
// A key press that no control takes travels up to the parents, and the filter
// sees it at each of them: it counts once. The same event object sent again is a
// new key press, also to the window it travelled to last (key events made on the
// stack by successive calls share their address, as widgets made after others
// were deleted may share theirs).
TEST_F(DialogTest, TheFilterTakesEachKeyPressOnceHoweverFarItTravels) {
  TestApp app;
  MainWnd main;
  ASSERT_TRUE(main.Create(kMain));
  app.accel = LoadAccelerators(9299);
  app.mainWnd = main.m_hWnd;
  std::vector<int> filtered, applies;
  loop.respondToDialog(kForm, [&](CDialog& d) {
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(d.GetDlgItem(IDCANCEL)->widget(), &letter);  // a button ignores it
    filtered.push_back(app.keysFiltered);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    CWnd* edit = d.GetDlgItem(IDC_NAME);
    QCoreApplication::sendEvent(edit->widget(), &enter);
    filtered.push_back(app.keysFiltered);
    applies.push_back(main.applies);
    ASSERT_EQ(edit->widget()->parentWidget(), d.widget());
    QCoreApplication::sendEvent(d.widget(), &enter);
    filtered.push_back(app.keysFiltered);
    applies.push_back(main.applies);
    if (d.IsWindowVisible()) d.PressButton(IDCANCEL);
  });
  FormDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(filtered, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(applies, (std::vector<int>{1, 2}));
}

TEST_F(DialogTest, TheEnterAcceleratorMatchesTheModifiersOfTheKeyPress) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int applies;
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, 1},
      {Qt::Key_Enter, Qt::KeypadModifier, 1},
      {Qt::Key_Return, Qt::ShiftModifier, 0},
      {Qt::Key_Return, Qt::ControlModifier, 0},
      {Qt::Key_Return, Qt::AltModifier, 0},
  };
  for (const Case& c : cases) {
    TestApp app;
    MainWnd main;
    ASSERT_TRUE(main.Create(kMain));
    app.accel = LoadAccelerators(9299);
    app.mainWnd = main.m_hWnd;
    loop.respondToDialog(kForm, [&](CDialog& d) {
      PressKey(d.GetDlgItem(IDC_NAME), c.key, c.mods);
      if (d.IsWindowVisible()) d.PressButton(IDCANCEL);
    });
    FormDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.key << " " << c.mods.toInt();
    EXPECT_EQ(main.applies, c.applies) << c.key << " " << c.mods.toInt();
  }
}

}  // namespace
