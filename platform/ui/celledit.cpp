/*
 * Reaches through a CListCtrl to its QTreeWidget for geometry, scrolling and column alignment.
 * ScrollList and EnsureRowVisible move the scroll bars, and their valueChanged signal runs the
 * hook set by WatchListScroll, so an editor hears those moves as it hears the user's. GetKeyState
 * uses no list.
 */
#include "platform/ui/celledit.h"

#include <QGuiApplication>
#include <QHeaderView>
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
    setObjectName(QStringLiteral("wc-scroll-watch"));
    for (QScrollBar* bar : {tree->horizontalScrollBar(), tree->verticalScrollBar()}) {
      // The watcher is the context of the connection, so deleting it also disconnects the hook.
      QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int) {
        if (fn_) fn_();
      });
    }
  }

 private:
  std::function<void()> fn_;
};

}  // namespace

CRect ListClientRect(const CListCtrl& list) {
  QTreeWidget* tv = treeOf(list);
  if (!tv) return CRect();
  const QRect vp = tv->viewport()->geometry();
  // Both geometries are in the tree's own coordinates. With the header at 1 and the rows from 21,
  // the rectangle starts at 1, or at the viewport's top when the header is hidden.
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
      int rowH = tv->topLevelItemCount() > 0 ? tv->visualItemRect(tv->topLevelItem(0)).height() : 0;
      if (rowH <= 0) rowH = tv->fontMetrics().height() + 4;
      // In this mode the bar counts rows. With rows 20 high, dy 30 is 1.5 and moves two rows,
      // while dy 9 is 0.45 and moves none.
      v->setValue(v->value() + static_cast<int>(std::lround(static_cast<double>(dy) / rowH)));
    }
  }
  return TRUE;
}

BOOL EnsureRowVisible(CListCtrl& list, int row) {
  QTreeWidget* tv = treeOf(list);
  if (!tv || row < 0 || row >= tv->topLevelItemCount()) return FALSE;
  QScrollBar* h = tv->horizontalScrollBar();
  const int sideways = h->value();
  tv->scrollToItem(tv->topLevelItem(row), QAbstractItemView::EnsureVisible);
  // scrollToItem may also move the list sideways, so the saved position is put back.
  h->setValue(sideways);
  return TRUE;
}

int ListColumnFormat(const CListCtrl& list, int column) {
  QTreeWidget* tv = treeOf(list);
  if (!tv || column < 0 || column >= tv->columnCount()) return LVCFMT_LEFT;
  // The alignment is kept in the header item's user data; a column with none stored reads as 0 and
  // counts as left.
  const auto a = static_cast<Qt::Alignment>(tv->headerItem()->data(column, Qt::UserRole).toInt());
  if (a & Qt::AlignRight) return LVCFMT_RIGHT;
  if (a & Qt::AlignHCenter) return LVCFMT_CENTER;
  return LVCFMT_LEFT;
}

void WatchListScroll(CListCtrl& list, std::function<void()> fn) {
  QTreeWidget* tv = treeOf(list);
  if (!tv) return;
  // The old hook goes before the new one is made, so fn never runs twice per change; an empty fn
  // just removes the hook.
  if (QObject* old = tv->findChild<QObject*>(QStringLiteral("wc-scroll-watch"), Qt::FindDirectChildrenOnly)) delete old;
  if (fn) new ScrollWatch(tv, std::move(fn));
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
  // The cast makes the result negative, so testing the sign or the high bit works; other keys
  // always give 0.
  return (want && (held & want)) ? static_cast<short>(0x8000) : 0;
}

}  // namespace wc::ui
