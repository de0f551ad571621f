// Walks the accessibility tree (what Qt serves screen readers over AT-SPI) of
// every dialog and page the screenshot scenes build, with live values: each
// control has the role of its kind, a name (from its label, tied to it as its
// buddy, or its own text), its id as object name and nowhere in what is read; and
// each action a control offers changes what a mouse click on it changes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/detail.h"
#include "tests/pages/SceneSuite.h"

namespace {

using wc::ui::ScreenshotEntry;

class AccessibilityWalk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wc::test::StartSceneSuite("wcpanel-a11y"); }
  static void TearDownTestSuite() { wc::test::EndSceneSuite(); }
  void SetUp() override {
    InstallLoop(&loop_);
    // A click that opens a dialog: it is recorded and cancelled.
    for (UINT id : Resources::instance().dialogIds())
      loop_.respondToDialog(id, [this, id](CDialog& d) {
        opened_.push_back(id);
        d.EndDialog(IDCANCEL);
      });
    boxes_ = std::make_unique<MessageBoxRecorder>();
  }
  void TearDown() override {
    boxes_.reset();
    loop_.clearResponders();
    InstallLoop(nullptr);
  }

  static std::unique_ptr<CWnd> Show(const ScreenshotEntry& e) { return wc::test::ShowScene(e); }

  // The toolkit's own record of a widget: the window handle behind it, if any.
  static CWnd* WindowOf(QWidget* w) {
    HWND h = wc::ui::HandleOfWidget(w);
    wc::ui::WindowData* d = wc::ui::FindWindowData(h);
    return d && d->widget == w ? CWnd::FromHandle(h) : nullptr;
  }

  // What a click can change, over the whole window: shown, enabled, checked,
  // texts and selections.
  std::string Snapshot(QWidget* top) {
    std::string s;
    if (!top) return "(gone)";
    std::vector<QWidget*> all{top};
    for (QWidget* w : top->findChildren<QWidget*>()) all.push_back(w);
    for (QWidget* w : all) {
      s += w->objectName().toStdString() + (w->isVisibleTo(top) ? " shown" : " hidden") +
           (w->isEnabled() ? "" : " disabled");
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        CWnd* c = WindowOf(w);
        s += " check=" + std::to_string(c ? c->SendMessage(BM_GETCHECK) : b->isChecked());
        s += " text=" + b->text().toStdString();
      } else if (auto* l = qobject_cast<QLabel*>(w)) {
        s += " text=" + l->text().toStdString();
      } else if (auto* le = qobject_cast<QLineEdit*>(w)) {
        s += " text=" + le->text().toStdString();
      } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        s += " text=" + pe->toPlainText().toStdString();
      } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        s += " index=" + std::to_string(cb->currentIndex());
      } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
        s += " tab=" + std::to_string(tb->currentIndex());
      } else if (auto* tv = qobject_cast<QTreeWidget*>(w)) {
        s += " rows=" + std::to_string(tv->topLevelItemCount());
      }
      s += "\n";
    }
    return s;
  }

  // A dropped list is closed again before the next step.
  static void CloseAnyPopup() {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
  }

  // The scenes' windows are detached from their drivers: their timers stop, so
  // that the twin built first is not ahead of the other on the shared clock.
  void StopTimers(QWidget* top) {
    for (QWidget* w : top->findChildren<QWidget*>())
      if (CWnd* c = WindowOf(w)) loop_.killTimers(c->GetSafeHwnd());
    if (CWnd* c = WindowOf(top)) loop_.killTimers(c->GetSafeHwnd());
  }

  static void MouseClick(QWidget* w) {
    QPointer<QWidget> guard(w);
    QPoint at = w->rect().center();
    if (!w->mask().isEmpty() && !w->mask().contains(at)) at = w->mask().begin()->center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    if (!guard) return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
  }

  VirtualLoop loop_;
  std::unique_ptr<MessageBoxRecorder> boxes_;
  std::vector<UINT> opened_;
};

// The role a control of the toolkit must report, from its kind and style.
QAccessible::Role ExpectedRole(QWidget* w, CWnd* c) {
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return QAccessible::EditableText;
  if (qobject_cast<QComboBox*>(w)) return QAccessible::ComboBox;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    const DWORD t = c->GetStyle() & BS_TYPEMASK;
    if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) return QAccessible::RadioButton;
    if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE) return QAccessible::CheckBox;
    (void)b;
  }
  return QAccessible::NoRole;  // not checked here
}

