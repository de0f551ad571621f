// The standard controls: combo boxes, list views, progress bars, up-down,
// buttons, tooltips, custom painting and owner drawing.
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Drives the toolkit's controls through their Win32-style calls and through Qt events made by
// hand, and checks return values, notifications and painted pixels. ControlsTest gives each of its
// tests a newly created and shown CtlDlg, whose handlers record what the controls report to their
// parent. Tests that compare list changes clear that record just before the step they measure.
// Tests on UiTest bring their own template and a plain CDialog, and painting is forced with grab,
// so pixels can be read right away.
constexpr UINT kCtl = 9500;
enum : int { IDC_COMBO = 1, IDC_SORTED = 2, IDC_LIST = 3, IDC_BAR = 4, IDC_EDIT = 5, IDC_SPIN = 6, IDC_BTN = 7,
             IDC_PAINTED = 8, IDC_OWNER = 9 };

// Records what its controls tell it, in order of arrival, and gives typed access to the two
// controls used most.
class CtlDlg : public CDialog {
 public:
  CtlDlg() : CDialog(kCtl) {
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, [this](NMHDR* h, LRESULT*) {
      // The cast works because NMHDR is the first member of the larger notification structure; the
      // code and id the handler is registered for tell which structure was sent.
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
  // Grows for as long as the dialog lives, so setting up a list may already leave entries here.
  std::vector<Change> changes;
  std::vector<std::pair<int, int>> clicks;
  int buttonClicks = 0;
  // The cast relies on the template giving this id to a combo box; the same goes for list() and
  // the list view.
  CComboBox& combo() { return *static_cast<CComboBox*>(GetDlgItem(IDC_COMBO)); }
  CListCtrl& list() { return *static_cast<CListCtrl*>(GetDlgItem(IDC_LIST)); }
};

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The edit stands directly before the up-down because UDS_AUTOBUDDY takes the preceding
    // control as buddy. Moving either line would break the spin tests.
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
    // Tall enough for the lowest control, the owner-drawn button, which ends at 102 + 10 = 112.
    t.cy = 120;
    AddTemplate(t);
    ASSERT_TRUE(dlg.Create(kCtl));
    dlg.ShowWindow(SW_SHOW);
  }
  // Constructed with the fixture, before SetUp has registered the template, so its constructor may
  // only add handlers; the windows come with Create.
  CtlDlg dlg;
};

