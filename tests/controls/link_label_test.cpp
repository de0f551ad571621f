// The hyperlink label: its colours and underline judged on its pixels, its size
// and tooltip, the hover timer on the virtual clock, and the opening of its
// target through stand-in handlers registered for the test (never a browser).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

#include "controls/LinkLabel.h"
#include "platform/ui/desktop.h"

namespace {

constexpr UINT kTemplate = 9143;
constexpr int kLink = 100, kCentred = 101, kRight = 102, kEmpty = 103;

// Alpha is dropped and the channels are repacked in COLORREF order, so grabbed pixels can be
// compared for exact equality with the label's colour members.
COLORREF Ref(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

// Receives the addresses the desktop would open, for the schemes of the test.
class StandInHandler : public QObject {
  Q_OBJECT
 public:
  // Qt finds the handler by the slot's name at run time. "open" must therefore stay a public slot
  // of a Q_OBJECT class, spelled the same here and below.
  StandInHandler() {
    for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // URL handlers are registered for the whole process, so they are withdrawn here; otherwise a
  // later test would still be routed to this object.
  ~StandInHandler() override {
    for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  std::vector<std::string> opened;
 public slots:
  // toString() gives a decoded, readable form, so percent escapes in a recorded address may differ
  // from those in the target that was set.
  void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

class Host : public CDialog {
 public:
  Host() : CDialog(kTemplate) {}
};

class LinkLabelTest : public ::testing::Test {
 protected:
  // The order matters: the virtual loop is installed before any window exists, and the template is
  // registered before Create looks it up by its id. Positions and sizes in the template are dialog
  // units, not pixels.
  void SetUp() override {
    EnsureQtApplication();
    InstallLoop(&loop_);
    boxes_ = std::make_unique<MessageBoxRecorder>();
    DialogTemplate t;
    t.id = kTemplate;
    t.cx = 200;
    t.cy = 80;
    t.style = WS_POPUP;
    t.controls = {
        {ControlKind::Static, kLink, "wcpanel Homepage", 10, 10, 120, 12, SS_LEFTNOWORDWRAP},
        {ControlKind::Static, kCentred, "centred", 10, 30, 120, 12, SS_CENTER | SS_CENTERIMAGE},
        {ControlKind::Static, kRight, "right", 10, 50, 120, 12, SS_RIGHT},
        {ControlKind::Static, kEmpty, "", 140, 10, 50, 12, SS_LEFTNOWORDWRAP},
    };
    Resources::instance().addDialog(t);
    ASSERT_TRUE(dlg_.Create(kTemplate));
    // This has to be set before show(). The dialog then counts as visible and can be painted, but
    // no window appears on the desktop.
    dlg_.widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    dlg_.widget()->show();
  }
  // The labels are locals of the test bodies and are already gone here, while the dialog is still
  // alive. It is destroyed while the loop is still installed, and the loop is uninstalled last
  // because loop_ dies with the fixture.
  void TearDown() override {
    dlg_.DestroyWindow();
    loop_.clearResponders();
    boxes_.reset();
    InstallLoop(nullptr);
  }

  // A failed ASSERT leaves only this helper, not the calling test, which then carries on with an
  // unattached label.
  void Bind(CLinkLabel& l, int id) { ASSERT_TRUE(l.SubclassDlgItem(static_cast<UINT>(id), &dlg_)); }
  // Pending posted events are delivered first so that a resize or repaint request is settled. The
  // whole dialog is grabbed and then cropped, so the label is seen over its parent's background.
  // The crop works because the label is a direct child, and it expects one image pixel per widget
  // pixel.
  QImage Shot(CLinkLabel& l) {
    QCoreApplication::sendPostedEvents();
    QImage all = dlg_.widget()->grab().toImage();
    return all.copy(l.widget()->geometry());
  }
  // Rows holding a horizontal run of the colour at least half the label wide.
  static std::vector<int> LineRows(const QImage& img, COLORREF c) {
    // A single pixel of another colour ends a run, so the short strokes of letters do not qualify
    // while an underline does. In a label 90 px wide, a row needs 45 matching pixels side by side.
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y) {
      int run = 0, best = 0;
      for (int x = 0; x < img.width(); ++x) {
        run = Ref(img.pixel(x, y)) == c ? run + 1 : 0;
        best = std::max(best, run);
      }
      if (best >= img.width() / 2) rows.push_back(y);
    }
    return rows;
  }
  // Only exact matches count; antialiased edge pixels blended with the background are left out.
  static int Count(const QImage& img, COLORREF c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += Ref(img.pixel(x, y)) == c;
    return n;
  }
  // The event goes straight to the widget and the real cursor stays where it was. Tests that need
  // the mouse to leave must place the cursor themselves.
  static void MoveOver(CLinkLabel& l) {
    QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), QPointF(l.widget()->mapToGlobal(QPoint(3, 3))), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(l.widget(), &e);
  }
  static void ClickOn(CLinkLabel& l) {
    // The buttons argument is the state after the event, hence the left button on press and none
    // on release. No move is sent first, so a click alone does not imply hovering.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(3, 3), QPointF(l.widget()->mapToGlobal(QPoint(3, 3))), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(l.widget(), &e);
    }
  }

  // Members are destroyed in reverse order, so the dialog goes before the loop it was created
  // under.
  VirtualLoop loop_;
  std::unique_ptr<MessageBoxRecorder> boxes_;
  Host dlg_;
};

TEST(LinkLabelTexts, OpenErrorMessages) {
  struct Case {
    INT_PTR code;
    const char* message;
  } cases[] = {
      {0, "The operating system is out\nof memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied\naccess to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred. "},
      {27, "The filename association is\nincomplete or invalid."},
      {28, "The DDE transaction could not\nbe completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
      {31, "There is no application associated\nwith the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {1, "Unknown Error (1) occurred."},
      {17, "Unknown Error (17) occurred."},
      {-4, "Unknown Error (-4) occurred."},
  };
  // The comparison is exact, including line breaks and the trailing space of code 26. Codes
  // without a text of their own, negative ones included, fall back to the message that quotes the
  // number.
  for (const Case& c : cases)
    EXPECT_EQ(CLinkLabel::OpenErrorText(c.code), std::string("Unable to open hyperlink:\n\n") + c.message) << c.code;
}

TEST(LinkLabelTexts, FittedRectangleKeepsTheFrameAndItsAnchor) {
  // The frame adds 4 px each way, so the 50 x 12 text needs a 54 x 16 window. Centring splits the
  // spare 46 px: left = 10 + 23 = 33. Right alignment gives left = 110 - 54 = 56. Centre image
  // splits the spare 4 px of height: top = 20 + 2 = 22.
  const CRect window(10, 20, 110, 40);  // 100 x 20 with a 2 px frame around a 96 x 16 client
  const CRect client(0, 0, 96, 16);
  const CSize text(50, 12);
  struct Case {
    const char* name;
    DWORD style;
    CRect expected;
  } cases[] = {
      {"left, top", SS_LEFT, CRect(10, 20, 64, 36)},
      {"no word wrap", SS_LEFTNOWORDWRAP, CRect(10, 20, 64, 36)},
      {"centred keeps the middle", SS_CENTER, CRect(33, 20, 87, 36)},
      {"right keeps the right edge", SS_RIGHT, CRect(56, 20, 110, 36)},
      {"centre image keeps the vertical middle", SS_LEFT | SS_CENTERIMAGE, CRect(10, 22, 64, 38)},
  };
  for (const Case& c : cases) EXPECT_EQ(CLinkLabel::FittedWindowRect(window, client, text, c.style), c.expected) << c.name;
}

TEST_F(LinkLabelTest, AttachingMakesAClickableLinkOfItsOwnSize) {
  CLinkLabel link;
  Bind(link, kLink);
  // The template does not set SS_NOTIFY, so attaching has to add it; a Windows static without it
  // sends no click notifications.
  EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
  // Without a target the text is the target.
  EXPECT_EQ(link.GetTarget(), "wcpanel Homepage");
  EXPECT_EQ(link.GetTooltipText(), "wcpanel Homepage");
  EXPECT_EQ(link.widget()->toolTip().toStdString(), "wcpanel Homepage");
  EXPECT_EQ(GetWindowCursor(&link), LoadHandCursor());
  const QSize sized = link.widget()->size();
  // The template width is converted from dialog units with the font's base units. The fitted label
  // must be narrower than that, and the lower bound catches one that collapsed.
  EXPECT_LT(sized.width(), DuToPxX(120, BaseUnitsFor("MS Sans Serif", 8)));
  EXPECT_GT(sized.width(), 40);

  // A target set later: a new tooltip, the size fitted again (to the same text).
  link.SetTarget("https://www.wcpanel.example/");
  EXPECT_EQ(link.GetTooltipText(), "https://www.wcpanel.example/");
  EXPECT_EQ(link.widget()->toolTip().toStdString(), "https://www.wcpanel.example/");
  EXPECT_EQ(link.GetWindowText(), "wcpanel Homepage");
  // The size follows the visible text, so a longer target must not widen the label.
  EXPECT_EQ(link.widget()->size(), sized);

  // An empty static shows its target.
  CLinkLabel empty;
  // The target is set before there is a window, so it has to be kept and take effect on attaching.
  empty.SetTarget("mailto:support@wcpanel.example");
  Bind(empty, kEmpty);
  EXPECT_EQ(empty.GetWindowText(), "mailto:support@wcpanel.example");
}

TEST_F(LinkLabelTest, AlignmentDecidesWhichEdgeStays) {
  CLinkLabel centred, right;
  // Taken before binding, because attaching already resizes the control.
  const QRect before = dlg_.GetDlgItem(kCentred)->widget()->geometry();
  const QRect beforeRight = dlg_.GetDlgItem(kRight)->widget()->geometry();
  Bind(centred, kCentred);
  Bind(right, kRight);
  const QRect after = centred.widget()->geometry();
  EXPECT_LT(after.width(), before.width());
  // One pixel of tolerance: an odd amount of spare space cannot be split evenly, and
  // QRect::center() rounds to whole pixels.
  EXPECT_NEAR(after.center().x(), before.center().x(), 1);
  EXPECT_NEAR(after.center().y(), before.center().y(), 1);
  EXPECT_EQ(right.widget()->geometry().right(), beforeRight.right());
  EXPECT_EQ(right.widget()->geometry().top(), beforeRight.top());
}

TEST_F(LinkLabelTest, ColoursAndUnderlineOnItsPixels) {
  CLinkLabel link;
  Bind(link, kLink);
  // Mode -1 (the default): no underline until the mouse is over it.
  QImage img = Shot(link);
  EXPECT_TRUE(LineRows(img, link.m_crLink).empty());
  EXPECT_GT(Count(img, link.m_crLink), 0) << "the text is drawn in the link colour";
  EXPECT_EQ(Count(img, link.m_crHover), 0);

  MoveOver(link);
  EXPECT_TRUE(link.IsHovered());
  img = Shot(link);
  // Exactly one row means an underline one pixel thick.
  EXPECT_EQ(LineRows(img, link.m_crHover).size(), 1u) << "underlined in the hover colour";
  EXPECT_EQ(Count(img, link.m_crLink), 0);

  // The mouse leaves: the next tick of the 100 ms timer notices it.
  QCursor::setPos(link.widget()->mapToGlobal(QPoint(-50, -50)));
  loop_.advance(CLinkLabel::kHoverPeriodMs);
  EXPECT_FALSE(link.IsHovered());
  img = Shot(link);
  EXPECT_TRUE(LineRows(img, link.m_crLink).empty()) << "mode -1 drops the underline";
  // The timer must end with the hover instead of ticking on for an idle label.
  EXPECT_FALSE(uiLoop().hasTimer(link.GetSafeHwnd(), CLinkLabel::kHoverTimer));

  // Mode 1 stays underlined when the mouse leaves; mode 0 never is.
  link.SetUnderlineMode(CLinkLabel::kUnderlineAlways);
  EXPECT_EQ(LineRows(Shot(link), link.m_crLink).size(), 1u);
  MoveOver(link);
  QCursor::setPos(link.widget()->mapToGlobal(QPoint(-50, -50)));
  loop_.advance(CLinkLabel::kHoverPeriodMs);
  EXPECT_EQ(LineRows(Shot(link), link.m_crLink).size(), 1u);
  link.SetUnderlineMode(CLinkLabel::kUnderlineNever);
  MoveOver(link);
  EXPECT_TRUE(LineRows(Shot(link), link.m_crHover).empty());

  // A followed link takes the visited colour.
  QCursor::setPos(link.widget()->mapToGlobal(QPoint(-50, -50)));
  loop_.advance(CLinkLabel::kHoverPeriodMs);
  link.SetFollowed(TRUE);
  link.SetUnderlineMode(CLinkLabel::kUnderlineAlways);
  img = Shot(link);
  EXPECT_EQ(LineRows(img, link.m_crVisited).size(), 1u);
  EXPECT_EQ(Count(img, link.m_crLink), 0);
}

TEST_F(LinkLabelTest, ClickOpensTheTargetThroughTheDesktopHandler) {
  StandInHandler handler;
  CLinkLabel link;
  link.SetTarget("https://www.wcpanel.example/");
  Bind(link, kLink);
  // A permanent underline gives the colour checks a full row to find without a mouse move.
  link.SetUnderlineMode(CLinkLabel::kUnderlineAlways);
  ClickOn(link);
  ASSERT_EQ(handler.opened, std::vector<std::string>{"https://www.wcpanel.example/"});
  EXPECT_TRUE(link.IsFollowed());
  EXPECT_FALSE(link.IsHovered());
  EXPECT_EQ(LineRows(Shot(link), link.m_crVisited).size(), 1u);
  EXPECT_TRUE(boxes_->texts().empty());

  // The mail address reaches the mailto handler as one address.
  link.SetTarget("mailto:support@wcpanel.example?subject=driver%20report;x&y");
  ClickOn(link);
  ASSERT_EQ(handler.opened.size(), 2u);
  // Only the path is compared: it excludes the query, whose escapes may have been decoded on the
  // way.
  EXPECT_EQ(QUrl(QString::fromStdString(handler.opened[1])).path().toStdString(), "support@wcpanel.example");
  // ShellExecute reports success with a value above 32; lower values are the error codes of the
  // message table.
  EXPECT_EQ(ShellExecute(0, "open", "https://www.wcpanel.example/x", "", "", SW_SHOW), 33);
}

TEST_F(LinkLabelTest, TargetThatCannotBeOpenedIsReportedAndKeepsTheColour) {
  StandInHandler handler;
  // A desktop that opens nothing: every well-formed address finds no handler.
  std::vector<std::string> offered;
  // The launcher takes the place of the registered handlers, which is why handler.opened stays
  // empty below. It captures a local by reference, so it must be removed before the test returns.
  SetUrlLauncher([&](const std::string& url) {
    offered.push_back(url);
    return false;
  });
  struct Case {
    const char* target;
    INT_PTR code;
  } cases[] = {
      {"", SE_ERR_FNF},
      {"no scheme at all", SE_ERR_FNF},
      {"https://[broken", SE_ERR_FNF},
      {"https://www.wcpanel.example/", SE_ERR_NOASSOC},
      {"mailto:support@wcpanel.example", SE_ERR_NOASSOC},
  };
  CLinkLabel link;
  Bind(link, kLink);
  link.SetUnderlineMode(CLinkLabel::kUnderlineAlways);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(ShellExecute(0, "open", c.target, "", "", SW_SHOW), c.code);
    link.SetTarget(c.target);
    // Cleared for each case so that exactly one box can be attributed to this click.
    boxes_->clear();
    ClickOn(link);
    ASSERT_EQ(boxes_->shown().size(), 1u);
    EXPECT_EQ(boxes_->shown()[0].text, CLinkLabel::OpenErrorText(c.code));
    // The mask separates the icon bits from the button flags held in the same value.
    EXPECT_EQ(boxes_->shown()[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    EXPECT_FALSE(link.IsFollowed());
    EXPECT_EQ(LineRows(Shot(link), link.m_crLink).size(), 1u) << "the link keeps its colour";
  }
  // Only the well-formed addresses reached the desktop, each twice (direct, click).
  EXPECT_EQ(offered.size(), 4u);
  // The count above comes from two well-formed targets times two calls; the three malformed ones
  // are rejected before the launcher is asked.
  EXPECT_TRUE(handler.opened.empty());
  EXPECT_EQ(ShellExecute(0, "print", "https://www.wcpanel.example/", "", "", SW_SHOW), SE_ERR_NOASSOC);
  SetUrlLauncher(nullptr);

  // A launcher that takes the address: success, the visited colour.
  SetUrlLauncher([&](const std::string& url) {
    offered.push_back(url);
    return true;
  });
  // The same address failed in the loop above, so a refusal must not keep a later click from
  // succeeding.
  link.SetTarget("https://www.wcpanel.example/");
  ClickOn(link);
  SetUrlLauncher(nullptr);
  EXPECT_TRUE(link.IsFollowed());
  EXPECT_EQ(offered.back(), "https://www.wcpanel.example/");
}

}  // namespace

#include "link_label_test.moc"
