// The standard controls: combo boxes, list views, progress bars, up-down,
// buttons, tooltips, custom painting and owner drawing.
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

constexpr UINT kCtl = 9500;
enum : int { IDC_COMBO = 1, IDC_SORTED = 2, IDC_LIST = 3, IDC_BAR = 4, IDC_EDIT = 5, IDC_SPIN = 6, IDC_BTN = 7,
             IDC_PAINTED = 8, IDC_OWNER = 9 };

class CtlDlg : public CDialog {
 public:
  CtlDlg() : CDialog(kCtl) {
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, [this](NMHDR* h, LRESULT*) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
      changes.push_back({nm->iItem, nm->uOldState, nm->uNewState});
    });
    ON_NOTIFY(NM_CLICK, IDC_LIST, [this](NMHDR* h, LRESULT*) {
      auto* nm = reinterpret_cast<NMITEMACTIVATE*>(h);
      clicks.push_back({nm->iItem, nm->iSubItem});
    });
    ON_BN_CLICKED(IDC_BTN, &CtlDlg::OnButton);
  }
  void OnButton() { ++buttonClicks; }
  struct Change {
    int item;
    UINT oldState, newState;
  };
  std::vector<Change> changes;
  std::vector<std::pair<int, int>> clicks;
  int buttonClicks = 0;
  CComboBox& combo() { return *static_cast<CComboBox*>(GetDlgItem(IDC_COMBO)); }
  CListCtrl& list() { return *static_cast<CListCtrl*>(GetDlgItem(IDC_LIST)); }
};

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    DialogTemplate t = MakeTemplate(kCtl, {
        {ControlKind::ComboBox, IDC_COMBO, "", 5, 5, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL},
        {ControlKind::ComboBox, IDC_SORTED, "", 90, 5, 80, 60, CBS_DROPDOWNLIST | CBS_SORT},
        {ControlKind::ListView, IDC_LIST, "", 5, 25, 190, 60, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {ControlKind::Progress, IDC_BAR, "", 5, 90, 60, 10, WS_BORDER},
        {ControlKind::Edit, IDC_EDIT, "", 70, 90, 40, 12, ES_NUMBER},
        {ControlKind::UpDown, IDC_SPIN, "", 110, 90, 10, 12, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY},
        {ControlKind::Button, IDC_BTN, "&Press", 125, 90, 40, 14},
        {ControlKind::Custom, IDC_PAINTED, "", 170, 90, 20, 10},
        {ControlKind::Button, IDC_OWNER, "", 170, 102, 20, 10, BS_OWNERDRAW},
    });
    t.cy = 120;
    AddTemplate(t);
    ASSERT_TRUE(dlg.Create(kCtl));
    dlg.ShowWindow(SW_SHOW);
  }
  CtlDlg dlg;
};

TEST_F(ControlsTest, ComboBoxOperations) {
  CComboBox& c = dlg.combo();
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  EXPECT_EQ(c.AddString("Alpha"), 0);
  EXPECT_EQ(c.AddString("Gamma"), 1);
  EXPECT_EQ(c.InsertString(1, "Beta"), 1);
  EXPECT_EQ(c.InsertString(-1, "Delta"), 3);
  EXPECT_EQ(c.InsertString(9, "far"), CB_ERR);
  EXPECT_EQ(c.GetCount(), 4);
  EXPECT_EQ(c.GetCurSel(), CB_ERR);  // adding selects nothing
  EXPECT_EQ(c.SetCurSel(2), 2);
  EXPECT_EQ(c.GetWindowText(), "Gamma");
  EXPECT_EQ(c.SetCurSel(7), CB_ERR);  // out of range clears the selection
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  std::string s;
  EXPECT_EQ(c.GetLBText(1, s), 4);
  EXPECT_EQ(s, "Beta");
  EXPECT_EQ(c.GetLBText(4, s), CB_ERR);
  EXPECT_EQ(c.FindStringExact(-1, "gamma"), 2);
  EXPECT_EQ(c.FindStringExact(2, "ALPHA"), 0);  // the search wraps around
  EXPECT_EQ(c.FindStringExact(-1, "Gam"), CB_ERR);
  EXPECT_EQ(c.SelectString(-1, "de"), 3);
  EXPECT_EQ(c.DeleteString(3), 3);  // the selected item goes: no selection
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  EXPECT_EQ(c.DeleteString(3), CB_ERR);
  c.SetItemData(0, 99);
  EXPECT_EQ(c.GetItemData(0), 99u);
  c.ResetContent();
  EXPECT_EQ(c.GetCount(), 0);

  auto* sorted = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_SORTED));
  for (const char* t : {"de", "Fr", "at", "CH"}) sorted->AddString(t);
  std::vector<std::string> order;
  for (int i = 0; i < sorted->GetCount(); ++i) order.push_back(sorted->GetLBText(i));
  EXPECT_EQ(order, (std::vector<std::string>{"at", "CH", "de", "Fr"}));
}