TEST_F(ControlsTest, ComboBoxOperations) {
  CComboBox& c = dlg.combo();
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  EXPECT_EQ(c.AddString("Alpha"), 0);
  EXPECT_EQ(c.AddString("Gamma"), 1);
  // Inserting at 1 pushes "Gamma" to 2, and -1 appends, which gives Alpha, Beta, Gamma, Delta.
  EXPECT_EQ(c.InsertString(1, "Beta"), 1);
  EXPECT_EQ(c.InsertString(-1, "Delta"), 3);
  // An index past the end is refused here, whereas the list view's InsertItem appends in that
  // case.
  EXPECT_EQ(c.InsertString(9, "far"), CB_ERR);
  EXPECT_EQ(c.GetCount(), 4);
  EXPECT_EQ(c.GetCurSel(), CB_ERR);  // adding selects nothing
  EXPECT_EQ(c.SetCurSel(2), 2);
  EXPECT_EQ(c.GetWindowText(), "Gamma");
  EXPECT_EQ(c.SetCurSel(7), CB_ERR);  // out of range clears the selection
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  std::string s;
  // The result is the text's length, 4 for "Beta", not an index.
  EXPECT_EQ(c.GetLBText(1, s), 4);
  EXPECT_EQ(s, "Beta");
  EXPECT_EQ(c.GetLBText(4, s), CB_ERR);
  EXPECT_EQ(c.FindStringExact(-1, "gamma"), 2);
  // Starting after 2 looks at 3 first, then wraps to 0; case is ignored.
  EXPECT_EQ(c.FindStringExact(2, "ALPHA"), 0);  // the search wraps around
  EXPECT_EQ(c.FindStringExact(-1, "Gam"), CB_ERR);
  // SelectString is satisfied with a beginning, so "de" finds "Delta", while FindStringExact above
  // refused "Gam".
  EXPECT_EQ(c.SelectString(-1, "de"), 3);
  EXPECT_EQ(c.DeleteString(3), 3);  // the selected item goes: no selection
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  // Three items are left, 0 to 2, so the index that worked a moment ago is now out of range.
  EXPECT_EQ(c.DeleteString(3), CB_ERR);
  c.SetItemData(0, 99);
  EXPECT_EQ(c.GetItemData(0), 99u);
  c.ResetContent();
  EXPECT_EQ(c.GetCount(), 0);

  auto* sorted = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_SORTED));
  // Mixed case on purpose: an order by byte values would put "CH" and "Fr" before "at".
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
  // The new column takes index 1, so the "11" stored there is found at 2 and the new cell is
  // empty.
  EXPECT_EQ(l.InsertColumn(1, "BSSID", LVCFMT_LEFT, 90), 1);  // texts move right
  EXPECT_EQ(l.GetItemText(1, 2), "11");
  EXPECT_EQ(l.GetItemText(1, 1), "");
  EXPECT_EQ(l.GetColumnCount(), 3);

  // Drops whatever the inserts above reported, so that exactly one change can be expected.
  dlg.changes.clear();
  EXPECT_TRUE(l.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_EQ(dlg.changes.size(), 1u);
  EXPECT_EQ(dlg.changes[0].item, 1);
  EXPECT_EQ(dlg.changes[0].oldState, 0u);
  EXPECT_EQ(dlg.changes[0].newState, static_cast<UINT>(LVIS_SELECTED));
  EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(l.GetSelectedCount(), 1u);
  EXPECT_EQ(l.GetSelectionMark(), -1);  // set by the user or SetSelectionMark only
  // From here the mark belongs to "office" at row 1. The insert at 0 moves it to 2, and deleting
  // row 2 removes the marked row, which resets the mark to -1.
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

  // LVS_EX_CHECKBOXES has to be on before the rows' check marks are used below.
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
  // Asking the control for the cell keeps the test independent of fonts and row heights.
  ASSERT_TRUE(l.GetSubItemRect(2, 1, LVIR_LABEL, cell));
  // A few pixels inside the cell, away from its borders, where a neighbour could be hit instead.
  CPoint inside(cell.left + 3, cell.top + 2);
  LVHITTESTINFO hit;
  hit.pt = inside;
  EXPECT_EQ(l.SubItemHitTest(&hit), 2);
  EXPECT_EQ(hit.iSubItem, 1);
  EXPECT_EQ(hit.flags & LVHT_ONITEM, static_cast<UINT>(LVHT_ONITEMLABEL));

  auto* tv = qobject_cast<QTreeWidget*>(l.widget());
  // The point is relative to the whole control, but Qt delivers mouse events to the viewport,
  // whose origin may differ, for instance because of the header.
  QPoint vp = tv->viewport()->mapFrom(tv, QPoint(inside.x, inside.y));
  QMouseEvent press(QEvent::MouseButtonPress, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(tv->viewport(), &press);
  // For a release the list of buttons still held is empty, as it is with a real mouse.
  QMouseEvent release(QEvent::MouseButtonRelease, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(tv->viewport(), &release);
  // Press and release together make one notification, not two.
  ASSERT_EQ(dlg.clicks.size(), 1u);
  EXPECT_EQ(dlg.clicks[0], std::make_pair(2, 1));
  // A click by the user moves the selection mark too, unlike SetItemState in the test above, which
  // left it at -1.
  EXPECT_EQ(l.GetSelectionMark(), 2);
  EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 2);
}

TEST_F(ControlsTest, ProgressAndUpDown) {
  auto* bar = static_cast<CProgressCtrl*>(dlg.GetDlgItem(IDC_BAR));
  bar->SetRange(0, 100);
  // SetPos returns the position it replaces: first 0, then 30, although the 130 given next is
  // stored as 100.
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
  // Above the range, so the upper limit 2346 is what reaches the buddy's text.
  spin->SetPos(5000);
  EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT), "2346");
  // Only the edit's text is changed here; the spin control is not told.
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
  // Switching off blanks the tool's tip but must keep the text, since switching on again has to
  // bring back the updated one.
  tips.Activate(FALSE);
  EXPECT_EQ(b->widget()->toolTip(), "");
  tips.Activate(TRUE);
  EXPECT_EQ(b->widget()->toolTip(), "Presses again");
  EXPECT_EQ(TopLevelWindows().size(), 1u);  // the tooltip object is not a window of its own
}

