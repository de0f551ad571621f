/*
 * Presents a report-style list on a QTreeWidget whose top-level items are the rows. User input
 * arrives in ListHost, which turns clicks, keys and menu requests into notifications or messages
 * for the parent, while CListCtrl's methods read and change the same tree from program code. Both
 * sides share the list's WindowData, which holds the extended style, the selection mark and the
 * flag raised during changes made by code. The header item carries state too: Qt::UserRole keeps a
 * column's alignment for rows inserted later, and Qt::UserRole + 1 tells a named column from the
 * blank one of a fresh list. Columns should therefore be inserted before rows.
 */
#include "platform/ui/listctrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

namespace {

// Gives null when the control has no widget or its widget is not a tree, so callers test the
// result before touching rows.
QTreeWidget* listOf(const CWnd* w) { return qobject_cast<QTreeWidget*>(w->widget()); }

// Sends a click notification with the row and column under the pointer. Off the rows iItem is -1,
// but the column is still worked out from x, falling back to 0 to the right of the last column.
// The event's position is relative to the viewport, so it is mapped to the whole list, header
// included, before it goes into ptAction.
void listActivate(ListHost* self, HWND hwnd, QMouseEvent* e, UINT code) {
  QPoint vp = e->position().toPoint();
  QModelIndex idx = self->indexAt(vp);
  NMITEMACTIVATE nm;
  nm.hdr.code = code;
  nm.iItem = idx.isValid() ? idx.row() : -1;
  nm.iSubItem = idx.isValid() ? idx.column() : self->columnAt(vp.x());
  if (nm.iSubItem < 0) nm.iSubItem = 0;
  QPoint lp = self->viewport()->mapTo(self, vp);
  nm.ptAction = POINT{lp.x(), lp.y()};
  NotifyParent(hwnd, &nm.hdr);
}

// Marks changes made by code for as long as the object lives. It restores the earlier value
// instead of writing false, so an inner guard that ends first leaves the flag raised for the outer
// one. A null WindowData is accepted, but one that is given must outlive the guard.
struct InternalChange {
  explicit InternalChange(WindowData* d) : d_(d) {
    if (d_) {
      was_ = d_->listInternalChange;
      d_->listInternalChange = true;
    }
  }
  ~InternalChange() {
    if (d_) d_->listInternalChange = was_;
  }
  WindowData* d_;
  bool was_ = false;
};

// The list's menu is asked for: the parent hears WM_CONTEXTMENU with the list's
// handle, at the pointer, or at (-1, -1) from the keyboard (the Menu key,
// Shift+F10), as the classic list tells it.
void tellContextMenu(HWND list, bool fromKeyboard, QPoint global) {
  WindowData* d = FindWindowData(list);
  if (!d || !d->parent) return;
  // Each coordinate takes 16 bits. 0xFFFF in both halves reads back as (-1, -1) when the halves
  // are taken as signed, which marks a keyboard request.
  const LPARAM at = fromKeyboard ? MAKELPARAM(0xFFFF, 0xFFFF) : MAKELPARAM(global.x(), global.y());
  CWnd::Dispatch(d->parent, WM_CONTEXTMENU, list, at);
}

}  // namespace

// The handler's verdict comes back through def: when it turns false, Qt never sees the press, so
// the row is neither selected nor made current. The point sent is in list coordinates, as in
// listActivate.
void ListHost::mousePressEvent(QMouseEvent* e) {
  // Forward the press to the list's object first (a subclass may handle it).
  bool def = true;
  if (WindowData* d = FindWindowData(hwnd); d && d->object) {
    QPoint lp = viewport()->mapTo(this, e->position().toPoint());
    UINT msg = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    CWnd::Dispatch(hwnd, msg, 0, MAKELPARAM(lp.x(), lp.y()), &def);
  }
  if (def) QTreeWidget::mousePressEvent(e);
}

