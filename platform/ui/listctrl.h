// The list view (report view and its columns, selection, check boxes, hit tests).
#pragma once

#include <string>

#include "platform/ui/wnd.h"

namespace wc::ui {

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Enter on the list is the list's (it tells its parent NM_RETURN) when the parent
  // acts on NM_RETURN from it, or the list itself does (reflected); otherwise the
  // dialog manager has it.
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int InsertColumn(int col, const std::string& heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const;
  // The column's heading as shown (empty for a column that does not exist).
  std::string GetColumnHeading(int col) const;
  int GetColumnWidth(int col) const;
  BOOL SetColumnWidth(int col, int width);
  int InsertItem(int index, const std::string& text);
  int InsertItem(const LVITEM* item);
  BOOL SetItemText(int item, int subItem, const std::string& text);
  std::string GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  // The selection mark: the item the last selection started from (-1: none).
  int GetSelectionMark() const;
  int SetSelectionMark(int index);
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  int GetNextItem(int start, UINT flags) const;
  UINT GetSelectedCount() const;
  DWORD SetExtendedStyle(DWORD exStyle);
  DWORD GetExtendedStyle() const;
  BOOL SetCheck(int item, BOOL check = TRUE);
  BOOL GetCheck(int item) const;
  BOOL EnsureVisible(int item, BOOL partialOk);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  // Hit tests and rectangles in the list's client coordinates (the header included).
  int HitTest(LVHITTESTINFO* info) const;
  int HitTest(CPoint pt, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info) const;
  BOOL GetItemRect(int item, LPRECT rc, UINT code) const;
  BOOL GetSubItemRect(int item, int subItem, UINT code, CRect& rc) const;
  int GetStringWidth(const std::string& text) const;
  BOOL RedrawItems(int first, int last);

 private:
  void deselectAllBut(int item);
};

}  // namespace wc::ui