// A custom window painting itself through an off-screen buffer, and an
// owner-drawn button painting through its parent's WM_DRAWITEM.
TEST_F(ControlsTest, CustomAndOwnerDrawnPainting) {
  // Fills everything red and then the left half blue, so a pixel from each side shows both that
  // painting happened and that the second fill was limited to its half.
  struct Painted : CWnd {
    int paints = 0;
    void OnPaint() override {
      ++paints;
      CPaintDC dc(this);
      CRect rc;
      GetClientRect(&rc);
      // Declared after dc, so it is destroyed first, while the DC it was made for still exists.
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
  // Both objects must be attached before the dialog is grabbed, or the controls would be painted
  // without their overrides.
  ASSERT_TRUE(painted.SubclassDlgItem(IDC_PAINTED, &dlg));
  ASSERT_TRUE(owner.SubclassDlgItem(IDC_OWNER, &dlg));
  // Grabbing renders the dialog and its children at once, without waiting for the event loop.
  QImage img = dlg.widget()->grab().toImage();
  EXPECT_GE(painted.paints, 1);
  CRect r;
  painted.GetWindowRect(&r);
  // Turns screen coordinates into the dialog's client coordinates, which are those of the grabbed
  // image.
  dlg.ScreenToClient(&r);
  EXPECT_EQ(img.pixelColor(r.left + 1, r.top + 1), QColor(0, 0, 255));
  // The right and bottom edges are exclusive, so -1 would be the last pixel and -2 keeps one pixel
  // of margin.
  EXPECT_EQ(img.pixelColor(r.right - 2, r.bottom - 2), QColor(255, 0, 0));
  ASSERT_FALSE(owner.states.empty());
  owner.GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  EXPECT_EQ(img.pixelColor(r.left + 2, r.top + 2), QColor(0, 200, 0));

  CRgn rgn;
  rgn.CreateRectRgn(0, 0, 5, 5);
  // A window region ends up as the widget's mask, in the control's own coordinates.
  painted.SetWindowRgn(&rgn, TRUE);
  EXPECT_EQ(painted.widget()->mask().boundingRect(), QRect(0, 0, 5, 5));
}

// Owner-drawn statics and buttons both reach their parent's WM_DRAWITEM with
// their own type, id, window and whole area; the button adds its state.
TEST_F(ControlsTest, OwnerDrawnStaticAndButtonDescribeThemselvesToTheParent) {
  // Shared by the static and the button. Each call is stored as a copy, because the structure
  // passed in is only meant for use during the call; the copied pDC must not be used later.
  struct Recorder {
    std::vector<DRAWITEMSTRUCT> calls;
    void record(LPDRAWITEMSTRUCT dis, COLORREF fill) {
      calls.push_back(*dis);
      dis->pDC->FillSolidRect(dis->rcItem, fill);
    }
  };
  struct OwnerStatic : CStatic, Recorder {
    void DrawItem(LPDRAWITEMSTRUCT dis) override { record(dis, RGB(200, 0, 200)); }
  } label;
  struct OwnerButton : CButton, Recorder {
    void DrawItem(LPDRAWITEMSTRUCT dis) override { record(dis, RGB(0, 200, 0)); }
  } button;
  constexpr UINT kLabelId = 77;
  ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, CRect(2, 2, 30, 14), &dlg, kLabelId));
  ASSERT_TRUE(button.SubclassDlgItem(IDC_OWNER, &dlg));
  // Disabled before the grab, so that ODS_DISABLED appears in the recorded state.
  button.EnableWindow(FALSE);
  QImage img = dlg.widget()->grab().toImage();

  ASSERT_FALSE(label.calls.empty());
  // Takes the latest call, as a control may have been painted more than once.
  const DRAWITEMSTRUCT& s = label.calls.back();
  EXPECT_EQ(s.CtlType, ODT_STATIC);
  EXPECT_EQ(s.CtlID, kLabelId);
  EXPECT_EQ(s.hwndItem, label.m_hWnd);
  EXPECT_EQ(s.itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(s.itemState, 0u);
  // The item rectangle starts at the control's own origin: 30 - 2 by 14 - 2 gives 28 by 12.
  EXPECT_EQ(CRect(s.rcItem), CRect(0, 0, 28, 12));
  // The point (4, 4) is in the dialog's coordinates and lies within the static, which starts at
  // (2, 2).
  EXPECT_EQ(img.pixelColor(4, 4), QColor(200, 0, 200));

  ASSERT_FALSE(button.calls.empty());
  const DRAWITEMSTRUCT& b = button.calls.back();
  EXPECT_EQ(b.CtlType, ODT_BUTTON);
  EXPECT_EQ(b.CtlID, static_cast<UINT>(IDC_OWNER));
  EXPECT_EQ(b.hwndItem, button.m_hWnd);
  EXPECT_EQ(b.itemAction, ODA_DRAWENTIRE);
  // Only these three bits are compared, so another state such as focus does not affect the result.
  EXPECT_EQ(b.itemState & (ODS_DISABLED | ODS_SELECTED | ODS_CHECKED), ODS_DISABLED);
  CRect r;
  button.GetClientRect(&r);
  EXPECT_EQ(CRect(b.rcItem), r);
}

// A template's picture is drawn when its static is first painted, not while the
// dialog is built; an image set before that paint is the one shown.
TEST_F(ControlsTest, ATemplatesPictureIsDrawnAtItsFirstPaint) {
  // Static, so that the lambda can count in it without capturing anything.
  static int drawn;
  // A static keeps its value between runs of the test in one process, so it is reset each time.
  drawn = 0;
  Resources::instance().addBitmap(9532, [] {
    ++drawn;
    QImage i(12, 10, QImage::Format_ARGB32);
    i.fill(Qt::green);
    return i;
  });
  Resources::instance().addIcon(9533, [] {
    QImage i(16, 16, QImage::Format_ARGB32);
    i.fill(Qt::blue);
    return i;
  });
  constexpr UINT kPictures = 9534;
  // Both statics use the same bitmap, so the count shows which of them caused it to be drawn.
  DialogTemplate t = MakeTemplate(kPictures, {
      {ControlKind::Static, 81, "", 5, 5, 30, 20, SS_BITMAP, 0, 0, 9532},
      {ControlKind::Static, 82, "", 40, 5, 30, 20, SS_BITMAP, 0, 0, 9532},
  });
  AddTemplate(t);
  CDialog pictures(kPictures);
  ASSERT_TRUE(pictures.Create(kPictures));
  auto* first = qobject_cast<QLabel*>(pictures.GetDlgItem(81)->widget());
  auto* second = qobject_cast<QLabel*>(pictures.GetDlgItem(82)->widget());
  ASSERT_TRUE(first && second);
  // Creating the dialog must not have run the drawing function.
  EXPECT_EQ(drawn, 0);
  EXPECT_TRUE(first->pixmap().isNull());

  // Set between creation and first paint, the moment at which the template's picture could wrongly
  // win.
  static_cast<CStatic*>(pictures.GetDlgItem(82))->SetIcon(LoadIcon(9533));
  first->grab();
  second->grab();
  // Two statics were painted but the bitmap was drawn once, since the second one already had its
  // icon.
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(first->pixmap().size(), QSize(12, 10));
  EXPECT_EQ(second->pixmap().size(), QSize(16, 16));  // the later image, not the template's
  pictures.DestroyWindow();
}

// A static keeps its bitmap and its icon apart: each setter hands back what its
// own slot held, shows the new image, and clears the picture when given none.
TEST_F(ControlsTest, StaticBitmapAndIconEachReturnWhatTheyReplace) {
  // The bitmap is 8 by 6 and the icon 16 by 16, so the label's pixmap size alone tells which one
  // is shown.
  Resources::instance().addBitmap(9530, [] {
    QImage i(8, 6, QImage::Format_ARGB32);
    i.fill(Qt::red);
    return i;
  });
  Resources::instance().addIcon(9531, [] {
    QImage i(16, 16, QImage::Format_ARGB32);
    i.fill(Qt::blue);
    return i;
  });
  HBITMAP bmp = LoadBitmap(9530);
  HICON icon = LoadIcon(9531);
  ASSERT_TRUE(bmp && icon);
  CStatic s;
  ASSERT_TRUE(s.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 20, 20), &dlg, 78));
  auto* label = qobject_cast<QLabel*>(s.widget());
  ASSERT_NE(label, nullptr);

  EXPECT_EQ(s.SetBitmap(bmp), nullptr);
  EXPECT_EQ(s.GetBitmap(), bmp);
  EXPECT_EQ(label->pixmap().size(), QSize(8, 6));
  EXPECT_EQ(s.SetIcon(icon), nullptr);  // the icon's slot was empty
  // Setting the icon changes what is shown but leaves the bitmap in its slot.
  EXPECT_EQ(s.GetBitmap(), bmp);
  EXPECT_EQ(s.GetIcon(), icon);
  EXPECT_EQ(label->pixmap().size(), QSize(16, 16));
  EXPECT_EQ(s.SetBitmap(nullptr), bmp);
  EXPECT_EQ(s.GetBitmap(), nullptr);
  // Clearing the bitmap blanks the picture even though an icon is still held; the icon is not
  // shown in its place.
  EXPECT_TRUE(label->pixmap().isNull());
  // The icon's slot was untouched by the clearing above, so it is still there to be handed back.
  EXPECT_EQ(s.SetIcon(nullptr), icon);
  EXPECT_EQ(s.GetIcon(), nullptr);
}

