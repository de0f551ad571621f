// The standard controls. Each class works on the control its object is bound to:
// the control a dialog template created (GetDlgItem returns it with this class),
// or one bound by DDX_Control / SubclassDlgItem, or one made with Create.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wnd.h"

namespace wc::ui {

class CStatic : public CWnd {
 public:
  BOOL Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HBITMAP SetBitmap(HBITMAP bmp);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  // Owner-drawn statics (SS_OWNERDRAW) paint here.
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
};

class CButton : public CWnd {
 public:
  BOOL Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // Owner-drawn buttons (BS_OWNERDRAW) paint here; the default does nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  // Presses the button as a click would (BN_CLICKED to the parent; check boxes
  // and radio buttons change their state first).
  void Click();
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetLimitText(UINT max);
  void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
  UINT GetLimitText() const;
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const std::string& text, BOOL canUndo = FALSE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  void SetPasswordChar(char ch);
  int GetLineCount() const;
};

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

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int InsertColumn(int col, const std::string& heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const;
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

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);  // the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int step_ = 10;
};

// Up-down arrows, attached to a buddy edit that shows the value (UDS_SETBUDDYINT).
class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(int lower, int upper);
  void SetRange32(int lower, int upper) { SetRange(lower, upper); }
  void GetRange(int& lower, int& upper) const;
  DWORD GetRange() const;
  int SetPos(int pos);
  int GetPos() const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  int SetBase(int base);
};

class CTabCtrl : public CWnd {
 public:
  int InsertItem(int index, const std::string& text);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  BOOL DeleteAllItems();
};

// Tooltips of a window's controls.
class CToolTipCtrl : public CWnd {
 public:
  CToolTipCtrl();
  ~CToolTipCtrl() override;
  BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL AddTool(CWnd* tool, const std::string& text, LPCRECT rect = nullptr, UINT_PTR id = 0);
  BOOL AddTool(CWnd* tool, UINT textResourceId, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* tool, UINT_PTR id = 0);
  void UpdateTipText(const std::string& text, CWnd* tool, UINT_PTR id = 0);
  std::string GetText(CWnd* tool, UINT_PTR id = 0) const;
  void Activate(BOOL activate);
  BOOL IsActive() const { return active_; }
  int GetToolCount() const { return static_cast<int>(tools_.size()); }
  // Tooltips follow the mouse on their own; kept for code that relays events.
  void RelayEvent(MSG*) {}
  void SetDelayTime(UINT) {}
  int SetMaxTipWidth(int width);

 private:
  void apply();
  struct Tool {
    HWND hwnd;
    UINT_PTR id;
    std::string text;
  };
  std::vector<Tool> tools_;
  bool active_ = true;
  int maxWidth_ = -1;
};

}  // namespace wc::ui
