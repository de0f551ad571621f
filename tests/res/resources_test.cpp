// The program's resources as the rest of the program relies on them: ids, kinds,
// texts and placements of the templates, the tray menu, the Enter accelerator,
// the system-menu string and the drawn images.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <set>

#include "platform/ui/svg.h"
#include "platform/ui/toolkit.h"
#include "res/app_icon.h"
#include "res/resource.h"
#include "res/resources.h"

using namespace wc::ui;
using namespace wc::res;

namespace {

// Reads the resource tables back through the calls that fetch them (template lookups, menu,
// accelerator, string, icon and bitmap loading) and compares the results with literal expected
// values. The fixture fills the process-wide Resources singleton once, and its tests then only
// read it. ResourcesFaults adds a defective menu to that same singleton, so the soundness check
// has to run before it; googletest's default order does this, because the tray icon test near the
// end still belongs to the first suite. The image tests go further than the tables: they compare
// pixels, using MeanDifference as the measure.
class ResourcesTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The Qt application comes first because Qt's
  // pixmaps need an application object to exist.
  static void SetUpTestSuite() {
    EnsureQtApplication();
    InstallResources();  // throws on a broken table
  }
  // Linear search that returns the first control with the id, so a later control sharing an id
  // such as -1 cannot be reached through it. An unknown dialog and an unknown id both give
  // nullptr. The result points into the template's own control list, so it is good only while that
  // list is unchanged.
  static const ControlTemplate* control(UINT dialog, int id) {
    const DialogTemplate* t = Resources::instance().dialog(dialog);
    if (!t) return nullptr;
    for (const auto& c : t->controls) {
      if (c.id == id) return &c;
    }
    return nullptr;
  }
};

// Comparing with an empty list, rather than asking whether it is empty, makes a failure print
// every problem that validate() returned.
TEST_F(ResourcesTest, TheWholeTableIsSound) { EXPECT_EQ(Resources::instance().validate(), std::vector<std::string>{}); }