void ListHost::mouseReleaseEvent(QMouseEvent* e) {
  // Qt's own handling can run slots that destroy this list. The QPointer notices that, and the
  // handle is copied beforehand so that no member is read from a dead object.
  QPointer<QWidget> guard(this);
  HWND h = hwnd;
  QTreeWidget::mouseReleaseEvent(e);
  if (!guard || !FindWindowData(h)) return;
  if (e->button() == Qt::LeftButton) listActivate(this, h, e, NM_CLICK);
  if (e->button() == Qt::RightButton) listActivate(this, h, e, NM_RCLICK);
}

void ListHost::mouseDoubleClickEvent(QMouseEvent* e) {
  QPointer<QWidget> guard(this);
  HWND h = hwnd;
  QTreeWidget::mouseDoubleClickEvent(e);
  if (!guard || !FindWindowData(h)) return;
  if (e->button() == Qt::LeftButton) listActivate(this, h, e, NM_DBLCLK);
}

// The parent hears LVN_KEYDOWN first, for any key that has a virtual code. Plain Enter and
// Shift+F10 are then consumed here, and everything else goes on to Qt for navigation and
// selection.
void ListHost::keyPressEvent(QKeyEvent* e) {
  QPointer<QWidget> guard(this);
  HWND h = hwnd;
  const UINT vk = VirtualKeyOf(e);
  if (vk) {
    NMLVKEYDOWN nm;
    nm.hdr.code = LVN_KEYDOWN;
    nm.wVKey = static_cast<WORD>(vk);
    NotifyParent(h, &nm.hdr);
  }
  // The parent's LVN_KEYDOWN handler may have closed the window, so nothing below may run until
  // the list is known to exist.
  if (!guard || !FindWindowData(h)) return;
  // The keypad modifier is masked out so that the keypad's Enter counts as plain Enter. With Ctrl,
  // Shift or Alt held the key falls through to Qt.
  if (vk == VK_RETURN && !(e->modifiers() & ~Qt::KeypadModifier)) {
    // Enter is the row's activation, as a double click is.
    NMHDR nm;
    nm.code = NM_RETURN;
    NotifyParent(h, &nm);
    return;
  }
  if (vk == VK_F10 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
    tellContextMenu(h, true, QPoint());
    return;
  }
  QTreeWidget::keyPressEvent(e);
}

void ListHost::contextMenuEvent(QContextMenuEvent* e) {
  // Accepting the event keeps Qt from passing it on to the parent widget, which would ask for a
  // menu a second time.
  e->accept();
  tellContextMenu(hwnd, e->reason() == QContextMenuEvent::Keyboard, e->globalPos());
}

// Claims the keyboard only when the query concerns Enter and somebody handles NM_RETURN. The
// handlers are looked up at each query, so nothing has to be registered in advance. Other
// messages, and Enter without a handler, go to the base class.
LRESULT CListCtrl::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE && wParam == VK_RETURN) {
    WindowData* d = data();
    CWnd* parent = d ? CWnd::FromHandle(d->parent) : nullptr;
    if (parent && parent->HandlesNotify(NM_RETURN, d->id)) return DLGC_WANTALLKEYS;
    if (HandlesReflectedNotify(NM_RETURN)) return DLGC_WANTALLKEYS;
  }
  return CWnd::DefWindowProc(msg, wParam, lParam);
}

// Grid lines are drawn after the row itself so that its background does not cover them.
void ListHost::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QTreeWidget::drawRow(painter, option, index);
  WindowData* d = FindWindowData(hwnd);
  if (!d || !(d->listExStyle & LVS_EX_GRIDLINES)) return;
  painter->save();
  painter->setPen(QColor(208, 208, 208));
  QRect r = option.rect;
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  // Starting at minus the scroll offset keeps the lines under the header's borders. With offset 30
  // and widths 100 and 50, x becomes 70 and then 120, and the lines fall at 69 and 119.
  int x = -header()->offset();
  for (int c = 0; c < columnCount(); ++c) {
    // c counts positions on screen, so it is translated to the column shown there. This keeps the
    // lines right when columns have been dragged into another order.
    x += header()->sectionSize(header()->logicalIndex(c));
    painter->drawLine(x - 1, r.top(), x - 1, r.bottom());
  }
  painter->restore();
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::ListView, "", style, rect, parent, id);
}

