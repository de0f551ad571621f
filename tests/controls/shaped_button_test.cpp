// The shaped bitmap button, judged on its pixels and its outline: a small dialog
// holds shaped push, check and radio buttons skinned with single-colour test
// pictures (so each pixel names the picture that painted it) and an L-shaped mask.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QAccessible>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "controls/ShapedButton.h"

namespace {

// The ids only have to match between the template or resources registered in SetUp and the later
// lookups. The dialog and its controls share one numbering, the bitmaps another.
constexpr UINT kTemplate = 9196;
constexpr int kPush = 100, kCheck = 101, kRadioA = 110, kRadioB = 111, kPlainRadio = 112, kLabel = 120;
constexpr UINT kNormal = 9401, kDown = 9402, kOver = 9403, kDisabled = 9404, kFocus = 9405, kMaskL = 9406,
               kMaskWhite = 9407, kMaskFull = 9408;
// Pictures and masks all have this one size. It has to stay smaller than the buttons of the
// template, because the stretching tests look at pixels just past 16 x 12.
constexpr int kW = 16, kH = 12;

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kGrey(128, 128, 128), kYellow(255, 255, 0);

// QRgb and COLORREF hold red and blue in opposite places, so raw values cannot be compared. Both
// overloads bring a colour to COLORREF first and drop the alpha.
COLORREF Ref(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }
COLORREF Ref(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

QImage Solid(const QColor& c) {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(c);
  return img;
}
// Opaque (black) in the left half and the bottom third: an L.
bool InL(int x, int y) { return x < kW / 2 || y >= 8; }
// White is the part the mask cuts away. The tests use fixed points of this shape: (2,2), (3,9) and
// (12,10) are black, (12,2) is white because x is at least 8 and y is below 8.
QImage MaskL() {
  QImage img(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) img.setPixelColor(x, y, InL(x, y) ? Qt::black : Qt::white);
  return img;
}

struct Clicks {
  std::vector<int> ids;
};

// A dialog that keeps the control id of each click it is told about, in order of arrival, so a
// test can check which button reported and how often.
class Host : public CDialog {
 public:
  Host() : CDialog(kTemplate) {}
  // The high word of wParam carries the notification code and the low word the control id. The
  // click is stored before the base class runs, so it counts whatever the base makes of it.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) clicks.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  std::vector<int> clicks;
};

class ShapedButtonTest : public ::testing::Test {
 protected:
  // The order matters: the application comes before any widget, the loop before anything can post
  // to it, and bitmaps and template are registered before the dialog and the skins ask for them by
  // id.
  void SetUp() override {
    EnsureQtApplication();
    // With this loop, posted messages wait until a test calls runPending, which lets the radio
    // test look at the state before and after delivery.
    InstallLoop(&loop_);
    Resources& r = Resources::instance();
    // Resources takes a function that makes the picture, not the picture itself. Each state gets
    // its own colour, so one pixel is enough to tell which picture was drawn.
    r.addBitmap(kNormal, [] { return Solid(kRed); });
    r.addBitmap(kDown, [] { return Solid(kGreen); });
    r.addBitmap(kOver, [] { return Solid(kBlue); });
    r.addBitmap(kDisabled, [] { return Solid(kGrey); });
    r.addBitmap(kFocus, [] { return Solid(kYellow); });
    r.addBitmap(kMaskL, MaskL);
    r.addBitmap(kMaskWhite, [] { return Solid(Qt::white); });
    r.addBitmap(kMaskFull, [] { return Solid(Qt::black); });
    DialogTemplate t;
    t.id = kTemplate;
    t.cx = 200;
    t.cy = 80;
    t.style = WS_POPUP;
    // The first radio button opens the group with WS_GROUP and the next two join it by following
    // without that style. One of them, the plain one, is left out of the subclassing below.
    t.controls = {
        {ControlKind::Button, kPush, "", 10, 10, 30, 20, BS_PUSHBUTTON},
        {ControlKind::Button, kCheck, "", 50, 10, 30, 20, BS_AUTOCHECKBOX},
        {ControlKind::Button, kRadioA, "", 10, 40, 30, 20, BS_AUTORADIOBUTTON | WS_GROUP},
        {ControlKind::Button, kRadioB, "", 50, 40, 30, 20, BS_AUTORADIOBUTTON},
        {ControlKind::Button, kPlainRadio, "plain", 90, 40, 40, 10, BS_AUTORADIOBUTTON},
        {ControlKind::Static, kLabel, "end of group", 140, 40, 50, 8, SS_LEFT},
    };
    r.addDialog(t);
    ASSERT_TRUE(dlg_.Create(kTemplate));
    // Subclassing takes over controls that already exist, so it can only follow a successful
    // Create.
    for (auto [b, id] : {std::pair{&push_, kPush}, {&check_, kCheck}, {&radioA_, kRadioA}, {&radioB_, kRadioB}})
      ASSERT_TRUE(b->SubclassDlgItem(static_cast<UINT>(id), &dlg_));
    // The attribute must be set before show: the dialog then counts as visible, so it is laid out
    // and can be grabbed, but no window appears on the screen.
    dlg_.widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    dlg_.widget()->show();
  }
  // The dialog goes while the loop is still installed, so messages sent or posted during its
  // destruction find a loop.
  void TearDown() override {
    dlg_.DestroyWindow();
    InstallLoop(nullptr);
  }

  static void Skin(CShapedButton& b, UINT mask = kMaskL, short mode = CShapedButton::kOwnSize) {
    b.SetSkin(kNormal, kDown, kOver, kDisabled, kFocus, mask, mode, 0, 0);
  }
  // The button as it shows inside the dialog (the dialog's face where it is cut away).
  QImage Shot(CShapedButton& b) {
    // Pending Qt events are delivered first so that the grab shows the current state. The whole
    // dialog is grabbed, not the button alone, because only then do cut-away pixels show what lies
    // behind them. The crop uses geometry(), which is relative to the parent, so the button must
    // be a direct child of the dialog's widget.
    QCoreApplication::sendPostedEvents();
    QImage all = dlg_.widget()->grab().toImage();
    return all.copy(b.widget()->geometry());
  }
  // Samples a point near the bottom right corner. The template keeps it free: its controls end at
  // 190 of 200 across and 60 of 80 down.
  COLORREF Face() {
    QImage all = dlg_.widget()->grab().toImage();
    return Ref(all.pixel(all.width() - 2, all.height() - 2));
  }
  // Delivers the event directly and returns when it has been handled. "button" is the one that
  // changed and "held" the set that is down after the change, so a press passes the left button
  // twice and a release passes it once.
  static void Mouse(CShapedButton& b, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
                    Qt::MouseButtons held = Qt::NoButton) {
    QWidget* w = b.widget();
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  static void Press(CShapedButton& b, QPoint at) {
    Mouse(b, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  }
  // A move changes no button, so the pressed left button appears only in the held set; that is
  // what tells a drag from a hover.
  static void Drag(CShapedButton& b, QPoint at) { Mouse(b, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  static void Release(CShapedButton& b, QPoint at) { Mouse(b, QEvent::MouseButtonRelease, at, Qt::LeftButton); }
  // The default point lies in the opaque part of the L, so an ordinary click counts as over the
  // button.
  static void Click(CShapedButton& b, QPoint at = {2, 2}) {
    Press(b, at);
    Release(b, at);
  }

  // Members are destroyed in reverse order, so the loop, declared first, outlives the dialog and
  // the buttons.
  VirtualLoop loop_;
  Host dlg_;
  CShapedButton push_, check_, radioA_, radioB_;
};

// OpaqueRuns gives one rectangle for each unbroken run of opaque pixels, bottom row first and left
// to right within a row, with exclusive right and bottom edges. For "..##" over "#..#" the lower
// row gives x 0 to 1 and x 3 to 4 at y 1, then the upper row gives x 2 to 4 at y 0.
TEST(ShapedButtonRuns, RowsFromTheBottomUpOneRectanglePerRun) {
  EnsureQtApplication();
  struct Case {
    const char* name;
    std::vector<const char*> rows;  // '#' opaque, '.' transparent (white)
    std::vector<CRect> runs;
  } cases[] = {
      {"all white", {"...", "..."}, {}},
      {"all opaque", {"###", "###"}, {CRect(0, 1, 3, 2), CRect(0, 0, 3, 1)}},
      {"runs reaching the last column include it", {"..##", "#..#"}, {CRect(0, 1, 1, 2), CRect(3, 1, 4, 2), CRect(2, 0, 4, 1)}},
      {"several runs in a row", {"#.#.##"}, {CRect(0, 0, 1, 1), CRect(2, 0, 3, 1), CRect(4, 0, 6, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int h = static_cast<int>(c.rows.size()), w = static_cast<int>(std::string(c.rows[0]).size());
    QImage img(w, h, QImage::Format_RGB32);
    // The opaque pixels are neither black nor white, which shows that opaque means any colour
    // other than the transparent one passed in.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixelColor(x, y, c.rows[y][x] == '#' ? QColor(10, 20, 30) : Qt::white);
    // The id is reused, so every addBitmap has to replace the picture of the case before. The
    // lambda holds its own copy of the image because it outlives this turn of the loop.
    const UINT id = 9490;
    Resources::instance().addBitmap(id, [img] { return img; });
    CBitmap bmp;
    ASSERT_TRUE(bmp.LoadBitmap(id));
    EXPECT_EQ(CShapedButton::OpaqueRuns(bmp, RGB(255, 255, 255)), c.runs);
  }
}

TEST_F(ShapedButtonTest, StyleFromTheButtonAsCreated) {
  EXPECT_EQ(push_.m_iStyle, CShapedButton::kPushButton);
  EXPECT_EQ(check_.m_iStyle, CShapedButton::kCheckBox);
  EXPECT_EQ(radioA_.m_iStyle, CShapedButton::kRadioButton);
  // Subclassing turns the type bits into owner-draw, after which the window style no longer tells
  // a check box from a radio button. m_iStyle is therefore the only record of the original type.
  for (CShapedButton* b : {&push_, &check_, &radioA_}) EXPECT_EQ(b->GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
}

TEST_F(ShapedButtonTest, MaskCutsTheWindowToItsOutline) {
  Skin(push_);
  // Draw mode 0: the window takes the mask's size.
  EXPECT_EQ(push_.widget()->size(), QSize(kW, kH));
  const QImage img = Shot(push_);
  const COLORREF face = Face();
  // If the dialog were red too, the cut-away pixels could not be told from painted ones and the
  // loop below would prove nothing.
  ASSERT_NE(face, Ref(kRed));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      EXPECT_EQ(Ref(img.pixel(x, y)), InL(x, y) ? Ref(kRed) : face) << x << "," << y;
  // The outline is the window's too: the cut-away corner belongs to the dialog.
  QWidget* parent = push_.widget()->parentWidget();
  // childAt passes over a child whose mask does not contain the point, so it tells which window
  // the mouse would hit there.
  const QPoint origin = push_.widget()->pos();
  EXPECT_EQ(parent->childAt(origin + QPoint(2, 2)), push_.widget());
  EXPECT_EQ(parent->childAt(origin + QPoint(12, 10)), push_.widget());
  EXPECT_NE(parent->childAt(origin + QPoint(12, 2)), push_.widget());
  EXPECT_TRUE(push_.Region().PtInRegion(12, 10));
  EXPECT_FALSE(push_.Region().PtInRegion(12, 2));
}

TEST_F(ShapedButtonTest, WhiteMaskLeavesTheRectangle) {
  const QSize before = push_.widget()->size();
  Skin(push_, kMaskWhite, CShapedButton::kStretched);
  // Either outcome will do for a mask without opaque pixels: no region at all, or an empty one.
  // What counts is that it is not applied, since an empty outline would hide the whole button.
  EXPECT_FALSE(push_.Region().valid() && !push_.Region().isEmpty());
  EXPECT_TRUE(push_.widget()->mask().isEmpty());
  EXPECT_EQ(push_.widget()->size(), before);
  // Without a mask the picture is stretched over the whole button.
  push_.SetSkin(kNormal, kDown, kOver, kDisabled, kFocus, 0, CShapedButton::kStretched, 0, 0);
  const QImage img = Shot(push_);
  EXPECT_EQ(push_.widget()->size(), before);
  // The right and bottom corners lie beyond 16 x 12, so they are red only if the picture was
  // really stretched.
  for (QPoint p : {QPoint(0, 0), QPoint(img.width() - 1, 0), QPoint(img.width() - 1, img.height() - 1)})
    EXPECT_EQ(Ref(img.pixel(p)), Ref(kRed)) << p.x() << "," << p.y();
}

TEST_F(ShapedButtonTest, StretchedPictureIsCutByTheMaskAtTheMasksOwnSize) {
  // The region comes from the mask's pixels as they are, also when the picture
  // is stretched: a 16 x 12 opaque mask leaves a 16 x 12 button.
  const QSize before = push_.widget()->size();
  // The checks below look at x 17, which must still be inside the button for the result to mean
  // anything.
  ASSERT_GT(before.width(), kW);
  Skin(push_, kMaskFull, CShapedButton::kStretched);
  EXPECT_EQ(push_.widget()->size(), before);
  const QImage img = Shot(push_);
  const COLORREF face = Face();
  // (15,11) is the last pixel of the mask and keeps the picture. At x 17 or y 13 the mask has
  // ended and the dialog shows through.
  EXPECT_EQ(Ref(img.pixel(kW - 1, kH - 1)), Ref(kRed));
  EXPECT_EQ(Ref(img.pixel(kW + 1, 1)), face);
  EXPECT_EQ(Ref(img.pixel(1, kH + 1)), face);
}

TEST_F(ShapedButtonTest, HoverShowsTheOverPictureUntilTheMouseLeaves) {
  Skin(push_);
  // No button is held, so this is a plain hover and not a drag.
  Mouse(push_, QEvent::MouseMove, {2, 2});
  EXPECT_TRUE(push_.m_bHover);
  EXPECT_EQ(Ref(Shot(push_).pixel(2, 2)), Ref(kBlue));
  // The leave event is sent by hand because no real cursor moves over the widget.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(push_.widget(), &leave);
  EXPECT_FALSE(push_.m_bHover);
  EXPECT_EQ(Ref(Shot(push_).pixel(2, 2)), Ref(kRed));
}

TEST_F(ShapedButtonTest, PressedPictureFollowsTheCursorOnAndOffTheButton) {
  Skin(check_);
  Press(check_, {2, 2});
  EXPECT_TRUE(check_.m_bPressed);
  EXPECT_FALSE(check_.m_bHover);
  EXPECT_EQ(Ref(Shot(check_).pixel(2, 2)), Ref(kGreen));
  // Off the button (past its edge), then onto the cut-away corner, then back.
  Drag(check_, {40, 40});
  // (40,40) is outside the 16 x 12 window. The button still hears of the move because the event is
  // sent straight to its widget, as it would be with the mouse captured.
  EXPECT_EQ(Ref(Shot(check_).pixel(2, 2)), Ref(kRed));
  // (12,2) is inside the bounding rectangle but outside the L, so the hit test has to use the
  // region and not the rectangle.
  Drag(check_, {12, 2});
  EXPECT_EQ(Ref(Shot(check_).pixel(2, 2)), Ref(kRed));
  Drag(check_, {3, 9});
  EXPECT_EQ(Ref(Shot(check_).pixel(2, 2)), Ref(kGreen));
  // Released outside: no toggle, no click.
  Drag(check_, {40, 40});
  Release(check_, {40, 40});
  EXPECT_FALSE(check_.m_bPressed);
  EXPECT_EQ(check_.GetCheck(), 0);
  EXPECT_TRUE(dlg_.clicks.empty());
  EXPECT_EQ(Ref(Shot(check_).pixel(2, 2)), Ref(kRed));
}

TEST_F(ShapedButtonTest, CheckBoxTogglesAndIsDrawnPressedWhileChecked) {
  Skin(check_);
  Click(check_);
  EXPECT_EQ(check_.GetCheck(), 1);
  EXPECT_EQ(dlg_.clicks, std::vector<int>{kCheck});
  EXPECT_EQ(Ref(Shot(check_).pixel(2, 2)), Ref(kGreen));
  // A double click is a second press: it toggles back.
  Mouse(check_, QEvent::MouseButtonDblClick, {2, 2}, Qt::LeftButton, Qt::LeftButton);
  Release(check_, {2, 2});
  EXPECT_EQ(check_.GetCheck(), 0);
  EXPECT_EQ(dlg_.clicks.size(), 2u);
  EXPECT_EQ(Ref(Shot(check_).pixel(2, 2)), Ref(kRed));
  // Space on the keyboard toggles too.
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  // Only the key press is sent, so the toggle must happen on the way down and not on release.
  QCoreApplication::sendEvent(check_.widget(), &space);
  EXPECT_EQ(check_.GetCheck(), 1);
  // A click on the cut-away corner does not count as over the button.
  check_.SetCheck(0);
  Click(check_, {12, 2});
  EXPECT_EQ(check_.GetCheck(), 0);
}

TEST_F(ShapedButtonTest, CheckingARadioButtonUnchecksTheOtherShapedOnesOfItsGroup) {
  Skin(radioA_);
  Skin(radioB_);
  auto* plain = static_cast<CButton*>(dlg_.GetDlgItem(kPlainRadio));
  plain->SetCheck(1);
  radioB_.SetCheck(1);
  // Drains whatever the two SetCheck calls may have posted, so that the messages seen later come
  // from the click alone.
  loop_.runPending();
  ASSERT_EQ(radioB_.GetCheck(), 1);
  Click(radioA_);
  EXPECT_EQ(radioA_.GetCheck(), 1);
  // The uncheck message is posted: it arrives with the next loop turn.
  EXPECT_EQ(radioB_.GetCheck(), 1);
  loop_.runPending();
  EXPECT_EQ(radioB_.GetCheck(), 0);
  EXPECT_EQ(plain->GetCheck(), 1) << "an ordinary radio button keeps its state";
  EXPECT_EQ(Ref(Shot(radioA_).pixel(2, 2)), Ref(kGreen));
  EXPECT_EQ(Ref(Shot(radioB_).pixel(2, 2)), Ref(kRed));
  // Clicking a checked radio button keeps it checked.
  Click(radioA_);
  loop_.runPending();
  EXPECT_EQ(radioA_.GetCheck(), 1);
}

TEST_F(ShapedButtonTest, DisabledAndFocusPictures) {
  Skin(push_);
  push_.EnableWindow(FALSE);
  EXPECT_EQ(Ref(Shot(push_).pixel(2, 2)), Ref(kGrey));
  // Without its own picture the disabled button shows the normal one.
  push_.SetSkin(kNormal, kDown, kOver, 0, kFocus, kMaskL, 0, 0, 0);
  EXPECT_EQ(Ref(Shot(push_).pixel(2, 2)), Ref(kRed));
  push_.EnableWindow(TRUE);
  // Drawn in the focus state into a memory bitmap.
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateBitmap(kW, kH));
  {
    // The drawing context is closed before the bitmap's pixels are read below.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SelectObject(&bmp);
    // White is in none of the skin's pictures, so a pixel that is still white afterwards was not
    // painted.
    dc.FillSolidRect(0, 0, kW, kH, RGB(255, 255, 255));
    DRAWITEMSTRUCT dis;
    dis.pDC = &dc;
    dis.itemState = ODS_FOCUS;
    dis.rcItem = RECT{0, 0, kW, kH};
    // DrawItem is called directly, with no window involved. The cut at (12,2) must therefore come
    // from the drawing itself and not from the widget's mask.
    push_.DrawItem(&dis);
    dc.DeleteDC();
  }
  const QImage& img = bmp.image();
  EXPECT_EQ(Ref(img.pixel(2, 2)), Ref(kYellow));
  EXPECT_EQ(Ref(img.pixel(12, 2)), RGB(255, 255, 255)) << "the mask still cuts the picture";
}

}  // namespace

namespace {

// Screen readers: the shaped buttons keep the role of the style they were made
// with (the owner-drawn style hides it), their own check state, and their toggle
// or press action does what a click inside the outline does.
TEST_F(ShapedButtonTest, ScreenReadersSeeTheKindTheStateAndAClickingAction) {
  for (CShapedButton* b : {&push_, &check_, &radioA_, &radioB_}) Skin(*b);
  auto iface = [](CShapedButton& b) { return QAccessible::queryAccessibleInterface(b.widget()); };
  EXPECT_EQ(iface(push_)->role(), QAccessible::Button);
  EXPECT_EQ(iface(check_)->role(), QAccessible::CheckBox);
  EXPECT_EQ(iface(radioA_)->role(), QAccessible::RadioButton);
  const QString toggle = QAccessibleActionInterface::toggleAction();
  ASSERT_TRUE(iface(check_)->actionInterface()->actionNames().contains(toggle));
  iface(check_)->actionInterface()->doAction(toggle);
  loop_.runPending();
  EXPECT_EQ(check_.GetCheck(), 1);
  EXPECT_TRUE(iface(check_)->state().checked);
  iface(check_)->actionInterface()->doAction(toggle);
  loop_.runPending();
  EXPECT_EQ(check_.GetCheck(), 0);
  EXPECT_FALSE(iface(check_)->state().checked);

  radioB_.SetCheck(1);
  loop_.runPending();
  iface(radioA_)->actionInterface()->doAction(toggle);
  loop_.runPending();
  EXPECT_EQ(radioA_.GetCheck(), 1);
  EXPECT_EQ(radioB_.GetCheck(), 0) << "the group stays exclusive";
  EXPECT_TRUE(iface(radioA_)->state().checked);
  EXPECT_FALSE(iface(radioB_)->state().checked);
  EXPECT_FALSE(radioA_.m_bPressed) << "the press was released";
}

}  // namespace