// FindStringExact and SelectString search from the item after the start, round
// the end to the items before it; SelectString changes the selection only when
// an item matches.
TEST_F(ControlsTest, ComboBoxSearchesStartAfterTheGivenItemAndWrap) {
  CComboBox& c = dlg.combo();
  EXPECT_EQ(c.FindStringExact(-1, "Alpha"), CB_ERR);  // an empty box
  EXPECT_EQ(c.SelectString(-1, "A"), CB_ERR);
  for (const char* t : {"Alpha", "Beta", "alphabet", "Delta"}) c.AddString(t);

  // A search and the index it should give; the items are Alpha, Beta, alphabet and Delta at 0 to
  // 3.
  struct Find {
    const char* name;
    int startAfter;
    const char* text;
    int want;
  };
  for (const Find& f : std::vector<Find>{
           {"from the top", -1, "ALPHA", 0},
           {"the start item itself comes last", 0, "alpha", 0},
           {"past the end searches from the top", 9, "beta", 1},
           {"a prefix is no exact match", -1, "Alp", CB_ERR},
       }) {
    // A search that starts after 0 visits 1, 2, 3 and then 0, so the start item is found when
    // nothing else matches. A start of 9, beyond the last item, behaves like -1.
    EXPECT_EQ(c.FindStringExact(f.startAfter, f.text), f.want) << f.name;
  }

  EXPECT_EQ(c.SelectString(0, "AL"), 2);  // after "Alpha": "alphabet"
  EXPECT_EQ(c.GetCurSel(), 2);
  // From 2 it passes "Delta" and wraps to "Alpha" at 0, before it would come back to "alphabet".
  EXPECT_EQ(c.SelectString(2, "al"), 0);  // round the end to "Alpha"
  EXPECT_EQ(c.GetCurSel(), 0);
  EXPECT_EQ(c.SelectString(-1, "Gamma"), CB_ERR);
  EXPECT_EQ(c.GetCurSel(), 0);  // no match leaves the selection alone
}

