// Drop-down lists and combo boxes with an edit.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

namespace wc::ui {

class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text);  // -1: at the end
  int DeleteString(UINT index);  // remaining count, or CB_ERR
  void ResetContent();
  int SetCurSel(int index);  // index, or CB_ERR (also when clearing with -1)
  int GetCurSel() const;
  int GetCount() const;
  int GetLBText(int index, std::string& out) const;  // length, or CB_ERR
  std::string GetLBText(int index) const;
  int GetLBTextLen(int index) const;
  int FindStringExact(int startAfter, const std::string& text) const;
  int SelectString(int startAfter, const std::string& prefix);
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  int SetItemHeight(int index, UINT height);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  BOOL LimitText(int max);
};

}  // namespace wc::ui