TEST_F(ControlsTest, ListViewColumnsItemsAndSelection) {
  CListCtrl& l = dlg.list();
  EXPECT_EQ(l.InsertColumn(0, "SSID", LVCFMT_LEFT, 80), 0);
  EXPECT_EQ(l.InsertColumn(1, "Channel", LVCFMT_RIGHT, 50), 1);
  EXPECT_EQ(l.InsertItem(0, "home"), 0);
  EXPECT_EQ(l.InsertItem(5, "office"), 1);  // past the end: appended
  EXPECT_TRUE(l.SetItemText(1, 1, "11"));
  EXPECT_FALSE(l.SetItemText(1, 2, "x"));  // no such column
  EXPECT_FALSE(l.SetItemText(2, 0, "x"));  // no such row
  EXPECT_EQ(l.InsertColumn(1, "BSSID", LVCFMT_LEFT, 90), 1);  // texts move right
  EXPECT_EQ(l.GetItemText(1, 2), "11");
  EXPECT_EQ(l.GetItemText(1, 1), "");
  EXPECT_EQ(l.GetColumnCount(), 3);

  dlg.changes.clear();
  EXPECT_TRUE(l.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_EQ(dlg.changes.size(), 1u);
  EXPECT_EQ(dlg.changes[0].item, 1);
  EXPECT_EQ(dlg.changes[0].oldState, 0u);
  EXPECT_EQ(dlg.changes[0].newState, static_cast<UINT>(LVIS_SELECTED));
  EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(l.GetSelectedCount(), 1u);
  EXPECT_EQ(l.GetSelectionMark(), -1);  // set by the user or SetSelectionMark only
  l.SetSelectionMark(1);
  l.InsertItem(0, "first");
  EXPECT_EQ(l.GetSelectionMark(), 2);  // follows its row
  EXPECT_TRUE(l.DeleteItem(2));
  EXPECT_EQ(l.GetSelectionMark(), -1);
  EXPECT_EQ(l.GetItemCount(), 2);
  l.SetItemData(0, 1234);
  EXPECT_EQ(l.GetItemData(0), 1234u);
  EXPECT_TRUE(l.DeleteAllItems());
  EXPECT_EQ(l.GetItemCount(), 0);

  l.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  l.InsertItem(0, "checked");
  EXPECT_FALSE(l.GetCheck(0));
  l.SetCheck(0, TRUE);
  EXPECT_TRUE(l.GetCheck(0));
  EXPECT_EQ(l.GetExtendedStyle() & LVS_EX_GRIDLINES, static_cast<DWORD>(LVS_EX_GRIDLINES));
}

TEST_F(ControlsTest, ListViewClickReportsTheCellUnderTheMouse) {
  CListCtrl& l = dlg.list();
  l.InsertColumn(0, "Name", LVCFMT_LEFT, 60);
  l.InsertColumn(1, "Value", LVCFMT_LEFT, 60);
  for (int i = 0; i < 3; ++i) {
    l.InsertItem(i, "row" + std::to_string(i));
    l.SetItemText(i, 1, std::to_string(i));
  }
  CRect cell;
  ASSERT_TRUE(l.GetSubItemRect(2, 1, LVIR_LABEL, cell));
  CPoint inside(cell.left + 3, cell.top + 2);
  LVHITTESTINFO hit;
  hit.pt = inside;
  EXPECT_EQ(l.SubItemHitTest(&hit), 2);
  EXPECT_EQ(hit.iSubItem, 1);
  EXPECT_EQ(hit.flags & LVHT_ONITEM, static_cast<UINT>(LVHT_ONITEMLABEL));

  auto* tv = qobject_cast<QTreeWidget*>(l.widget());
  QPoint vp = tv->viewport()->mapFrom(tv, QPoint(inside.x, inside.y));
  QMouseEvent press(QEvent::MouseButtonPress, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(tv->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(tv->viewport(), &release);
  ASSERT_EQ(dlg.clicks.size(), 1u);
  EXPECT_EQ(dlg.clicks[0], std::make_pair(2, 1));
  EXPECT_EQ(l.GetSelectionMark(), 2);
  EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 2);
}

TEST_F(ControlsTest, ProgressAndUpDown) {
  auto* bar = static_cast<CProgressCtrl*>(dlg.GetDlgItem(IDC_BAR));
  bar->SetRange(0, 100);
  EXPECT_EQ(bar->SetPos(30), 0);
  EXPECT_EQ(bar->SetPos(130), 30);
  EXPECT_EQ(bar->GetPos(), 100);  // clamped to the range
  int lo, hi;
  bar->GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);

  auto* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_SPIN));
  EXPECT_EQ(spin->GetBuddy(), dlg.GetDlgItem(IDC_EDIT));  // the control before it
  spin->SetRange(256, 2346);
  spin->SetPos(300);
  EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT), "300");
  spin->SetPos(5000);
  EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT), "2346");
  dlg.SetDlgItemText(IDC_EDIT, "1000");
  EXPECT_EQ(spin->GetPos(), 1000);  // read back from the buddy
}

