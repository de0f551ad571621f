/*
 * Gives Qt's accessibility tree its own view of the toolkit's buttons and statics. toolkitFactory
 * picks an interface class by the host type of a widget; the interface holds no state of its own
 * and works out role, state, name and actions anew from the window record at each query. Actions
 * travel the other way: they are posted to the event loop and arrive as a simulated left click.
 * The public setters write role and state text into that same record, and the announce helpers
 * tell screen readers to ask again.
 */
#include "platform/ui/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include "platform/base/eventloop.h"
#include "platform/base/strutil.h"
#include "platform/ui/detail.h"

namespace wc::ui {

namespace {

// Casts across from QWidget to the host base to reach the window handle. A widget that is no
// toolkit host, or whose handle has no record, gives nullptr, so callers need a path without a
// record.
WindowData* recordOf(const QWidget* w) {
  const auto* host = dynamic_cast<const HostBase*>(w);
  return host ? FindWindowData(host->hwnd) : nullptr;
}

AccessibleRole roleSetOn(const WindowData* d) {
  return d ? static_cast<AccessibleRole>(d->accessibleRole) : AccessibleRole::Automatic;
}

// A point inside the control's outline: its centre, or the middle of the first
// piece of its window region when the centre lies outside it.
QPoint pointInside(const QWidget* w) {
  const QPoint centre = w->rect().center();
  const QRegion shape = w->mask();
  // mask() is empty when no window region is set, so an empty shape means the whole rectangle can
  // be hit.
  if (shape.isEmpty() || shape.contains(centre)) return centre;
  return shape.begin()->center();
}

// A left click as the mouse gives it: press and release at one point, through the
// same event path (the window's own handlers, then the widget's).
void clickLikeTheMouse(QWidget* w) {
  // The press can run handlers that destroy the widget; the guard then turns null and the release
  // is dropped instead of going to a dead object.
  QPointer<QWidget> guard(w);
  const QPointF at(pointInside(w));
  const QPointF global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  if (!guard) return;
  // The buttons argument is the state after the event: left is held after the press and nothing is
  // held after the release.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(guard, &release);
}

// An action is queued on the loop as the window system queues a click: the screen
// reader's call returns first, also when the click opens a modal dialog.
void postClick(QWidget* w) {
  QPointer<QWidget> guard(w);
  currentLoop().post([guard] {
    // Conditions are tested again when the task runs, since the control may have been destroyed,
    // disabled or hidden while the click was queued. Visibility is asked relative to the window,
    // so a hidden window alone does not stop the click.
    if (guard && guard->isEnabled() && guard->isVisibleTo(guard->window())) clickLikeTheMouse(guard);
  });
}

// Name "Link" with state "On" reads "Link: On"; an empty name gives "On", and an empty state
// leaves the name as it is.
QString withState(const QString& name, const WindowData* d) {
  if (!d || d->accessibleState.empty()) return name;
  const QString state = ToQ(d->accessibleState);
  return name.isEmpty() ? state : name + QStringLiteral(": ") + state;
}

// Push buttons, check boxes, radio buttons and lamps of the toolkit.
class ButtonAccessible : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