TEST_F(ControlsTest, MouseLeaveArrivesOnceWhileTracked) {
  // Asks for a leave notification on each mouse move, the usual way for a control to drop its
  // hover look.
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
  // The first leave is reported and uses up the request; the second finds none, as no move came in
  // between.
  QCoreApplication::sendEvent(w, &leave);
  QCoreApplication::sendEvent(w, &leave);
  EXPECT_EQ(hover.leaves, 1);
}

}  // namespace

namespace {

// Kept outside the editor, because the editor no longer exists when the test wants to know that it
// was deleted.
int g_editorsDeleted = 0;

// An in-place editor as the editable list builds them: over a cell, keeps Enter
// and Escape for itself, ends on Enter and deletes itself when its window is gone.
class CellEditor : public CEdit {
 public:
  // Not owned, and may be null; the string has to outlive the editor's window.
  std::string* result = nullptr;
  UINT OnGetDlgCode() override { return DLGC_WANTALLKEYS; }
  void OnChar(UINT ch, UINT rep, UINT flags) override {
    if (ch == '\r') {
      // The text is read before the window is destroyed, since there is no edit left to ask
      // afterwards.
      if (result) *result = GetWindowText();
      DestroyWindow();
      // DestroyWindow leads to PostNcDestroy, which deletes this object, so nothing may touch a
      // member after it, and the base class must not see the key.
      return;
    }
    CEdit::OnChar(ch, rep, flags);
  }
  void PostNcDestroy() override {
    // Counted before the deletion; after delete this no member may be used.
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
  // The list is the parent, so the cell's rectangle can be passed on unchanged.
  ASSERT_TRUE(ed->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, cell, &l, 1));
  ed->SetWindowText("abcdef");
  ed->SetLimitText(12);
  CRect placed;
  ed->GetWindowRect(&placed);
  // Brings the editor's screen position back into the list's coordinates, where it must equal the
  // cell exactly.
  l.ScreenToClient(&placed);
  EXPECT_EQ(placed, cell);
  int okPresses = 0;
  dlg.ON_CONTROL(BN_CLICKED, IDOK, [&okPresses]() { ++okPresses; });
  // The counter is never reset, so only the difference is checked.
  const int before = g_editorsDeleted;
  // The editor deletes itself during this call, and ed must not be used after it.
  PressKey(ed, Qt::Key_Return);  // the dialog's default button does not see it
  EXPECT_EQ(typed, "abcdef");
  EXPECT_EQ(okPresses, 0);
  EXPECT_EQ(g_editorsDeleted, before + 1);
}

}  // namespace