TEST_F(ControlsTest, ButtonClickNotifiesTheParentAndTooltipsFollowTheirTools) {
  auto* b = static_cast<CButton*>(dlg.GetDlgItem(IDC_BTN));
  b->Click();
  EXPECT_EQ(dlg.buttonClicks, 1);
  b->EnableWindow(FALSE);
  b->Click();  // a disabled button cannot be pressed
  EXPECT_EQ(dlg.buttonClicks, 1);

  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&dlg));
  ASSERT_TRUE(tips.AddTool(b, "Presses"));
  EXPECT_EQ(b->widget()->toolTip(), "Presses");
  tips.UpdateTipText("Presses again", b);
  EXPECT_EQ(b->widget()->toolTip(), "Presses again");
  tips.Activate(FALSE);
  EXPECT_EQ(b->widget()->toolTip(), "");
  tips.Activate(TRUE);
  EXPECT_EQ(b->widget()->toolTip(), "Presses again");
  EXPECT_EQ(TopLevelWindows().size(), 1u);  // the tooltip object is not a window of its own
}

// A custom window painting itself through an off-screen buffer, and an
// owner-drawn button painting through its parent's WM_DRAWITEM.
TEST_F(ControlsTest, CustomAndOwnerDrawnPainting) {
  struct Painted : CWnd {
    int paints = 0;
    void OnPaint() override {
      ++paints;
      CPaintDC dc(this);
      CRect rc;
      GetClientRect(&rc);
      CMemDC mem(&dc, rc);
      mem.FillSolidRect(rc, RGB(255, 0, 0));
      mem.FillSolidRect(0, 0, rc.Width() / 2, rc.Height(), RGB(0, 0, 255));
    }
  } painted;
  struct Owner : CButton {
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
      states.push_back(dis->itemState);
      dis->pDC->FillSolidRect(dis->rcItem, RGB(0, 200, 0));
    }
  } owner;
  ASSERT_TRUE(painted.SubclassDlgItem(IDC_PAINTED, &dlg));
  ASSERT_TRUE(owner.SubclassDlgItem(IDC_OWNER, &dlg));
  QImage img = dlg.widget()->grab().toImage();
  EXPECT_GE(painted.paints, 1);
  CRect r;
  painted.GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  EXPECT_EQ(img.pixelColor(r.left + 1, r.top + 1), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(r.right - 2, r.bottom - 2), QColor(255, 0, 0));
  ASSERT_FALSE(owner.states.empty());
  owner.GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  EXPECT_EQ(img.pixelColor(r.left + 2, r.top + 2), QColor(0, 200, 0));

  CRgn rgn;
  rgn.CreateRectRgn(0, 0, 5, 5);
  painted.SetWindowRgn(&rgn, TRUE);
  EXPECT_EQ(painted.widget()->mask().boundingRect(), QRect(0, 0, 5, 5));
}

