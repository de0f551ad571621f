// A report-view list whose cells are edited in place: a click on a cell opens a
// small editor exactly over it, a hexadecimal text editor (CHexCellEdit) or a
// drop-down list of fixed choices (CChoiceCellCombo), as the owner's column-kind
// rule decides. The editors hand their text back with the list view's own
// end-of-label-edit notification, which comes back to this list reflected and
// is written into the cell. The Delete key removes the marked row from the view.
//
// The keyboard's way to what a click does: Enter or F2 on the list opens the
// editor of the marked row's first editable cell, and Tab (Shift+Tab) in a text
// editor ends the edit and opens the row's next (previous) editable cell, or
// leaves the list when there is none.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

class CCellEditList : public CListCtrl {
 public:
  // What the column-kind rule answers for a column.
  enum : int { COLUMN_TEXT = 0, COLUMN_CHOICE = 1, COLUMN_READ_ONLY = 2 };
  // Control ids of the two editors (children of the list).
  enum : UINT { IDC_TEXT_EDITOR = 4660, IDC_CHOICE_EDITOR = 4661 };
  // The column whose twelve typed digits become six dash-separated pairs; its
  // editor takes at most twelve characters.
  static constexpr int kMacColumn = 1;
  static constexpr UINT kMacTypingLimit = 12;
  // The choice editor's height in row heights, room for its dropped list.
  static constexpr int kChoiceRows = 31;

  CCellEditList();
  ~CCellEditList() override;

  // Set by the owner before the first click; without one every column takes text.
  void SetColumnKindRule(std::function<int(int column)> rule) { m_kindRule = std::move(rule); }
  int ColumnKind(int column) const { return m_kindRule ? m_kindRule(column) : COLUMN_TEXT; }
  // The texts the choice editor offers, in order.
  void SetChoices(std::vector<std::string> choices) { m_choices = std::move(choices); }
  const std::vector<std::string>& GetChoices() const { return m_choices; }
  // The typing limit given to each new text editor (0: none).
  UINT GetTypingLimit() const { return m_nTypingLimit; }

  // Opens the editor the column's kind asks for over the cell, as a click on it
  // does (without taking the focus first). nullptr when the column is read-only or
  // the row cannot be shown.
  CWnd* EditCell(int row, int column);
  // The editor opened last while its window exists (an ended choice editor stays
  // until its posted close runs), else nullptr.
  CWnd* GetEditor() const;
  // Enter and F2: the editor of the marked row's first editable cell (nullptr when
  // no row is marked or no column takes an edit).
  CWnd* EditMarkedRow();
  // The editable column after (before, when backwards) column in the row, or -1.
  int NextEditableColumn(int column, bool backwards) const;
  // Tab in the editor of (row, column): that edit ends as on leaving it and the
  // next (previous) editable cell of the row opens. nullptr when there is none.
  CWnd* EditNextCell(int row, int column, bool backwards);

  // Where an editor goes over (row, column), in the list's coordinates: the row is
  // made fully visible, the list scrolls sideways when the cell's left edge lies
  // outside the client area, and the right edge is the left edge plus the column
  // width, not beyond the client area. FALSE when the row cannot be shown.
  BOOL PlaceOverCell(int row, int column, CRect* bounds);

 protected:
  void PreSubclassWindow() override;

 private:
  void OnClick(NMHDR* hdr, LRESULT* result);
  void OnEndLabelEdit(NMHDR* hdr, LRESULT* result);
  void OnListKeyDown(NMHDR* hdr, LRESULT* result);
  void OnReturn(NMHDR* hdr, LRESULT* result);
  CWnd* OpenTextEditor(int row, int column);
  CWnd* OpenChoiceEditor(int row, int column);
  // A scroll moves the cells under an open editor: the editor ends as on a click
  // elsewhere.
  void OnScrolled();

  std::function<int(int)> m_kindRule;
  std::vector<std::string> m_choices;
  UINT m_nTypingLimit = 0;
  HWND m_hEditor = 0;
};
