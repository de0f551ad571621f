/*
 * Carries the classic combo box calls over to a QComboBox. Qt picks a current item by itself after
 * some insertions and removals, so the methods that add or delete items set the selection right
 * afterwards. ComboHost keeps the dropped flag that GetDroppedState reads and tells the parent
 * when the list opens and closes.
 */
#include "platform/ui/combobox.h"

#include <QAbstractItemView>
#include <functional>

#include "platform/base/strutil.h"
#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

namespace {

QComboBox* comboOf(const CWnd* w) { return qobject_cast<QComboBox*>(w->widget()); }

// The first item, from the one after startAfter (from the top when startAfter is
// -1 or past the end) round to the one before it, whose text matches; CB_ERR when
// none does.
int findItem(const QComboBox* cb, int startAfter, const std::function<bool(const std::string&)>& matches) {
  if (!cb || cb->count() == 0) return CB_ERR;
  int n = cb->count();
  int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    // With 4 items and startAfter 2 the order is 3, 0, 1, 2, so the item at startAfter itself is
    // tried last.
    int i = (first + k) % n;
    if (matches(FromQ(cb->itemText(i)))) return i;
  }
  return CB_ERR;
}

}  // namespace

void ComboHost::showPopup() {
  if (WindowData* d = FindWindowData(hwnd)) {
    // Flag and notification come before the list opens, so a CBN_DROPDOWN handler can still fill
    // it and already sees it as dropped.
    d->dropped = true;
    NotifyParentCommand(hwnd, CBN_DROPDOWN);
  }
  QComboBox::showPopup();
}

void ComboHost::hidePopup() {
  QComboBox::hidePopup();
  // hidePopup can be called with no list open, as ShowDropDown(FALSE) may do; the flag keeps
  // CBN_CLOSEUP to one for each opening.
  if (WindowData* d = FindWindowData(hwnd); d && d->dropped) {
    d->dropped = false;
    NotifyParentCommand(hwnd, CBN_CLOSEUP);
  }
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::ComboBox, "", style, rect, parent, id);
}

int CComboBox::AddString(const std::string& text) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  int at = cb->count();
  if (GetStyle() & CBS_SORT) {
    for (int i = 0; i < cb->count(); ++i) {
      // The new item goes before the first greater one, so texts that differ only in case keep
      // their order of arrival: "Pear" added to "apple", "pear" lands at 2.
      if (wc::CompareNoCase(FromQ(cb->itemText(i)), text) > 0) {
        at = i;
        break;
      }
    }
  }
  cb->insertItem(at, ToQ(text));
  if (cb->count() == 1 && at == 0) cb->setCurrentIndex(-1);  // adding selects nothing
  return at;
}

int CComboBox::InsertString(int index, const std::string& text) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  // The position is taken as given, even with CBS_SORT; an index equal to the count also appends.
  if (index < 0) index = cb->count();
  if (index > cb->count()) return CB_ERR;
  int sel = cb->currentIndex();
  cb->insertItem(index, ToQ(text));
  // Qt selects the first item put into an empty box; a box without a selection must stay without
  // one.
  if (sel < 0) cb->setCurrentIndex(-1);
  return index;
}

int CComboBox::DeleteString(UINT index) {
  QComboBox* cb = comboOf(this);
  if (!cb || static_cast<int>(index) >= cb->count()) return CB_ERR;
  int sel = cb->currentIndex();
  cb->removeItem(static_cast<int>(index));
  // Qt would move on to a neighbouring item, but deleting the selected item must leave nothing
  // selected.
  if (sel == static_cast<int>(index)) cb->setCurrentIndex(-1);
  return cb->count();
}

void CComboBox::ResetContent() {
  if (QComboBox* cb = comboOf(this)) cb->clear();
}

int CComboBox::SetCurSel(int index) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  if (index < 0 || index >= cb->count()) {
    cb->setCurrentIndex(-1);
    return CB_ERR;
  }
  cb->setCurrentIndex(index);
  return index;
}

int CComboBox::GetCurSel() const {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  return cb->currentIndex() < 0 ? CB_ERR : cb->currentIndex();
}

int CComboBox::GetCount() const {
  QComboBox* cb = comboOf(this);
  return cb ? cb->count() : CB_ERR;
}

int CComboBox::GetLBText(int index, std::string& out) const {
  QComboBox* cb = comboOf(this);
  if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
  // out is written only on success, and the length returned is that of the converted std::string,
  // not of the QString.
  out = FromQ(cb->itemText(index));
  return static_cast<int>(out.size());
}

std::string CComboBox::GetLBText(int index) const {
  std::string s;
  GetLBText(index, s);
  // A bad index gives an empty string, just like an empty item; the other overload tells them
  // apart.
  return s;
}

int CComboBox::GetLBTextLen(int index) const {
  std::string s;
  return GetLBText(index, s);
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
  return findItem(comboOf(this), startAfter, [&](const std::string& item) { return wc::EqualsNoCase(item, text); });
}

int CComboBox::SelectString(int startAfter, const std::string& prefix) {
  QComboBox* cb = comboOf(this);
  std::string p = wc::ToLowerAscii(prefix);
  // rfind from position 0 can match only at the start, which makes it a prefix test; an empty
  // prefix matches the first item tried.
  int i = findItem(cb, startAfter, [&](const std::string& item) { return wc::ToLowerAscii(item).rfind(p, 0) == 0; });
  // A failed search leaves the selection as it was.
  if (i != CB_ERR) cb->setCurrentIndex(i);
  return i;
}

int CComboBox::SetItemData(int index, DWORD_PTR value) {
  QComboBox* cb = comboOf(this);
  if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
  cb->setItemData(index, QVariant::fromValue<qulonglong>(value));
  return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  QComboBox* cb = comboOf(this);
  // CB_ERR becomes a value with all bits set, so data stored with that value looks the same as a
  // failure. An item without data reads as 0.
  if (!cb || index < 0 || index >= cb->count()) return static_cast<DWORD_PTR>(CB_ERR);
  return static_cast<DWORD_PTR>(cb->itemData(index).toULongLong());
}

int CComboBox::SetItemHeight(int, UINT height) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  // The index is ignored: the style sheet applies to all rows of the list and replaces the view's
  // earlier one.
  cb->view()->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(height));
  return 0;
}

void CComboBox::ShowDropDown(BOOL show) {
  QComboBox* cb = comboOf(this);
  if (!cb) return;
  if (show) cb->showPopup();
  else cb->hidePopup();
}

BOOL CComboBox::GetDroppedState() const {
  WindowData* d = data();
  return d && d->dropped ? TRUE : FALSE;
}

BOOL CComboBox::LimitText(int max) {
  QComboBox* cb = comboOf(this);
  if (!cb || !cb->lineEdit()) return FALSE;
  // Zero or less puts back 32767, the default limit of QLineEdit. A drop-down list without an edit
  // returns FALSE.
  cb->lineEdit()->setMaxLength(max <= 0 ? 32767 : max);
  return TRUE;
}

}  // namespace wc::ui
