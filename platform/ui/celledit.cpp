/*
 * Reaches through CListCtrl and CEdit to the QTreeWidget and QLineEdit behind them, to give
 * in-place cell editors scrolling, geometry and input control. The list functions start from
 * treeOf and fall back to a neutral result when there is no tree. The caller's callbacks live in
 * two small QObjects: one listens to both scroll bars, the other is an event filter on the edit.
 * Both are children of the widget they serve, so Qt deletes them with it and nobody keeps a
 * pointer. ScrollList and EnsureRowVisible move those same scroll bars, so their changes reach the
 * scroll hook too.
 */
#include "platform/ui/celledit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>
#include <QScrollBar>
#include <QTreeWidget>
#include <cmath>

#include "platform/ui/detail.h"

namespace wc::ui {

namespace {

QTreeWidget* treeOf(const CListCtrl& list) { return qobject_cast<QTreeWidget*>(list.widget()); }

// Holds the scroll hook of one list; a child of the list's widget, so it goes with it.
class ScrollWatch : public QObject {
 public:
  ScrollWatch(QTreeWidget* tree, std::function<void()> fn) : QObject(tree), fn_(std::move(fn)) {
    // WatchListScroll finds the previous hook by this name, so both literals must stay equal.
    setObjectName(QStringLiteral("wc-scroll-watch"));
    // valueChanged fires only when a bar really moves, so a scroll stopped at the end of its range
    // calls nothing, and one that moves both bars calls fn_ twice.
    for (QScrollBar* bar : {tree->horizontalScrollBar(), tree->verticalScrollBar()}) {
      QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int) {
        if (fn_) fn_();
      });
    }
  }

 private:
  std::function<void()> fn_;
};

// Takes the pastes of one line edit before the edit (and the toolkit's key
// translation) sees them; a child of the edit, so it goes with it.
class PasteFilter : public QObject {
 public:
  PasteFilter(QLineEdit* edit, std::function<bool(UINT)> accept) : QObject(edit), edit_(edit), accept_(std::move(accept)) {
    edit->installEventFilter(this);
  }

 protected:
  // Returning true swallows the event, so the edit never does its own paste; false lets it through
  // unchanged.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != edit_) return false;
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool shiftInsert = ke->key() == Qt::Key_Insert && (ke->modifiers() & Qt::ShiftModifier) &&
                                 !(ke->modifiers() & Qt::ControlModifier);
        if (!ke->matches(QKeySequence::Paste) && !shiftInsert) return false;
        Insert(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        // Press, release and double click of the middle button are all swallowed, but only the
        // release inserts, so one click pastes once.
        if (me->button() != Qt::MiddleButton) return false;
        // The X selection, where the platform has one, at the clicked place.
        if (e->type() == QEvent::MouseButtonRelease && QGuiApplication::clipboard()->supportsSelection()) {
          edit_->setCursorPosition(edit_->cursorPositionAt(me->position().toPoint()));
          Insert(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        return true;
      }
      case QEvent::InputMethod: {
        auto* ie = static_cast<QInputMethodEvent*>(e);
        // A composition still in progress has no commit string and must reach the edit, which
        // shows it.
        if (ie->commitString().isEmpty()) return false;
        Insert(ie->commitString());
        return true;
      }
      default:
        return false;
    }
  }

 private:
  // Asks accept_ about one UTF-16 unit at a time; with no accept_ nothing is inserted. When no
  // character is kept, insert is not called, so a selection in the edit survives a fully rejected
  // paste.
  void Insert(const QString& text) {
    if (edit_->isReadOnly()) return;
    QString kept;
    for (QChar c : text)
      if (accept_ && accept_(c.unicode())) kept += c;
    if (!kept.isEmpty()) edit_->insert(kept);
  }

  QLineEdit* edit_;
  std::function<bool(UINT)> accept_;
};

}  // namespace

CRect ListClientRect(const CListCtrl& list) {
  QTreeWidget* tv = treeOf(list);
  if (!tv) return CRect();
  const QRect vp = tv->viewport()->geometry();
  const int top = tv->header()->isHidden() ? vp.top() : tv->header()->geometry().top();
  return CRect(vp.left(), top, vp.left() + vp.width(), vp.top() + vp.height());
}