namespace {

constexpr UINT kEdits = 9510;
enum : int { IDC_PLAIN = 1, IDC_DIGITS = 2 };

// Types text into a control as the keyboard would ('\b' is Backspace).
void TypeText(CWnd* target, const std::string& text) {
  QWidget* w = target->widget();
  ASSERT_NE(w, nullptr);
  for (char ch : text) {
    // Characters without a case below keep an unknown key; the text in the event is what carries
    // them.
    Qt::Key key = Qt::Key_unknown;
    QString t = QString(QLatin1Char(ch));
    if (ch == '\b') {
      key = Qt::Key_Backspace;
      // Backspace works through its key code, so its control character is not sent as text.
      t.clear();
    } else if (ch >= 'a' && ch <= 'z') {
      key = static_cast<Qt::Key>(Qt::Key_A + (ch - 'a'));
    } else if (ch >= '0' && ch <= '9') {
      key = static_cast<Qt::Key>(Qt::Key_0 + (ch - '0'));
    } else if (ch == ' ') {
      key = Qt::Key_Space;
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
    QCoreApplication::sendEvent(w, &release);
  }
}

// The edit's limit and ES_NUMBER stop what the user types, not what the program
// sets: the program's text stays whole and can still be shortened by the user.
TEST_F(UiTest, EditLimitAndNumberRulesApplyToTypingOnly) {
  AddTemplate(MakeTemplate(kEdits, {{ControlKind::Edit, IDC_PLAIN, "", 5, 5, 100, 12},
                                    {ControlKind::Edit, IDC_DIGITS, "", 5, 20, 100, 12, ES_NUMBER}}));
  CDialog dlg(kEdits);
  ASSERT_TRUE(dlg.Create(kEdits));
  dlg.ShowWindow(SW_SHOW);
  struct Case {
    int id;
    UINT limit;  // 0: the default
    std::string programText;
    std::string typed;
    std::string result;
  } cases[] = {
      {IDC_PLAIN, 4, "", "abcdef", "abcd"},
      {IDC_PLAIN, 4, "abcdefgh", "", "abcdefgh"},
      {IDC_PLAIN, 4, "abcdefgh", "x", "abcdefgh"},
      {IDC_PLAIN, 4, "abcdefgh", "\b\b\b\b\bxy", "abcx"},
      {IDC_PLAIN, 0, "", "any length at all", "any length at all"},
      {IDC_DIGITS, 0, "", "1a2 3", "123"},
      {IDC_DIGITS, 0, "v10", "7x", "v107"},
      {IDC_DIGITS, 3, "12", "345", "123"},
  };
  // The rows share two edits, so each one sets limit and text anew. With limit 4, "abcdefgh" and
  // five backspaces leave "abc"; "x" makes "abcx" and "y" is refused. In the digits edit the
  // program's "v10" stays and a typed "7x" adds only the 7.
  for (const Case& c : cases) {
    auto* edit = static_cast<CEdit*>(dlg.GetDlgItem(c.id));
    // The limit comes before the text, which shows that a longer text set by the program is not
    // cut.
    edit->SetLimitText(c.limit);
    edit->SetWindowText(c.programText);
    edit->SetFocus();
    TypeText(edit, c.typed);
    EXPECT_EQ(edit->GetWindowText(), c.result) << c.programText << " + " << c.typed;
    // A limit of 0 asks for the default, which is read back as 32767.
    EXPECT_EQ(edit->GetLimitText(), c.limit ? c.limit : 32767u);
  }
  // Pasted text is cut to what fits.
  auto* plain = static_cast<CEdit*>(dlg.GetDlgItem(IDC_PLAIN));
  plain->SetLimitText(4);
  plain->SetWindowText("ab");
  // Places the caret at the end without a selection, so nothing is replaced and 4 - 2 = 2
  // characters, "wx", still fit.
  plain->SetSel(2, 2);
  plain->ReplaceSel("wxyz");
  EXPECT_EQ(plain->GetWindowText(), "abwx");
}

}  // namespace

namespace {

// A single-selection list keeps one selected item whoever selects: the program
// selecting an item clears the one selected before (reported as a change).
TEST_F(ControlsTest, ASingleSelectionListHasOneSelectedItemAtMost) {
  CListCtrl& l = dlg.list();
  l.InsertColumn(0, "SSID", LVCFMT_LEFT, 80);
  for (int i = 0; i < 4; ++i) l.InsertItem(i, "net" + std::to_string(i));
  // The steps build on one another: each starts with the selection the step before it left.
  struct Step {
    int item;
    BOOL result;
    int selected;  // the one selected item afterwards, -1 for none
    std::vector<std::pair<int, UINT>> changes;  // (item, new state)
  } steps[] = {
      {1, TRUE, 1, {{1, LVIS_SELECTED}}},
      {3, TRUE, 3, {{1, 0}, {3, LVIS_SELECTED}}},
      {3, TRUE, 3, {}},
      {-1, FALSE, 3, {}},  // all items cannot be selected
  };
  for (const Step& s : steps) {
    dlg.changes.clear();
    EXPECT_EQ(l.SetItemState(s.item, LVIS_SELECTED, LVIS_SELECTED), s.result) << s.item;
    EXPECT_EQ(l.GetSelectedCount(), s.selected < 0 ? 0u : 1u) << s.item;
    EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), s.selected) << s.item;
    std::vector<std::pair<int, UINT>> got;
    for (const auto& c : dlg.changes) got.emplace_back(c.item, c.newState);
    // The order counts: when 3 is chosen after 1, the loss at 1 is reported before the gain at 3.
    // Choosing 3 again changes nothing and reports nothing.
    EXPECT_EQ(got, s.changes) << s.item;
  }
  LVITEM item;
  item.mask = LVIF_TEXT | LVIF_STATE;
  item.iItem = 0;
  item.text = "inserted";
  // An item inserted as already selected must also take the selection away from the earlier one,
  // which has moved from row 3 to row 4.
  item.state = item.stateMask = LVIS_SELECTED;
  EXPECT_EQ(l.InsertItem(&item), 0);
  EXPECT_EQ(l.GetSelectedCount(), 1u);
  EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 0);
}