TEST_F(ResourcesTest, MainWindowTemplate) {
  const DialogTemplate* t = Resources::instance().dialog(IDD_WCPANEL_DIALOG);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "velmor Wireless LAN Configuration Utility");
  EXPECT_EQ(t->cx, 262);
  EXPECT_EQ(t->cy, 292);
  EXPECT_EQ(t->fontName, "MS Sans Serif");
  EXPECT_EQ(t->fontSize, 8);
  EXPECT_TRUE(t->style & DS_CENTER);
  EXPECT_TRUE(t->style & WS_SYSMENU);
  EXPECT_TRUE(t->exStyle & WS_EX_TOOLWINDOW);
  struct Row {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    bool visible, enabled;
  } rows[] = {
      {-1, ControlKind::Static, "Adapter:", 4, 7, 40, 8, false, true},  // the card list's label, not shown
      {IDC_CARD_COMBO, ControlKind::ComboBox, "", 4, 7, 250, 47, true, true},
      {IDC_SHEET_PLACEHOLDER, ControlKind::TabControl, "Tab3", 4, 26, 78, 47, false, true},
      {IDC_HIDE, ControlKind::Button, "&OK", 199, 269, 50, 13, true, true},
      {IDC_CANCEL_HIDDEN, ControlKind::Button, "Cancel", 148, 222, 50, 13, false, true},
      {IDC_APPLY, ControlKind::Button, "&Apply", 204, 222, 50, 13, false, false},
      {IDC_LOGO, ControlKind::Static, "", 4, 259, 69, 29, true, true},
  };
  // Equal counts, together with finding each differently numbered row below, mean that the
  // template has no control beyond these. The order of the controls is not checked.
  EXPECT_EQ(t->controls.size(), std::size(rows));
  for (const Row& r : rows) {
    const ControlTemplate* c = control(IDD_WCPANEL_DIALOG, r.id);
    ASSERT_NE(c, nullptr) << r.id;
    EXPECT_EQ(c->kind, r.kind) << r.id;
    EXPECT_EQ(c->text, r.text) << r.id;
    // The four numbers are compared as one vector so that a mismatch prints the whole rectangle.
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<int>{c->x, c->y, c->cx, c->cy}), (std::vector<int>{r.x, r.y, r.cx, r.cy})) << r.id;
    // A control is visible unless its template says otherwise: style adds bits to WS_VISIBLE, then
    // notStyle removes bits, so notStyle wins. With style 0 and notStyle WS_VISIBLE the result is
    // 0, which is hidden but enabled.
    DWORD style = (WS_VISIBLE | c->style) & ~c->notStyle;
    EXPECT_EQ((style & WS_VISIBLE) != 0, r.visible) << r.id;
    EXPECT_EQ((style & WS_DISABLED) == 0, r.enabled) << r.id;
  }
  // The combo box kind is a number in the low two bits, not a set of flags. CBS_DROPDOWN is 2 and
  // CBS_DROPDOWNLIST is 3, so a plain bit test against 3 would accept either. The button and
  // static types below are masked for the same reason, while SS_CENTERIMAGE lies outside the type
  // mask and can be tested as a single bit.
  EXPECT_EQ(control(IDD_WCPANEL_DIALOG, IDC_CARD_COMBO)->style & 0x3, static_cast<DWORD>(CBS_DROPDOWNLIST));
  EXPECT_EQ(control(IDD_WCPANEL_DIALOG, IDC_HIDE)->style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
  const ControlTemplate* logo = control(IDD_WCPANEL_DIALOG, IDC_LOGO);
  EXPECT_EQ(logo->style & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
  EXPECT_TRUE(logo->style & SS_CENTERIMAGE);
  EXPECT_EQ(logo->imageId, IDB_LOGO);
}

TEST_F(ResourcesTest, AboutAndProgressTemplates) {
  const DialogTemplate* about = Resources::instance().dialog(IDD_ABOUTBOX);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->caption, "About wcpanel");
  EXPECT_EQ(about->cx, 235);
  EXPECT_EQ(about->cy, 73);
  std::set<std::string> texts;
  // The label lines are looked up by text, so their order, ids and repeats do not matter here.
  for (const auto& c : about->controls) texts.insert(c.text);
  EXPECT_TRUE(texts.count("velmor Wireless LAN Configuration Utility"));
  EXPECT_TRUE(texts.count("Copyright (C) velmor. All rights reserved."));
  const ControlTemplate* ok = control(IDD_ABOUTBOX, IDOK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ((std::vector<int>{ok->x, ok->y, ok->cx, ok->cy}), (std::vector<int>{178, 44, 50, 14}));
  // The icon has to stay the first control of the template. Index 0 exists because the OK button
  // was found above.
  EXPECT_EQ(about->controls[0].imageId, IDI_ABOUT_ICON);
  EXPECT_FALSE(Resources::instance().hasIcon(IDI_ABOUT_ICON));  // stays empty, by design

  const DialogTemplate* prog = Resources::instance().dialog(IDD_PROGRESS);
  ASSERT_NE(prog, nullptr);
  EXPECT_EQ(prog->caption, "Progressing ....");
  EXPECT_EQ(prog->cx, 195);
  EXPECT_EQ(prog->cy, 44);
  EXPECT_TRUE(prog->style & WS_DISABLED);
  EXPECT_FALSE(prog->style & WS_SYSMENU);
  const ControlTemplate* bar = control(IDD_PROGRESS, IDC_PROGRESS_BAR);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->kind, ControlKind::Progress);
  EXPECT_EQ((std::vector<int>{bar->x, bar->y, bar->cx, bar->cy}), (std::vector<int>{41, 16, 107, 12}));
  const ControlTemplate* text = control(IDD_PROGRESS, IDC_PROGRESS_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Static");
  EXPECT_EQ((std::vector<int>{text->x, text->y, text->cx, text->cy}), (std::vector<int>{157, 18, 18, 8}));
}

TEST_F(ResourcesTest, ShellDialogsHaveExactlyTheirWindowStyles) {
  struct Row {
    UINT id;
    DWORD style;
    DWORD exStyle;
  } rows[] = {
      {IDD_WCPANEL_DIALOG, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK,
       WS_EX_TOOLWINDOW},
      {IDD_ABOUTBOX, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0},
      // No system menu, no modal frame, created disabled.
      {IDD_PROGRESS, WS_POPUP | WS_CAPTION | WS_DISABLED, 0},
  };
  for (const Row& r : rows) {
    const DialogTemplate* t = Resources::instance().dialog(r.id);
    ASSERT_NE(t, nullptr) << r.id;
    // The whole style word is compared, so a surplus bit fails here although it would pass the
    // single-bit tests above.
    EXPECT_EQ(t->style, r.style) << r.id;
    EXPECT_EQ(t->exStyle, r.exStyle) << r.id;
    EXPECT_EQ(t->fontName, "MS Sans Serif") << r.id;
    EXPECT_EQ(t->fontSize, 8) << r.id;
  }
  // The card list: a drop-down list with a vertical scroll bar, reached by Tab.
  const ControlTemplate* combo = control(IDD_WCPANEL_DIALOG, IDC_CARD_COMBO);
  ASSERT_NE(combo, nullptr);
  // Masking and then comparing with the pair requires both bits; testing the masked value for
  // non-zero would pass with just one of them.
  EXPECT_EQ(combo->style & (WS_VSCROLL | WS_TABSTOP), static_cast<DWORD>(WS_VSCROLL | WS_TABSTOP));
  const ControlTemplate* bar = control(IDD_PROGRESS, IDC_PROGRESS_BAR);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->style & WS_BORDER);
}