// Grows the widget by one column at the end, then shifts headings, widths and cell texts right to
// free position col. A position past the end is pulled back to the end, and the position really
// used is returned, or -1 for a negative col or a missing widget.
int CListCtrl::InsertColumn(int col, const std::string& heading, int format, int width, int) {
  QTreeWidget* tv = listOf(this);
  if (!tv || col < 0) return -1;
  QTreeWidgetItem* hdr = tv->headerItem();
  // A fresh list has one unnamed column; the first InsertColumn names it.
  bool fresh = tv->columnCount() == 1 && hdr->data(0, Qt::UserRole + 1).toInt() == 0;
  int n = fresh ? 0 : tv->columnCount();
  if (col > n) col = n;
  if (!fresh) {
    tv->setColumnCount(n + 1);
    // Runs from right to left so that each column is read before it is overwritten. With 3 columns
    // and col 1, column 3 takes column 2, then column 2 takes column 1.
    for (int c = n; c > col; --c) {
      hdr->setText(c, hdr->text(c - 1));
      hdr->setData(c, Qt::UserRole, hdr->data(c - 1, Qt::UserRole));
      hdr->setData(c, Qt::UserRole + 1, 1);
      tv->setColumnWidth(c, tv->columnWidth(c - 1));
      for (int r = 0; r < tv->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = tv->topLevelItem(r);
        it->setText(c, it->text(c - 1));
        it->setTextAlignment(c, static_cast<Qt::Alignment>(it->textAlignment(c - 1)));
      }
    }
    // Column col still holds the text that was just copied to its right, so it is blanked in every
    // row.
    for (int r = 0; r < tv->topLevelItemCount(); ++r) tv->topLevelItem(r)->setText(col, QString());
  }
  Qt::Alignment a = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
  hdr->setText(col, ToQ(heading));
  hdr->setTextAlignment(col, a | Qt::AlignVCenter);
  // InsertItem reads this role to align the cells of new rows.
  hdr->setData(col, Qt::UserRole, static_cast<int>(a));
  // Marks the column as real. Without this mark a single column would count as none, and the next
  // insertion would overwrite it.
  hdr->setData(col, Qt::UserRole + 1, 1);
  tv->header()->setSectionResizeMode(col, QHeaderView::Interactive);
  tv->setColumnWidth(col, width >= 0 ? width : 100);
  return col;
}

// Shifts the columns after col one place left, then drops the last. With 4 columns and col 1,
// column 1 takes column 2, column 2 takes column 3, and 3 columns remain.
BOOL CListCtrl::DeleteColumn(int col) {
  QTreeWidget* tv = listOf(this);
  if (!tv || col < 0 || col >= GetColumnCount()) return FALSE;
  int n = tv->columnCount();
  QTreeWidgetItem* hdr = tv->headerItem();
  for (int c = col; c + 1 < n; ++c) {
    hdr->setText(c, hdr->text(c + 1));
    hdr->setData(c, Qt::UserRole, hdr->data(c + 1, Qt::UserRole));
    tv->setColumnWidth(c, tv->columnWidth(c + 1));
    for (int r = 0; r < tv->topLevelItemCount(); ++r) tv->topLevelItem(r)->setText(c, tv->topLevelItem(r)->text(c + 1));
  }
  if (n > 1) {
    tv->setColumnCount(n - 1);
  } else {
    // The only column stays in the widget but loses its mark, so GetColumnCount gives 0 and the
    // next InsertColumn reuses it.
    hdr->setText(0, QString());
    hdr->setData(0, Qt::UserRole + 1, 0);
  }
  return TRUE;
}

int CListCtrl::GetColumnCount() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  if (tv->columnCount() == 1 && tv->headerItem()->data(0, Qt::UserRole + 1).toInt() == 0) return 0;
  return tv->columnCount();
}

std::string CListCtrl::GetColumnHeading(int col) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || col < 0 || col >= GetColumnCount()) return {};
  return FromQ(tv->headerItem()->text(col));
}

