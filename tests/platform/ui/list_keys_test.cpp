// The keyboard's ways to what a list's mouse does: Enter tells the parent NM_RETURN
// when the parent acts on it (otherwise the dialog manager has Enter), the Menu key
// and Shift+F10 ask the parent for the list's menu; and a dialog's tab stops in order.
#include <QContextMenuEvent>
#include <QWidget>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

constexpr UINT kListForm = 9270;
constexpr int IDC_ROWS = 1001, IDC_OTHER_ROWS = 1002, IDC_NAME = 1003, IDC_GO = 1004, IDC_OFF = 1005;

class ListForm : public CDialog {
 public:
  ListForm() : CDialog(kListForm) {
    ON_NOTIFY(NM_RETURN, IDC_ROWS, [this](NMHDR*, LRESULT*) { ++returns; });
    ON_BN_CLICKED(IDC_GO, &ListForm::OnGo);
  }
  void OnGo() { ++goes; }
  void OnContextMenu(CWnd* wnd, CPoint pt) override {
    menuFrom = wnd ? wnd->m_hWnd : 0;
    menuAt = pt;
  }
  int returns = 0, goes = 0;
  HWND menuFrom = 0;
  CPoint menuAt;
};

class ListKeysTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AddTemplate(MakeTemplate(kListForm, {
        {ControlKind::ListView, IDC_ROWS, "", 5, 5, 90, 60, LVS_REPORT},
        {ControlKind::ListView, IDC_OTHER_ROWS, "", 100, 5, 90, 60, LVS_REPORT},
        {ControlKind::Edit, IDC_NAME, "", 5, 70, 60, 12},
        {ControlKind::Button, IDC_OFF, "Off", 70, 70, 40, 12, WS_DISABLED},
        {ControlKind::Button, IDC_GO, "Go", 140, 90, 50, 14, BS_DEFPUSHBUTTON},
    }));
  }
};

TEST_F(ListKeysTest, EnterIsTheListsWhenTheParentActsOnIt) {
  ListForm dlg;
  ASSERT_TRUE(dlg.Create(kListForm));
  PressKey(dlg.GetDlgItem(IDC_ROWS), Qt::Key_Return);
  EXPECT_EQ(dlg.returns, 1);
  EXPECT_EQ(dlg.goes, 0) << "the default button is not pressed";
  // The other list's parent does not act on NM_RETURN: Enter presses the default button.
  PressKey(dlg.GetDlgItem(IDC_OTHER_ROWS), Qt::Key_Return);
  EXPECT_EQ(dlg.returns, 1);
  EXPECT_EQ(dlg.goes, 1);
}

// A list that acts on Enter itself (reflected) has Enter too, not the default button.
class SelfActingList : public CListCtrl {
 public:
  SelfActingList() {
    ON_NOTIFY_REFLECT(NM_RETURN, [this](NMHDR*, LRESULT*) { ++returns; });
  }
  int returns = 0;
};

TEST_F(ListKeysTest, EnterIsTheListsWhenTheListActsOnItItself) {
  ListForm dlg;
  ASSERT_TRUE(dlg.Create(kListForm));
  SelfActingList rows;
  ASSERT_TRUE(rows.SubclassDlgItem(IDC_OTHER_ROWS, &dlg));
  PressKey(&rows, Qt::Key_Return);
  EXPECT_EQ(rows.returns, 1);
  EXPECT_EQ(dlg.goes, 0) << "the default button is not pressed";
  EXPECT_EQ(dlg.returns, 0);
  rows.Detach();
}

TEST_F(ListKeysTest, TheMenuKeyAndShiftF10AskForTheListsMenuFromTheKeyboard) {
  ListForm dlg;
  ASSERT_TRUE(dlg.Create(kListForm));
  QWidget* list = dlg.GetDlgItem(IDC_ROWS)->widget();
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(3, 3), list->mapToGlobal(QPoint(3, 3)));
  QCoreApplication::sendEvent(list, &key);
  EXPECT_EQ(dlg.menuFrom, dlg.GetDlgItem(IDC_ROWS)->m_hWnd);
  EXPECT_EQ(dlg.menuAt, CPoint(-1, -1));
  dlg.menuFrom = 0;
  PressKey(dlg.GetDlgItem(IDC_ROWS), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(dlg.menuFrom, dlg.GetDlgItem(IDC_ROWS)->m_hWnd);
  EXPECT_EQ(dlg.menuAt, CPoint(-1, -1));
  // A right click tells where the pointer is.
  const QPoint global = list->mapToGlobal(QPoint(10, 12));
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(10, 12), global);
  QCoreApplication::sendEvent(list, &mouse);
  EXPECT_EQ(dlg.menuAt, CPoint(global.x(), global.y()));
}

TEST_F(ListKeysTest, TabStopsInOrderSkippingDisabledOnes) {
  ListForm dlg;
  ASSERT_TRUE(dlg.Create(kListForm));
  EXPECT_EQ(dlg.GetNextDlgTabItem(nullptr), dlg.GetDlgItem(IDC_ROWS));
  EXPECT_EQ(dlg.GetNextDlgTabItem(dlg.GetDlgItem(IDC_NAME)), dlg.GetDlgItem(IDC_GO)) << "the disabled one is skipped";
  EXPECT_EQ(dlg.GetNextDlgTabItem(dlg.GetDlgItem(IDC_GO)), dlg.GetDlgItem(IDC_ROWS)) << "it wraps around";
  EXPECT_EQ(dlg.GetNextDlgTabItem(dlg.GetDlgItem(IDC_ROWS), TRUE), dlg.GetDlgItem(IDC_GO));
}

}  // namespace