TEST_F(ResourcesTest, TrayMenuAcceleratorAndString) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_TRAY_MENU));
  // The loaded menu is only a holder with a single entry; the eight tray items are in that entry's
  // submenu.
  ASSERT_EQ(menu.GetMenuItemCount(), 1);
  std::string top;
  menu.GetMenuString(0, top, MF_BYPOSITION);
  EXPECT_EQ(top, "_POPUP_");
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenuItemCount(), 8);
  struct Row {
    int pos;
    const char* text;
    UINT id;  // (UINT)-1 submenu, 0 separator
  } rows[] = {{0, "&Connect", UINT(-1)}, {1, "", 0}, {2, "Radio", UINT(-1)}, {3, "WZC", UINT(-1)},
              {4, "Open", ID_TRAY_OPEN}, {5, "Link &History", ID_TRAY_LINK_HISTORY},
              {6, "Minimize", ID_TRAY_MINIMIZE}, {7, "&Exit", ID_TRAY_EXIT}};
  for (const Row& r : rows) {
    EXPECT_EQ(popup->GetMenuItemID(r.pos), r.id) << r.pos;
    std::string s;
    // Read by position because the separator and the three submenus have no command id to look
    // them up with.
    popup->GetMenuString(static_cast<UINT>(r.pos), s, MF_BYPOSITION);
    EXPECT_EQ(s, r.text) << r.pos;
  }
  CMenu* connect = popup->GetSubMenu(0);
  EXPECT_EQ(connect->GetMenuItemCount(), 2);
  EXPECT_EQ(connect->GetMenuItemID(0), ID_PROFILES_LIST);
  EXPECT_TRUE(connect->GetMenuState(ID_PROFILES_LIST, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(connect->GetMenuItemID(1), 0u);
  EXPECT_EQ(popup->GetSubMenu(2)->GetMenuItemID(0), ID_RADIO_ON);
  EXPECT_EQ(popup->GetSubMenu(2)->GetMenuItemID(1), ID_RADIO_OFF);
  EXPECT_EQ(popup->GetSubMenu(3)->GetMenuItemID(0), ID_WZC_ON);
  EXPECT_EQ(popup->GetSubMenu(3)->GetMenuItemID(1), ID_WZC_OFF);

  HACCEL accel = LoadAccelerators(IDR_ACCELERATOR);
  ASSERT_NE(accel, nullptr);
  ASSERT_EQ(accel->entries.size(), 2u);
  EXPECT_EQ(accel->entries[0].key, VK_RETURN);
  EXPECT_EQ(accel->entries[0].cmd, 1254);
  // Equality also rules out modifiers: Enter must carry no Ctrl, Shift or Alt flag. The second
  // entry differs by FCONTROL, so Ctrl+H sends the same command as the Link History menu item.
  EXPECT_EQ(accel->entries[0].fVirt, FVIRTKEY | FNOINVERT);
  EXPECT_EQ(accel->entries[1].key, 'H');
  EXPECT_EQ(accel->entries[1].cmd, ID_TRAY_LINK_HISTORY);
  EXPECT_EQ(accel->entries[1].fVirt, FVIRTKEY | FCONTROL | FNOINVERT);

  EXPECT_EQ(LoadString(IDS_ABOUTBOX), "&About wcpanel...");
}

TEST_F(ResourcesTest, IconsAndLogoAreDrawnAndDistinct) {
  std::vector<QImage> icons;
  for (UINT id : {IDR_MAINFRAME, IDI_LINK_BEST, IDI_LINK_GOOD, IDI_LINK_WEAK, IDI_LINK_NONE}) {
    HICON h = LoadIcon(id);
    ASSERT_NE(h, nullptr) << id;
    const QImage& img = ImageOf(h);
    EXPECT_EQ(img.size(), QSize(32, 32)) << id;
    // Each image is compared with all those kept before it, so five icons take 0+1+2+3+4 = 10
    // comparisons and every pair is covered.
    for (const QImage& other : icons) EXPECT_NE(img, other) << id;
    icons.push_back(img);
  }
  const QImage& logo = ImageOf(LoadBitmap(IDB_LOGO));
  // A null image measures 0 by 0 and would pass both size limits below, so it has to be ruled out
  // first.
  ASSERT_FALSE(logo.isNull());
  // The wordmark fits the logo static (69 x 29 dialog units).
  DialogBaseUnits b = BaseUnitsFor("MS Sans Serif", 8);
  EXPECT_LE(logo.width(), DuToPxX(69, b));
  EXPECT_LE(logo.height(), DuToPxY(29, b));
}

TEST(ResourcesFaults, ABrokenTableIsAStartUpErrorNamingTheResource) {
  EnsureQtApplication();
  // The item has a text but command id 0 and no submenu. The menu's number and the item's text
  // must both turn up in the message checked below.
  Resources::instance().addMenu(MenuTemplate{9990, {{"Orphan", 0, 0, {}, false}}});
  try {
    ValidateResourcesOrThrow();
    ADD_FAILURE() << "no error";
  } catch (const ResourceError& e) {
    // Searches within the message instead of matching all of it, so other text may surround this
    // problem.
    EXPECT_NE(std::string(e.what()).find("menu 9990: item \"Orphan\" has no command id"), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {

// Mean difference per channel of two images of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  // Both images are brought to one format with unpremultiplied colour, so the channel values are
  // on the same scale. The loops take their extent from the first image alone, so both must have
  // the same size, and it must not be empty.
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QColor p = x.pixelColor(c, r), q = y.pixelColor(c, r);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) +
             std::abs(p.alpha() - q.alpha());
    }
  // Averages over four channels per pixel: a single pixel that is off by 8 in red only gives 8 /
  // (4 * 1 * 1) = 2.0.
  return sum / (4.0 * x.width() * x.height());
}

// The notification area's icons carry their icon-theme names and are drawn afresh
// at each size asked (from their vector picture, the one their SVG document is
// written from), not scaled up from 32 pixels.
TEST_F(ResourcesTest, TheTrayIconsAreScalableAndNamedInTheIconTheme) {
  ASSERT_EQ(wc::res::kThemeIconCount, 5);
  std::set<std::string> names;
  for (int i = 0; i < wc::res::kThemeIconCount; ++i) {
    const wc::res::ThemeIcon& t = wc::res::ThemeIcons()[i];
    SCOPED_TRACE(t.themeName);
    names.insert(t.themeName);
    HICON h = LoadIcon(t.id);
    ASSERT_NE(h, nullptr);
    const QIcon icon = IconOf(h);
    EXPECT_EQ(icon.name().toStdString(), t.themeName);
    EXPECT_EQ(ImageOf(h).size(), QSize(32, 32));
    EXPECT_TRUE(SvgOf(h).contains("<svg"));
    const QList<QSize> sizes = icon.availableSizes();
    for (int px : {16, 22, 24, 32, 44, 48, 64}) EXPECT_TRUE(sizes.contains(QSize(px, px))) << px;
    // At 64 pixels: the drawing itself at that size, not the 32-pixel picture grown.
    QImage direct(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the drawing need not cover them all.
    direct.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is read.
      QPainter p(&direct);
      p.setRenderHint(QPainter::Antialiasing);
      // The drawing uses 32-unit coordinates, so a factor of 2 fills the 64 pixels.
      p.scale(2, 2);
      t.draw(p);
    }
    const QImage rendered = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_EQ(rendered.size(), QSize(64, 64));
    const QImage grown = ImageOf(h).scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // An icon merely enlarged from 32 pixels would be about as far from the direct drawing as the
    // grown picture is, and so would not be less. The fixed limit on the next line also bounds the
    // difference by itself.
    EXPECT_LT(MeanDifference(rendered, direct), MeanDifference(grown, direct));
    EXPECT_LT(MeanDifference(rendered, direct), 2.0);
  }
  // With five entries in the table, equality with five distinct names also shows that no name is
  // used twice.
  EXPECT_EQ(names, (std::set<std::string>{"wcpanel", "wcpanel-link-best", "wcpanel-link-good", "wcpanel-link-weak",
                                          "wcpanel-link-none"}));
  // Any other image is its one picture.
  const QIcon logo = IconOf(LoadBitmap(IDB_LOGO));
  EXPECT_TRUE(logo.name().isEmpty());
  EXPECT_FALSE(logo.isNull());
}

}  // namespace