int CListCtrl::GetColumnWidth(int col) const {
  QTreeWidget* tv = listOf(this);
  return tv && col >= 0 && col < tv->columnCount() ? tv->columnWidth(col) : 0;
}

BOOL CListCtrl::SetColumnWidth(int col, int width) {
  QTreeWidget* tv = listOf(this);
  if (!tv || col < 0 || col >= tv->columnCount()) return FALSE;
  // Qt's resize takes both the cells and the heading into account, so the two autosize values have
  // the same effect.
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) tv->resizeColumnToContents(col);
  else tv->setColumnWidth(col, width);
  return TRUE;
}

int CListCtrl::InsertItem(int index, const std::string& text) {
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.text = text;
  return InsertItem(&item);
}

// Fills the item completely before it joins the tree, then adjusts the selection mark and the
// selection. Returns the row really used: with 5 rows, an iItem of 99 gives row 5. A negative
// iItem is refused with -1.
int CListCtrl::InsertItem(const LVITEM* lv) {
  QTreeWidget* tv = listOf(this);
  WindowData* d = data();
  if (!tv || !lv || lv->iItem < 0) return -1;
  InternalChange guard(d);
  int row = std::min(lv->iItem, tv->topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
  if (lv->mask & LVIF_TEXT) item->setText(0, ToQ(lv->text));
  // The caller's value lives in column 0 under Qt::UserRole, the place GetItemData reads. Without
  // LVIF_PARAM nothing is stored and GetItemData gives 0.
  if (lv->mask & LVIF_PARAM) item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(lv->lParam));
  QTreeWidgetItem* hdr = tv->headerItem();
  for (int c = 0; c < tv->columnCount(); ++c) {
    item->setTextAlignment(c, static_cast<Qt::Alignment>(hdr->data(c, Qt::UserRole).toInt()) | Qt::AlignVCenter);
  }
  if (d && (d->listExStyle & LVS_EX_CHECKBOXES)) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  tv->insertTopLevelItem(row, item);
  // Keeps the mark on the same item when a row goes in at or above it: mark 3 becomes 4 after an
  // insertion at row 1. A mark of -1 is never touched, as row is at least 0.
  if (d && d->selectionMark >= row) ++d->selectionMark;
  // Selection belongs to the view, so it can be set only once the item is in the tree.
  if ((lv->mask & LVIF_STATE) && (lv->stateMask & LVIS_SELECTED) && (lv->state & LVIS_SELECTED)) {
    if (GetStyle() & LVS_SINGLESEL) deselectAllBut(row);
    item->setSelected(true);
  }
  return row;
}

// Raises no internal-change flag of its own; both callers already hold an InternalChange guard.
void CListCtrl::deselectAllBut(int item) {
  QTreeWidget* tv = listOf(this);
  if (!tv) return;
  for (int r = 0; r < tv->topLevelItemCount(); ++r) {
    if (r != item && tv->topLevelItem(r)->isSelected()) tv->topLevelItem(r)->setSelected(false);
  }
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount() || subItem < 0) return FALSE;
  // The minimum of 1 lets column 0 take text even before any column has been named.
  if (subItem >= std::max(1, GetColumnCount())) return FALSE;
  InternalChange guard(data());
  tv->topLevelItem(item)->setText(subItem, ToQ(text));
  return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount() || subItem < 0 || subItem >= tv->columnCount()) return {};
  return FromQ(tv->topLevelItem(item)->text(subItem));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR value) {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  InternalChange guard(data());
  tv->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(value));
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return 0;
  return static_cast<DWORD_PTR>(tv->topLevelItem(item)->data(0, Qt::UserRole).toULongLong());
}

// Taking the item out of the tree hands its ownership to this method, hence the delete.
BOOL CListCtrl::DeleteItem(int item) {
  QTreeWidget* tv = listOf(this);
  WindowData* d = data();
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  InternalChange guard(d);
  delete tv->takeTopLevelItem(item);
  if (d) {
    // The mark follows its item: with mark 4, deleting row 2 makes it 3, and deleting row 4 makes
    // it -1.
    if (d->selectionMark == item) d->selectionMark = -1;
    else if (d->selectionMark > item) --d->selectionMark;
  }
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  QTreeWidget* tv = listOf(this);
  WindowData* d = data();
  if (!tv) return FALSE;
  InternalChange guard(d);
  // Only the rows go; the header keeps its columns, alignments and marks.
  tv->clear();
  if (d) d->selectionMark = -1;
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  QTreeWidget* tv = listOf(this);
  return tv ? tv->topLevelItemCount() : 0;
}