// A new range keeps the bar's position, brought into the range.
TEST_F(ControlsTest, ProgressPositionSurvivesARangeChange) {
  auto* bar = static_cast<CProgressCtrl*>(dlg.GetDlgItem(IDC_BAR));
  struct Case {
    int lo, hi, pos;  // range and position before
    int newLo, newHi;
    int posAfter;
  } cases[] = {
      {0, 100, 40, 0, 200, 40},
      {10, 20, 15, 0, 5, 5},
      {0, 100, 40, 50, 60, 50},
      {0, 3000, 1500, 0, 100, 100},
  };
  // The position is kept as a number, not as a share of the range: 40 of 0..100 stays 40 in
  // 0..200. Outside the new range it moves to the nearer end, so 40 becomes 50 in 50..60 and 1500
  // becomes 100 in 0..100.
  for (const Case& c : cases) {
    // The 32-bit call sets the start, while SetRange below takes short values and is the one being
    // tested.
    bar->SetRange32(c.lo, c.hi);
    bar->SetPos(c.pos);
    // Confirms that the start was not clamped already, which would make the result below
    // meaningless.
    ASSERT_EQ(bar->GetPos(), c.pos);
    bar->SetRange(static_cast<short>(c.newLo), static_cast<short>(c.newHi));
    EXPECT_EQ(bar->GetPos(), c.posAfter) << c.newLo << ".." << c.newHi;
    int lo = 0, hi = 0;
    bar->GetRange(lo, hi);
    EXPECT_EQ(lo, c.newLo);
    EXPECT_EQ(hi, c.newHi);
  }
}

constexpr UINT kChecks = 9520;
enum : int { IDC_AUTO3 = 1, IDC_MANUAL3 = 2, IDC_AUTO2 = 3, IDC_MANUAL2 = 4 };

// A click moves an automatic check box through its states in the classic order
// (a three-state one: unchecked, checked, indeterminate); a non-automatic one
// keeps its state for the program to set. The parent hears of every click.
TEST_F(UiTest, CheckBoxClicksFollowTheirStyle) {
  AddTemplate(MakeTemplate(kChecks, {{ControlKind::Button, IDC_AUTO3, "a3", 5, 5, 60, 10, BS_AUTO3STATE},
                                     {ControlKind::Button, IDC_MANUAL3, "m3", 5, 17, 60, 10, BS_3STATE},
                                     {ControlKind::Button, IDC_AUTO2, "a2", 5, 29, 60, 10, BS_AUTOCHECKBOX},
                                     {ControlKind::Button, IDC_MANUAL2, "m2", 5, 41, 60, 10, BS_CHECKBOX}}));
  CDialog dlg(kChecks);
  ASSERT_TRUE(dlg.Create(kChecks));
  int clicks = 0;
  // All four share one counter, which is enough because each case clicks a single control.
  for (int id : {IDC_AUTO3, IDC_MANUAL3, IDC_AUTO2, IDC_MANUAL2}) {
    dlg.ON_CONTROL(BN_CLICKED, static_cast<UINT>(id), [&clicks] { ++clicks; });
  }
  struct Case {
    int id;
    int before;
    int after;
  } cases[] = {
      {IDC_AUTO3, BST_UNCHECKED, BST_CHECKED},       {IDC_AUTO3, BST_CHECKED, BST_INDETERMINATE},
      {IDC_AUTO3, BST_INDETERMINATE, BST_UNCHECKED}, {IDC_MANUAL3, BST_UNCHECKED, BST_UNCHECKED},
      {IDC_MANUAL3, BST_CHECKED, BST_CHECKED},       {IDC_MANUAL3, BST_INDETERMINATE, BST_INDETERMINATE},
      {IDC_AUTO2, BST_UNCHECKED, BST_CHECKED},       {IDC_AUTO2, BST_CHECKED, BST_UNCHECKED},
      {IDC_MANUAL2, BST_CHECKED, BST_CHECKED},       {IDC_MANUAL2, BST_UNCHECKED, BST_UNCHECKED},
  };
  for (const Case& c : cases) {
    auto* b = static_cast<CButton*>(dlg.GetDlgItem(c.id));
    // The start state is set directly, so the cases do not depend on their order.
    b->SetCheck(c.before);
    ASSERT_EQ(b->GetCheck(), c.before);
    // Read after SetCheck, so that the difference measures the click alone.
    int clicksBefore = clicks;
    b->Click();
    EXPECT_EQ(b->GetCheck(), c.after) << "control " << c.id << " from " << c.before;
    EXPECT_EQ(clicks, clicksBefore + 1);
  }
}

}  // namespace

