// The property sheet: pages created when first shown, activation order, insert
// and remove, and a page that refuses to be left.
#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Checks the order in which a property sheet creates, activates and leaves its pages. Each page
// writes its OnInitDialog, OnSetActive and OnKillActive calls to a shared log, which the tests
// clear before a step and compare after it. Leaving a page runs its data exchange, so a bad field
// can stop the switch, and a page can also refuse to be activated. The fixture builds a visible
// host dialog and three page templates; each test adds the pages it needs and creates the sheet.
constexpr UINT kHost = 9400, kPageA = 9401, kPageB = 9402, kPageC = 9403;
constexpr int IDC_NUMBER = 50;

// The page overrides write through this pointer without a null check, so it must be set before a
// sheet is created and stay set until the sheet's window is gone.
std::vector<std::string>* g_log = nullptr;

class LoggingPage : public CPropertyPage {
 public:
  LoggingPage(UINT id, std::string name) : CPropertyPage(id), name_(std::move(name)) {}
  BOOL OnInitDialog() override {
    g_log->push_back(name_ + " init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    // The base class runs first, so a refusal comes only after normal activation work, as with a
    // page that changes its mind late.
    BOOL ok = CPropertyPage::OnSetActive() && !refuseActivation;
    g_log->push_back(name_ + (ok ? " set" : " set refused"));
    return ok;
  }
  BOOL OnKillActive() override {
    // The base class validates the fields through DoDataExchange; its FALSE is what keeps the
    // sheet on this page.
    BOOL ok = CPropertyPage::OnKillActive();
    g_log->push_back(name_ + (ok ? " kill" : " kill refused"));
    return ok;
  }
  void DoDataExchange(CDataExchange* dx) override {
    // The exchange is skipped while the edit control does not exist.
    if (GetDlgItem(IDC_NUMBER)) DDX_Text(dx, IDC_NUMBER, number);
  }
  int number = 5;
  bool refuseActivation = false;

 private:
  std::string name_;
};

class SheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log = &log;
    // Control 1093 marks the place on the host to which a later test moves the sheet.
    AddTemplate(MakeTemplate(kHost, {{ControlKind::TabControl, 1093, "Tab", 4, 4, 50, 30, 0, WS_VISIBLE}}));
    for (UINT id : {kPageA, kPageB, kPageC}) {
      DialogTemplate t = MakeTemplate(id, {{ControlKind::Edit, IDC_NUMBER, "", 5, 5, 40, 12}}, WS_CHILD | WS_CAPTION);
      t.caption = id == kPageA ? "Status" : id == kPageB ? "Site Survey" : "About";
      // Widths come out as 180, 190 and 200 dialog units for A, B and C, so the sheet's size shows
      // which page determined it.
      t.cx = 180 + static_cast<int>(id - kPageA) * 10;
      AddTemplate(t);
    }
    ASSERT_TRUE(host.Create(kHost));
    host.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // The window goes first, while g_log is still valid and the pages exist. The pages are
    // declared after the sheet, so they would be destroyed before it.
    sheet.DestroyWindow();
    g_log = nullptr;
    UiTest::TearDown();
  }
  std::vector<std::string> log;
  CDialog host{kHost};
  CPropertySheet sheet;
  LoggingPage a{kPageA, "A"}, b{kPageB, "B"}, c{kPageC, "C"};
};

TEST_F(SheetTest, PagesAreCreatedWhenFirstShownInActivationOrder) {
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.EnableStackedTabs(FALSE);
  ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT));
  EXPECT_EQ(log, (std::vector<std::string>{"A init", "A set"}));
  EXPECT_EQ(b.m_hWnd, 0u);  // not shown yet
  EXPECT_EQ(b.GetSheet(), &sheet);
  log.clear();
  ASSERT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(log, (std::vector<std::string>{"A kill", "B init", "B set"}));
  log.clear();
  ASSERT_TRUE(sheet.SetActivePage(&a));
  // There is no second "A init": a page that is left is hidden but keeps its window.
  EXPECT_EQ(log, (std::vector<std::string>{"B kill", "A set"}));
  EXPECT_EQ(sheet.GetActivePage(), &a);
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_TRUE(a.IsWindowVisible());
  EXPECT_FALSE(b.IsWindowVisible());
  // The sheet is big enough for its largest page.
  CRect r;
  sheet.GetClientRect(&r);
  DialogBaseUnits base = BaseUnitsFor("MS Sans Serif", 8);
  // Of the two pages added, B is the wider one with 190 units, converted to pixels with the dialog
  // font's base units.
  EXPECT_GE(r.Width(), DuToPxX(190, base));
}