int CListCtrl::GetSelectionMark() const {
  WindowData* d = data();
  return d ? d->selectionMark : -1;
}

// Stores the index without checking it against the row count and returns the previous one.
int CListCtrl::SetSelectionMark(int index) {
  WindowData* d = data();
  if (!d) return -1;
  int prev = d->selectionMark;
  d->selectionMark = index;
  return prev;
}

// Changes only the states named in mask. Item -1 means every row; on an empty list last is then
// -1, the loop does not run and the call still succeeds.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  QTreeWidget* tv = listOf(this);
  if (!tv) return FALSE;
  int first = item, last = item;
  if (item == -1) {
    first = 0;
    last = tv->topLevelItemCount() - 1;
  } else if (item < 0 || item >= tv->topLevelItemCount()) {
    return FALSE;
  }
  InternalChange guard(data());
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL)) {
    // A single-selection list has one selected item at most: selecting one clears
    // the others (each reports its change), and all of them cannot be selected.
    if (item == -1) return FALSE;
    deselectAllBut(item);
  }
  for (int r = first; r <= last; ++r) {
    QTreeWidgetItem* it = tv->topLevelItem(r);
    if (mask & LVIS_SELECTED) it->setSelected(state & LVIS_SELECTED);
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
      // NoUpdate moves the focus without changing which rows are selected.
      tv->selectionModel()->setCurrentIndex(tv->model()->index(r, 0), QItemSelectionModel::NoUpdate);
    }
    if (mask & LVIS_STATEIMAGEMASK) {
      // The check box state is a number starting at bit 12: 0x2000 gives 2, checked, and 0x1000
      // gives 1, unchecked. Zero leaves the box as it is.
      UINT img = (state & LVIS_STATEIMAGEMASK) >> 12;
      if (img) it->setCheckState(0, img == 2 ? Qt::Checked : Qt::Unchecked);
    }
  }
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return 0;
  QTreeWidgetItem* it = tv->topLevelItem(item);
  UINT s = 0;
  if (it->isSelected()) s |= LVIS_SELECTED;
  if (tv->currentItem() == it) s |= LVIS_FOCUSED;
  WindowData* d = data();
  if (d && (d->listExStyle & LVS_EX_CHECKBOXES)) s |= StateImage(it->checkState(0) == Qt::Checked);
  return s & mask;
}

// The search begins after start, so -1 begins at row 0 and passing back each result walks the
// list. With rows 1 and 4 selected, LVNI_SELECTED yields 1, 4, then -1. When both flags are given
// a row must meet both, and with neither the next row is returned.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return -1;
  for (int r = start + 1; r < tv->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = tv->topLevelItem(r);
    if ((flags & LVNI_SELECTED) && !it->isSelected()) continue;
    if ((flags & LVNI_FOCUSED) && tv->currentItem() != it) continue;
    return r;
  }
  return -1;
}

UINT CListCtrl::GetSelectedCount() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  UINT n = 0;
  for (int r = 0; r < tv->topLevelItemCount(); ++r) n += tv->topLevelItem(r)->isSelected() ? 1 : 0;
  return n;
}

// Replaces the whole extended style, so a caller that wants to add one bit must include the old
// ones.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  WindowData* d = data();
  QTreeWidget* tv = listOf(this);
  if (!d || !tv) return 0;
  DWORD prev = d->listExStyle;
  d->listExStyle = exStyle;
  // Rows are touched only when the check box bit really changes; setting the same style again
  // keeps the user's checks.
  if ((prev ^ exStyle) & LVS_EX_CHECKBOXES) {
    InternalChange guard(d);
    for (int r = 0; r < tv->topLevelItemCount(); ++r) {
      QTreeWidgetItem* it = tv->topLevelItem(r);
      if (exStyle & LVS_EX_CHECKBOXES) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
      } else {
        it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
        // Removing the flag only stops the user from toggling the box. Qt draws it as long as a
        // check state is stored, so that is erased as well.
        it->setData(0, Qt::CheckStateRole, QVariant());
      }
    }
  }
  ApplyControlStyle(d);
  return prev;
}