TEST_F(AccessibilityWalk, EveryControlHasItsRoleANameAndItsIdOutOfWhatIsRead) {
  const QRegularExpression idText(QStringLiteral("^(id|Control) [0-9]+$"));
  int controls = 0, labelled = 0;
  for (const ScreenshotEntry& e : wc::ui::RegisteredScreenshots()) {
    SCOPED_TRACE(e.name);
    std::unique_ptr<CWnd> wnd = Show(e);
    ASSERT_TRUE(wnd && wnd->widget());
    QWidget* top = wnd->widget();
    std::vector<QWidget*> all{top};
    for (QWidget* w : top->findChildren<QWidget*>()) all.push_back(w);
    for (QWidget* w : all) {
      CWnd* c = WindowOf(w);
      if (!c || !w->isVisibleTo(top)) continue;
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      ASSERT_NE(a, nullptr);
      const std::string what = w->objectName().toStdString() + " (" + a->text(QAccessible::Name).toStdString() + ")";
      SCOPED_TRACE(what);
      ++controls;
      EXPECT_FALSE(idText.match(a->text(QAccessible::Description)).hasMatch()) << "the id is read";
      EXPECT_FALSE(idText.match(a->text(QAccessible::Name)).hasMatch()) << "named by its id";
      const UINT id = static_cast<UINT>(c->GetDlgCtrlID());
      if (id && id < 0xFFFF && !wc::ui::FindWindowData(c->GetSafeHwnd())->topLevel) {
        EXPECT_EQ(w->objectName().toStdString(), wc::ui::ControlObjectName(id));
      }
      const QAccessible::Role want = ExpectedRole(w, c);
      if (want != QAccessible::NoRole) {
        EXPECT_EQ(a->role(), want);
      }
      const QAccessible::Role role = a->role();
      const bool input = a->state().focusable || role == QAccessible::Graphic || role == QAccessible::ComboBox;
      // (A combo box's name is its value on Linux; its label names it.)
      const QString name = role == QAccessible::ComboBox ? w->accessibleName() : a->text(QAccessible::Name);
      if (input && !qobject_cast<QLabel*>(w) && role != QAccessible::Client) {
        EXPECT_FALSE(name.trimmed().isEmpty()) << "an unnamed control";
      }
      if (role == QAccessible::Graphic) {
        EXPECT_FALSE(a->state().focusable) << "a picture takes the focus";
      }
      // Combo boxes are read by their value on Linux: their label must be tied to them.
      if (role == QAccessible::ComboBox || role == QAccessible::EditableText) {
        const auto rels = a->relations(QAccessible::Label);
        if (!rels.isEmpty()) {
          ++labelled;
          EXPECT_EQ(rels.first().first->text(QAccessible::Name).toStdString(), w->accessibleName().toStdString());
        } else if (role == QAccessible::ComboBox && !qobject_cast<QTreeWidget*>(w->parentWidget())) {
          // (an editor over a list cell is named by its column, no label stands beside it)
          ADD_FAILURE() << "a combo box without a label";
        }
      }
    }
    EXPECT_FALSE(idText.match(QAccessible::queryAccessibleInterface(top)->text(QAccessible::Description)).hasMatch());
  }
  EXPECT_GT(controls, 300);
  EXPECT_GT(labelled, 40);
}