  // A role set explicitly wins, then the classic button style, then the Qt class when there is no
  // record. An owner-drawn button therefore counts as a push button until SetAccessibleRole says
  // otherwise.
  AccessibleRole kind() const {
    const WindowData* d = recordOf(widget());
    const AccessibleRole set = roleSetOn(d);
    if (set != AccessibleRole::Automatic) return set;
    if (d) {
      // The button types are numbers within the masked bits, not separate flags, so they are
      // compared for equality.
      const DWORD t = d->style & BS_TYPEMASK;
      if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE) return AccessibleRole::CheckBox;
      if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) return AccessibleRole::RadioButton;
      return AccessibleRole::PushButton;
    }
    if (qobject_cast<QRadioButton*>(widget())) return AccessibleRole::RadioButton;
    if (qobject_cast<QCheckBox*>(widget())) return AccessibleRole::CheckBox;
    return AccessibleRole::PushButton;
  }

  QAccessible::Role role() const override {
    switch (kind()) {
      case AccessibleRole::CheckBox: return QAccessible::CheckBox;
      case AccessibleRole::RadioButton: return QAccessible::RadioButton;
      case AccessibleRole::Indicator: return QAccessible::Graphic;
      case AccessibleRole::Link: return QAccessible::Link;
      default: return QAccessible::Button;
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const AccessibleRole k = kind();
    if (k == AccessibleRole::Indicator) {
      s.focusable = false;
      s.focused = false;
      return s;
    }
    auto* b = qobject_cast<QAbstractButton*>(widget());
    if (b && b->isDown()) s.pressed = true;
    if (auto* pb = qobject_cast<QPushButton*>(widget()); pb && pb->isDefault()) s.defaultButton = true;
    if (k == AccessibleRole::CheckBox || k == AccessibleRole::RadioButton) {
      s.checkable = true;
      const WindowData* d = recordOf(widget());
      // The window itself is asked, so a control that keeps its own check state answers correctly;
      // Qt's isChecked() serves when there is no record. BST_INDETERMINATE sets checkStateMixed
      // and leaves checked false.
      const LRESULT check = d ? CWnd::Dispatch(d->hwnd, BM_GETCHECK, 0, 0) : (b && b->isChecked() ? BST_CHECKED : 0);
      s.checked = check == BST_CHECKED;
      s.checkStateMixed = check == BST_INDETERMINATE;
    }
    return s;
  }

  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t != QAccessible::Name) return s;
    // Falls back to the button's caption without its mnemonic mark: "&Apply" is read as "Apply".
    // text() returns a copy, so the caption on screen keeps its mark.
    if (s.isEmpty())
      if (auto* b = qobject_cast<QAbstractButton*>(widget())) s = b->text().remove(QLatin1Char('&'));
    return kind() == AccessibleRole::Indicator ? withState(s, recordOf(widget())) : s;
  }

  QStringList actionNames() const override {
    QStringList names;
    const AccessibleRole k = kind();
    if (k == AccessibleRole::Indicator) return names;
    // A disabled button loses press or toggle, while the base class still adds its own actions
    // after them.
    if (widget()->isEnabled())
      names << (k == AccessibleRole::CheckBox || k == AccessibleRole::RadioButton ? toggleAction() : pressAction());
    names << QAccessibleWidget::actionNames();
    return names;
  }

  void doAction(const QString& action) override {
    if (kind() == AccessibleRole::Indicator) return;
    // Press and toggle both end in the same click, whichever of the two the control offers; how
    // the check state changes is left to the control's click handling.
    if (action == pressAction() || action == toggleAction()) {
      if (widget()->isEnabled()) postClick(widget());
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Statics: text labels, pictures, lamps and links.
class StaticAccessible : public QAccessibleWidget {
 public:
  explicit StaticAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

  QAccessible::Role role() const override {
    const WindowData* d = recordOf(widget());
    const AccessibleRole set = roleSetOn(d);
    // Link and Indicator override the picture test, so a link drawn as a bitmap is still a link.
    // Other roles set on a static have no effect here.
    if (set == AccessibleRole::Link) return QAccessible::Link;
    if (set == AccessibleRole::Indicator) return QAccessible::Graphic;
    if (d && (d->bitmap || d->icon)) return QAccessible::Graphic;
    return QAccessible::StaticText;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (!clickable()) {
      s.focusable = false;
      s.focused = false;
    }
    return s;
  }

  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t != QAccessible::Name) return s;
    const WindowData* d = recordOf(widget());
    // A picture without a name stays unnamed; label text is used for text statics alone.
    if (s.isEmpty() && d && !d->bitmap && !d->icon)
      if (auto* l = qobject_cast<QLabel*>(widget())) s = l->text();
    return roleSetOn(d) == AccessibleRole::Indicator ? withState(s, d) : s;
  }

  QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto rels = QAccessibleWidget::relations(match);
    if (match & QAccessible::Labelled) {
      // Reports the field that this label names. A buddy for which Qt has no interface is left
      // out, so no null pointer enters the list.
      if (auto* l = qobject_cast<QLabel*>(widget()); l && l->buddy())
        if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(l->buddy()))
          rels.append(qMakePair(buddy, QAccessible::Labelled));
    }
    return rels;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (clickable() && widget()->isEnabled()) names << pressAction();
    return names;
  }

  void doAction(const QString& action) override {
    if (action == pressAction() && clickable() && widget()->isEnabled()) postClick(widget());
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // A static that tells its parent of clicks (SS_NOTIFY): a link, for one.
  bool clickable() const {
    const WindowData* d = recordOf(widget());
    // A lamp is excluded even if its style has SS_NOTIFY, which keeps it without focus and
    // actions.
    return d && (d->style & SS_NOTIFY) && roleSetOn(d) != AccessibleRole::Indicator;
  }
};

