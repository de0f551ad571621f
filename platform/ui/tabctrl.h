// The tab control (a row of tabs; the pages under it are the program's own).
#pragma once

#include <string>

#include "platform/ui/wnd.h"

namespace wc::ui {

class CTabCtrl : public CWnd {
 public:
  int InsertItem(int index, const std::string& text);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  BOOL DeleteAllItems();
};

}  // namespace wc::ui