DWORD CListCtrl::GetExtendedStyle() const {
  WindowData* d = data();
  return d ? d->listExStyle : 0;
}

// Goes through SetItemState, so item -1 applies to every row here too.
BOOL CListCtrl::SetCheck(int item, BOOL check) {
  return SetItemState(item, StateImage(check != FALSE), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int item) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  return tv->topLevelItem(item)->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  tv->scrollToItem(tv->topLevelItem(item));
  return TRUE;
}

int CListCtrl::GetTopIndex() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  // Probes just inside the viewport's top left corner. An empty list also gives 0, so the result
  // does not prove that a row exists.
  QModelIndex i = tv->indexAt(QPoint(2, 2));
  return i.isValid() ? i.row() : 0;
}

// Counts whole rows only: a viewport 205 high with rows of 20 gives 10. The first row supplies the
// height, an empty list estimates it from the font, and the result is at least 1.
int CListCtrl::GetCountPerPage() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  int rowH = tv->topLevelItemCount() > 0 ? tv->visualItemRect(tv->topLevelItem(0)).height() : 0;
  if (rowH <= 0) rowH = tv->fontMetrics().height() + 4;
  return std::max(1, tv->viewport()->height() / rowH);
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || !info) return -1;
  QPoint vp = tv->viewport()->mapFrom(tv, QPoint(info->pt.x, info->pt.y));
  QModelIndex idx = tv->indexAt(vp);
  // A point on the header maps to a place above the viewport, so the viewport's bounds are checked
  // as well as the index.
  if (!idx.isValid() || !tv->viewport()->rect().contains(vp)) {
    info->flags = LVHT_NOWHERE;
    info->iItem = -1;
    info->iSubItem = 0;
    return -1;
  }
  info->flags = LVHT_ONITEMLABEL;
  info->iItem = idx.row();
  info->iSubItem = idx.column();
  return idx.row();
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const { return SubItemHitTest(info); }

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = pt;
  int r = SubItemHitTest(&info);
  if (flags) *flags = info.flags;
  return r;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, UINT code, CRect& rc) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount() || subItem < 0 || subItem >= tv->columnCount()) return FALSE;
  QRect r;
  // For column 0, LVIR_BOUNDS means the whole row; any other combination gives just the one cell.
  if (subItem == 0 && code == LVIR_BOUNDS) {
    r = tv->visualItemRect(tv->topLevelItem(item));
  } else {
    r = tv->visualRect(tv->model()->index(item, subItem));
  }
  QPoint off = tv->viewport()->mapTo(tv, QPoint(0, 0));
  r.translate(off);
  // QRect::right() is the last pixel inside, while CRect's right edge lies one past it. Left 10
  // and width 50 must give 60, not 59, so the edges are built from width and height.
  rc = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return TRUE;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rc, UINT code) const {
  CRect r;
  // Any code but LVIR_LABEL is treated as the whole row. On failure the caller's rectangle is left
  // unchanged.
  if (!rc || !GetSubItemRect(item, 0, code == LVIR_LABEL ? LVIR_LABEL : LVIR_BOUNDS, r)) return FALSE;
  *rc = r;
  return TRUE;
}

int CListCtrl::GetStringWidth(const std::string& text) const {
  QWidget* w = widget();
  return w ? w->fontMetrics().horizontalAdvance(ToQ(text)) : 0;
}

// The range is ignored: the whole viewport is scheduled for repainting, which Qt does later from
// the event loop.
BOOL CListCtrl::RedrawItems(int, int) {
  if (QTreeWidget* tv = listOf(this)) tv->viewport()->update();
  return TRUE;
}

}  // namespace wc::ui