TEST_F(SheetTest, InsertAndRemoveKeepIndicesAndTheActivePage) {
  sheet.AddPage(&a);
  sheet.AddPage(&c);
  ASSERT_TRUE(sheet.Create(&host));
  sheet.SetActivePage(1);  // C
  sheet.InsertPage(1, &b);
  EXPECT_EQ(sheet.GetPageCount(), 3);
  EXPECT_EQ(sheet.GetPage(1), &b);
  EXPECT_EQ(sheet.GetPageIndex(&c), 2);
  // Inserting B at 1 pushes C from 1 to 2. The active index follows the page, and nothing is
  // activated anew.
  EXPECT_EQ(sheet.GetActiveIndex(), 2);  // still C
  EXPECT_EQ(sheet.GetActivePage(), &c);
  log.clear();
  sheet.RemovePage(&c);  // the active page: the one before it takes over
  // B had not been shown before, so it is created now. Removing the active page logs no "C kill",
  // which means its fields are not validated on this path.
  EXPECT_EQ(log, (std::vector<std::string>{"B init", "B set"}));
  EXPECT_EQ(sheet.GetActivePage(), &b);
  EXPECT_EQ(c.m_hWnd, 0u);
  EXPECT_EQ(sheet.GetPageIndex(&c), -1);
  sheet.RemovePage(0);
  EXPECT_EQ(sheet.GetPageCount(), 1);
  // Removing A, which lies before the active page, moves B from index 1 to 0 without changing
  // which page is active.
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_EQ(sheet.GetActivePage(), &b);
  // A page added again is created afresh when shown.
  sheet.AddPage(&c);
  log.clear();
  sheet.SetActivePage(&c);
  // Removal destroyed C's window, so "C init" appears again.
  EXPECT_EQ(log, (std::vector<std::string>{"B kill", "C init", "C set"}));
}

TEST_F(SheetTest, APageWithABadFieldKeepsTheFocus) {
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  ASSERT_TRUE(sheet.Create(&host));
  a.SetDlgItemText(IDC_NUMBER, "five");
  log.clear();
  EXPECT_FALSE(sheet.SetActivePage(1));
  // The text "five" fails the integer check, which reports through a message box. The refusal
  // comes before page B is created, so nothing from B is logged.
  EXPECT_EQ(log, (std::vector<std::string>{"A kill refused"}));
  EXPECT_EQ(sheet.GetActivePage(), &a);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Please enter an integer."}));
  a.SetDlgItemText(IDC_NUMBER, "6");
  EXPECT_TRUE(sheet.SetActivePage(1));
  // Leaving the page successfully is also what copies the field into the member.
  EXPECT_EQ(a.number, 6);
}

TEST_F(SheetTest, TheSheetMovesToThePlaceholderCorner) {
  sheet.AddPage(&a);
  ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE, WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE));
  sheet.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  sheet.ModifyStyle(0, WS_TABSTOP);
  CRect r;
  host.GetDlgItem(1093)->GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, while a child window is positioned in its parent's
  // client coordinates.
  host.ScreenToClient(&r);
  // SWP_NOSIZE and SWP_NOZORDER make the zero size and the null window argument ignored, so only
  // the position changes.
  sheet.SetWindowPos(nullptr, r.left - 7, r.top - 7, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  CRect s;
  sheet.GetWindowRect(&s);
  host.ScreenToClient(&s);
  EXPECT_EQ(s.left, r.left - 7);
  EXPECT_EQ(s.top, r.top - 7);
  EXPECT_TRUE(sheet.GetExStyle() & WS_EX_CONTROLPARENT);
  EXPECT_TRUE(sheet.GetStyle() & WS_TABSTOP);
}

// A page whose OnSetActive answers FALSE is not shown: the page that was active
// comes back (it is activated again) and SetActivePage reports FALSE.
TEST_F(SheetTest, APageThatRefusesActivationLeavesThePreviousPageActive) {
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  ASSERT_TRUE(sheet.Create(&host));
  // The cases run in sequence on one sheet, so each starts from the previous activeAfter and their
  // order matters. The first creates B although B refuses; that is why the second logs no "B
  // init".
  struct Case {
    int to;
    bool refuse;
    BOOL result;
    int activeAfter;
    std::vector<std::string> log;
  } cases[] = {
      {1, true, FALSE, 0, {"A kill", "B init", "B set refused", "A set"}},
      {1, false, TRUE, 1, {"A kill", "B set"}},
      {2, true, FALSE, 1, {"B kill", "C init", "C set refused", "B set"}},
      {0, false, TRUE, 0, {"B kill", "A set"}},
  };
  for (const Case& k : cases) {
    LoggingPage* target = k.to == 0 ? &a : k.to == 1 ? &b : &c;
    target->refuseActivation = k.refuse;
    log.clear();
    EXPECT_EQ(sheet.SetActivePage(k.to), k.result) << k.to;
    EXPECT_EQ(log, k.log) << k.to;
    EXPECT_EQ(sheet.GetActiveIndex(), k.activeAfter) << k.to;
    EXPECT_TRUE(sheet.GetActivePage()->IsWindowVisible()) << k.to;
    // A target that did not become active must also be hidden, or two pages would be drawn on top
    // of each other.
    EXPECT_FALSE(target != sheet.GetActivePage() && target->IsWindowVisible()) << k.to;
    target->refuseActivation = false;
  }
}

}  // namespace
