// What a user does to a list control, as the tests do it: a double-click on a
// row (the row chosen, then NM_DBLCLK to the list's parent), and finding a row
// by a column's text.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

namespace wc::test {

// Selects `row` (a negative row selects nothing, as a click below the last row)
// and sends the double-click the list `id` tells `parent`.
inline void DoubleClickRow(CWnd& parent, CListCtrl& list, int id, int row) {
  if (row >= 0) {
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetSelectionMark(row);
  }
  NMITEMACTIVATE nm{};
  nm.hdr.hwndFrom = list.GetSafeHwnd();
  nm.hdr.idFrom = static_cast<UINT_PTR>(id);
  nm.hdr.code = NM_DBLCLK;
  nm.iItem = row;
  parent.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&nm));
}

// The first row whose `column` reads `text`, or -1.
inline int RowWith(CListCtrl& list, int column, const std::string& text) {
  for (int r = 0; r < list.GetItemCount(); ++r)
    if (list.GetItemText(r, column) == text) return r;
  return -1;
}

// The first column of every row, top to bottom.
inline std::vector<std::string> ListItems(CListCtrl& list) {
  std::vector<std::string> out;
  for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, 0));
  return out;
}

}  // namespace wc::test