// What the mouse can reach the keyboard reaches by Tab: every shown, enabled
// control that acts (a button, a check box, a list, a field, a plot that reads
// out under the pointer, a read-only field whose text can be copied) takes the
// focus by Tab, but the other radio buttons of a group, which the arrow keys reach
// from the group's tab stop, and a list's cell editor, which Enter or F2 on the
// list opens.
TEST_F(AccessibilityWalk, EveryControlThatActsIsReachedByTab) {
  int reached = 0;
  for (const ScreenshotEntry& e : wc::ui::RegisteredScreenshots()) {
    SCOPED_TRACE(e.name);
    std::unique_ptr<CWnd> wnd = Show(e);
    ASSERT_TRUE(wnd && wnd->widget());
    QWidget* top = wnd->widget();
    for (QWidget* w : top->findChildren<QWidget*>()) {
      CWnd* c = WindowOf(w);
      if (!c || !w->isVisibleTo(top) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
      const wc::ui::WindowData* d = wc::ui::FindWindowData(c->GetSafeHwnd());
      if (!d || d->topLevel || qobject_cast<QLabel*>(w) || qobject_cast<QTreeWidget*>(w->parentWidget())) continue;
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      if (!a) continue;
      const QAccessible::Role role = a->role();
      if (role == QAccessible::Grouping || role == QAccessible::Dialog || role == QAccessible::PageTab ||
          role == QAccessible::PageTabList || role == QAccessible::Client || role == QAccessible::ScrollBar)
        continue;
      const DWORD t = c->GetStyle() & BS_TYPEMASK;
      const bool radio = qobject_cast<QAbstractButton*>(w) && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
      if (radio && !(c->GetStyle() & WS_GROUP)) continue;
      SCOPED_TRACE(w->objectName().toStdString() + " (" + a->text(QAccessible::Name).toStdString() + ")");
      ++reached;
      EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << "only a click gives it the focus";
    }
  }
  EXPECT_GT(reached, 150);
}

TEST_F(AccessibilityWalk, EveryActionChangesWhatAClickChanges) {
  int acted = 0, changed = 0;
  for (const ScreenshotEntry& e : wc::ui::RegisteredScreenshots()) {
    SCOPED_TRACE(e.name);
    // One scene twice, one after the other (a second main window would end the
    // first): the first build is driven by the accessible actions of its controls,
    // the second by mouse clicks on the same controls in the same order, and after
    // each step both windows are alike.
    struct Step {
      std::size_t index;
      std::string what, after;
      std::vector<UINT> opened;
      std::vector<std::string> boxes;
    };
    std::vector<Step> steps;
    std::string initial;
    {
      std::unique_ptr<CWnd> wnd = Show(e);
      ASSERT_TRUE(wnd);
      QPointer<QWidget> top = wnd->widget();
      StopTimers(top);
      loop_.runPending();
      initial = Snapshot(top);
      std::vector<QPointer<QWidget>> all;
      for (QWidget* w : top->findChildren<QWidget*>()) all.emplace_back(w);
      for (std::size_t i = 0; i < all.size() && top; ++i) {
        QWidget* w = all[i];
        if (!w || !WindowOf(w) || !w->isVisibleTo(top) || !w->isEnabled()) continue;
        QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(w);
        QAccessibleActionInterface* act = ia ? ia->actionInterface() : nullptr;
        if (!act) continue;
        const QStringList names = act->actionNames();
        QString action;
        for (const QString& n : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()})
          if (names.contains(n)) action = n;
        if (action.isEmpty()) continue;
        opened_.clear();
        boxes_->clear();
        Step s{i, w->objectName().toStdString() + " " + action.toStdString(), {}, {}, {}};
        act->doAction(action);
        loop_.runPending();
        s.after = Snapshot(top);
        CloseAnyPopup();
        s.opened = opened_;
        s.boxes = boxes_->texts();
        steps.push_back(std::move(s));
      }
    }
    std::unique_ptr<CWnd> wnd = Show(e);
    ASSERT_TRUE(wnd);
    QPointer<QWidget> top = wnd->widget();
    StopTimers(top);
    loop_.runPending();
    ASSERT_EQ(Snapshot(top), initial);
    std::vector<QPointer<QWidget>> all;
    for (QWidget* w : top->findChildren<QWidget*>()) all.emplace_back(w);
    std::string before = initial;
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      ASSERT_LT(s.index, all.size());
      ASSERT_TRUE(top && all[s.index]) << "the window went away after a click, not after the action";
      opened_.clear();
      boxes_->clear();
      MouseClick(all[s.index]);
      loop_.runPending();
      const std::string after = Snapshot(top);
      CloseAnyPopup();
      EXPECT_EQ(s.after, after);
      EXPECT_EQ(s.opened, opened_);
      EXPECT_EQ(s.boxes, boxes_->texts());
      ++acted;
      if (after != before) ++changed;
      before = after;
    }
  }
  EXPECT_GT(acted, 100);
  EXPECT_GT(changed, 20);
}

}  // namespace