// The class name is ignored because the C++ host type decides. Returning nullptr leaves the widget
// to Qt's other interfaces; a returned object is owned by Qt's accessibility cache.
QAccessibleInterface* toolkitFactory(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w || !dynamic_cast<HostBase*>(w)) return nullptr;
  if (dynamic_cast<ButtonHost*>(w) || dynamic_cast<Host<QCheckBox>*>(w) || dynamic_cast<Host<QRadioButton>*>(w))
    return new ButtonAccessible(w);
  if (dynamic_cast<StaticHost*>(w)) return new StaticAccessible(w);
  return nullptr;
}

void announceStateChange(QWidget* w) {
  if (!w || !QAccessible::isActive()) return;
  QAccessible::State changed;
  // The flag marks which state changed, not its new value, so it is true for unchecking as well;
  // the new value comes from state().
  changed.checked = true;
  QAccessibleStateChangeEvent event(w, changed);
  QAccessible::updateAccessibility(&event);
}

void announceNameChange(QWidget* w) {
  if (!w || !QAccessible::isActive()) return;
  QAccessibleEvent event(w, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void InstallAccessibility() {
  // EnsureQtApplication calls this each time it runs, so later calls must do nothing.
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&toolkitFactory);
}

void SetAccessibleRole(CWnd* control, AccessibleRole role) {
  // Accepts a null control or one without a record and does nothing then.
  if (WindowData* d = control ? control->data() : nullptr) d->accessibleRole = static_cast<int>(role);
}

void SetIndicatorState(CWnd* control, const std::string& state) {
  WindowData* d = control ? control->data() : nullptr;
  if (!d) return;
  // Compared before the record is overwritten. Setting "On" twice announces it once, so regular
  // refreshes do not make a screen reader repeat itself.
  const bool changed = d->accessibleState != state;
  d->accessibleRole = static_cast<int>(AccessibleRole::Indicator);
  d->accessibleState = state;
  if (d->widget) {
    d->widget->setFocusPolicy(Qt::NoFocus);
    // The state is part of the name that is read, hence a name change and not a state change. It
    // is sent after the record is updated, because a listener may query the name at once.
    if (changed) announceNameChange(d->widget);
  }
}

void SetAccessibleName(CWnd* control, const std::string& name) {
  if (QWidget* w = control ? control->widget() : nullptr) w->setAccessibleName(ToQ(name));
}

// Call this after the control has stored its new check state, since a screen reader reacting to
// the event reads it back through BM_GETCHECK.
void NotifyAccessibleCheckChanged(CWnd* control) {
  if (WindowData* d = control ? control->data() : nullptr) announceStateChange(d->widget);
}

std::string ControlObjectName(unsigned id) { return wc::Format("control_%u", id); }
std::string DialogObjectName(unsigned id) { return wc::Format("dialog_%u", id); }

}  // namespace wc::ui