TEST_F(ControlsTest, MouseLeaveArrivesOnceWhileTracked) {
  struct Hover : CWnd {
    int leaves = 0;
    void OnMouseMove(UINT, CPoint) override {
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = m_hWnd;
      TrackMouseEvent(&tme);
    }
    void OnMouseLeave() override { ++leaves; }
  } hover;
  ASSERT_TRUE(hover.SubclassDlgItem(IDC_PAINTED, &dlg));
  QWidget* w = hover.widget();
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
  EXPECT_EQ(hover.leaves, 0);  // not tracked yet
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  QCoreApplication::sendEvent(w, &leave);
  QCoreApplication::sendEvent(w, &leave);
  EXPECT_EQ(hover.leaves, 1);
}

}  // namespace

namespace {

int g_editorsDeleted = 0;

// An in-place editor as the editable list builds them: over a cell, keeps Enter
// and Escape for itself, ends on Enter and deletes itself when its window is gone.
class CellEditor : public CEdit {
 public:
  std::string* result = nullptr;
  UINT OnGetDlgCode() override { return DLGC_WANTALLKEYS; }
  void OnChar(UINT ch, UINT rep, UINT flags) override {
    if (ch == '\r') {
      if (result) *result = GetWindowText();
      DestroyWindow();
      return;
    }
    CEdit::OnChar(ch, rep, flags);
  }
  void PostNcDestroy() override {
    ++g_editorsDeleted;
    delete this;
  }
};

TEST_F(ControlsTest, InPlaceEditorOverACellKeepsEnterAndDeletesItself) {
  CListCtrl& l = dlg.list();
  l.InsertColumn(0, "Key", LVCFMT_LEFT, 80);
  l.InsertItem(0, "0123456789");
  CRect cell;
  ASSERT_TRUE(l.GetSubItemRect(0, 0, LVIR_LABEL, cell));
  auto* ed = new CellEditor;
  std::string typed;
  ed->result = &typed;
  ASSERT_TRUE(ed->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, cell, &l, 1));
  ed->SetWindowText("abcdef");
  ed->SetLimitText(12);
  CRect placed;
  ed->GetWindowRect(&placed);
  l.ScreenToClient(&placed);
  EXPECT_EQ(placed, cell);
  int okPresses = 0;
  dlg.ON_CONTROL(BN_CLICKED, IDOK, [&okPresses]() { ++okPresses; });
  const int before = g_editorsDeleted;
  PressKey(ed, Qt::Key_Return);  // the dialog's default button does not see it
  EXPECT_EQ(typed, "abcdef");
  EXPECT_EQ(okPresses, 0);
  EXPECT_EQ(g_editorsDeleted, before + 1);
}

}  // namespace