namespace {

// Marks are not taken in pairs; each is judged by the character after it. In "a&&b" the first is
// kept and the second, followed by "b", goes. "&&&" loses only its last and gives "&&", and
// "&&&&x" gives "&&&x".
TEST(StripPrefixMarks, DropsEachAmpersandNotFollowedByAnother) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"no mark", "Status", "Status"},
      {"leading mark", "&File", "File"},
      {"inner mark", "Sa&ve", "Save"},
      {"doubled mark", "a&&b", "a&b"},
      {"trailing mark", "end&", "end"},
      {"three in a row", "&&&", "&&"},
      {"four in a row", "&&&&x", "&&&x"},
      {"empty", "", ""},
      {"non-ASCII around a mark", "\xc3\xa9&t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripPrefixMarks(c.in), c.out) << c.name;
}

constexpr UINT kReadOnlyEdits = 9560;
enum : int { IDC_RO_LINE = 1, IDC_RO_MULTI = 2, IDC_RW_LINE = 3 };

// Pages refresh their read-only edits every tick: the same text again leaves the
// edit as the user has it (a selection made in it stays); a new text replaces it.
TEST_F(UiTest, ReadOnlyEditKeepsItsSelectionWhenTheSameTextIsSetAgain) {
  AddTemplate(MakeTemplate(kReadOnlyEdits, {{ControlKind::Edit, IDC_RO_LINE, "", 5, 5, 100, 12, ES_READONLY},
                                            {ControlKind::Edit, IDC_RO_MULTI, "", 5, 20, 100, 30,
                                             ES_READONLY | ES_MULTILINE},
                                            {ControlKind::Edit, IDC_RW_LINE, "", 5, 55, 100, 12}}));
  CDialog dlg(kReadOnlyEdits);
  ASSERT_TRUE(dlg.Create(kReadOnlyEdits));
  // Runs once hidden and once shown. In the second round the edits still hold the first round's
  // last text, so the first set in each block is a real change again.
  for (bool shown : {false, true}) {
    dlg.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    auto* line = static_cast<CEdit*>(dlg.GetDlgItem(IDC_RO_LINE));
    line->SetWindowText("54 Mbps");
    line->SetSel(0, 2);
    // The same text once more: the selection from 0 to 2 has to survive it.
    line->SetWindowText("54 Mbps");
    int start = -1, end = -1;
    line->GetSel(start, end);
    EXPECT_EQ(start, 0) << shown;
    EXPECT_EQ(end, 2) << shown;
    line->SetWindowText("48 Mbps");
    EXPECT_EQ(line->GetWindowText(), "48 Mbps") << shown;
    line->GetSel(start, end);
    // A different text drops the selection; where the caret lands is left open, only that start
    // and end coincide.
    EXPECT_EQ(start, end) << shown;

    auto* multi = static_cast<CEdit*>(dlg.GetDlgItem(IDC_RO_MULTI));
    multi->SetWindowText("one\r\ntwo");
    // Set twice as well, which must neither double the lines nor alter the line breaks that are
    // read back.
    multi->SetWindowText("one\r\ntwo");
    EXPECT_EQ(multi->GetWindowText(), "one\r\ntwo") << shown;
    EXPECT_EQ(multi->GetLineCount(), 2) << shown;
    multi->SetWindowText("three");
    EXPECT_EQ(multi->GetWindowText(), "three") << shown;

    // An edit the user types in still has its text set afresh (the caret goes to its end).
    auto* rw = static_cast<CEdit*>(dlg.GetDlgItem(IDC_RW_LINE));
    rw->SetWindowText("abc");
    rw->SetSel(0, 1);
    // The text is identical here too, but this edit is not read-only, so the selection is lost and
    // the caret goes to 3, the length of "abc".
    rw->SetWindowText("abc");
    rw->GetSel(start, end);
    EXPECT_EQ(start, 3) << shown;
    EXPECT_EQ(end, 3) << shown;
  }
}

}  // namespace