BOOL ScrollList(CListCtrl& list, int dx, int dy) {
  QTreeWidget* tv = treeOf(list);
  if (!tv) return FALSE;
  // Column widths or rows changed since the last layout reach the scroll ranges first.
  tv->doItemsLayout();
  if (dx != 0) {
    // The classic list scrolls by pixels sideways.
    if (tv->horizontalScrollMode() != QAbstractItemView::ScrollPerPixel)
      tv->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScrollBar* h = tv->horizontalScrollBar();
    h->setValue(h->value() + dx);
  }
  if (dy != 0) {
    QScrollBar* v = tv->verticalScrollBar();
    if (tv->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
      v->setValue(v->value() + dy);
    } else {
      // The bar counts rows in this mode. With 20 pixel rows, dy = 50 gives 2.5 and moves 3 rows,
      // while dy = 9 gives 0.45 and moves none.
      int rowH = tv->topLevelItemCount() > 0 ? tv->visualItemRect(tv->topLevelItem(0)).height() : 0;
      if (rowH <= 0) rowH = tv->fontMetrics().height() + 4;
      v->setValue(v->value() + static_cast<int>(std::lround(static_cast<double>(dy) / rowH)));
    }
  }
  return TRUE;
}

BOOL EnsureRowVisible(CListCtrl& list, int row) {
  QTreeWidget* tv = treeOf(list);
  if (!tv || row < 0 || row >= tv->topLevelItemCount()) return FALSE;
  QScrollBar* h = tv->horizontalScrollBar();
  // scrollToItem may also move the list sideways, so the old position is put back afterwards.
  const int sideways = h->value();
  tv->scrollToItem(tv->topLevelItem(row), QAbstractItemView::EnsureVisible);
  h->setValue(sideways);
  return TRUE;
}

int ListColumnFormat(const CListCtrl& list, int column) {
  QTreeWidget* tv = treeOf(list);
  if (!tv || column < 0 || column >= tv->columnCount()) return LVCFMT_LEFT;
  const auto a = static_cast<Qt::Alignment>(tv->headerItem()->data(column, Qt::UserRole).toInt());
  if (a & Qt::AlignRight) return LVCFMT_RIGHT;
  if (a & Qt::AlignHCenter) return LVCFMT_CENTER;
  return LVCFMT_LEFT;
}

void WatchListScroll(CListCtrl& list, std::function<void()> fn) {
  QTreeWidget* tv = treeOf(list);
  if (!tv) return;
  // The old hook goes first, which keeps one per list; an empty fn therefore just removes it.
  if (QObject* old = tv->findChild<QObject*>(QStringLiteral("wc-scroll-watch"), Qt::FindDirectChildrenOnly)) delete old;
  if (fn) new ScrollWatch(tv, std::move(fn));
}

void FilterPastes(CEdit& edit, std::function<bool(UINT ch)> accept) {
  auto* le = qobject_cast<QLineEdit*>(edit.widget());
  if (!le) return;
  le->setContextMenuPolicy(Qt::NoContextMenu);
  le->setAcceptDrops(false);
  new PasteFilter(le, std::move(accept));
}

short GetKeyState(int vk) {
  BYTE held = 0;
  if (!KeyPressModifiers(&held)) {
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    if (m & Qt::ShiftModifier) held |= FSHIFT;
    if (m & Qt::ControlModifier) held |= FCONTROL;
    if (m & Qt::AltModifier) held |= FALT;
  }
  BYTE want = vk == static_cast<int>(VK_SHIFT)     ? FSHIFT
              : vk == static_cast<int>(VK_CONTROL) ? FCONTROL
              : vk == static_cast<int>(VK_MENU)    ? FALT
                                                   : 0;
  // As a short this value is negative, so callers may test either the high bit or "< 0". Keys
  // other than the three modifiers give 0.
  return (want && (held & want)) ? static_cast<short>(0x8000) : 0;
}

}  // namespace wc::ui
