/*
 * Maps the tab-control calls onto the QTabBar behind the window; each method casts widget() afresh
 * and answers -1, 0 or FALSE when there is no such bar.
 */
#include "platform/ui/tabctrl.h"

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

int CTabCtrl::InsertItem(int index, const std::string& text) {
  auto* tb = qobject_cast<QTabBar*>(widget());
  return tb ? tb->insertTab(index, ToQ(text)) : -1;
}
int CTabCtrl::GetItemCount() const {
  auto* tb = qobject_cast<QTabBar*>(widget());
  return tb ? tb->count() : 0;
}
int CTabCtrl::GetCurSel() const {
  auto* tb = qobject_cast<QTabBar*>(widget());
  return tb ? tb->currentIndex() : -1;
}
int CTabCtrl::SetCurSel(int index) {
  auto* tb = qobject_cast<QTabBar*>(widget());
  if (!tb || index < 0 || index >= tb->count()) return -1;
  int prev = tb->currentIndex();
  // QTabBar emits currentChanged when its index moves; blocked here, a selection made by code
  // raises no signal.
  QSignalBlocker block(tb);
  tb->setCurrentIndex(index);
  return prev;
}
BOOL CTabCtrl::DeleteAllItems() {
  auto* tb = qobject_cast<QTabBar*>(widget());
  if (!tb) return FALSE;
  while (tb->count() > 0) tb->removeTab(0);
  return TRUE;
}

}  // namespace wc::ui
