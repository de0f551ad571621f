/*
 * Turns clicks and keys on a list view into in-place edits of its cells. Each way in ends at
 * EditCell, which asks the column's kind and has PlaceOverCell scroll the cell into view before an
 * editor window is created over it. The editor's text comes back later as an end-of-label-edit
 * notification, and only that handler writes it into the cell. Moving the focus to the list is
 * what ends an open edit, so the focus has to move before the next editor opens.
 */
#include "controls/CellEditList.h"

#include <algorithm>

#include "controls/ChoiceCellCombo.h"
#include "controls/HexCellEdit.h"
#include "platform/ui/celledit.h"

CCellEditList::CCellEditList() {
  ON_NOTIFY_REFLECT(NM_CLICK, &CCellEditList::OnClick);
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CCellEditList::OnEndLabelEdit);
  ON_NOTIFY_REFLECT(LVN_KEYDOWN, &CCellEditList::OnListKeyDown);
  ON_NOTIFY_REFLECT(NM_RETURN, &CCellEditList::OnReturn);
}

CCellEditList::~CCellEditList() {
  // The scroll hook is tied to the window, so there is nothing to take off when no window is
  // attached.
  if (m_hWnd) WatchListScroll(*this, nullptr);
}

void CCellEditList::PreSubclassWindow() {
  const HWND self = m_hWnd;
  // The hook finds the list by its handle, so it does nothing once this object let go.
  WatchListScroll(*this, [self] {
    if (auto* list = dynamic_cast<CCellEditList*>(CWnd::FromHandle(self))) list->OnScrolled();
  });
}

void CCellEditList::OnScrolled() {
  CWnd* editor = GetEditor();
  // An editor without the focus is not the one being typed in, so a scroll then leaves the focus
  // where it is. An open drop-down list is spared too, or scrolling would close it during a
  // choice.
  if (!editor || CWnd::GetFocus() != editor) return;
  auto* combo = dynamic_cast<CComboBox*>(editor);
  if (combo && combo->GetDroppedState()) return;
  SetFocus();
}

CWnd* CCellEditList::GetEditor() const { return m_hEditor ? CWnd::FromHandle(m_hEditor) : nullptr; }

void CCellEditList::OnClick(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  const auto* nm = reinterpret_cast<NMITEMACTIVATE*>(hdr);
  // Taking the focus first ends an edit still open in another cell, before the new editor replaces
  // its handle in m_hEditor.
  if (CWnd::GetFocus() != this) SetFocus();
  EditCell(nm->iItem, nm->iSubItem);
}

CWnd* CCellEditList::EditCell(int row, int column) {
  // A click beside the items arrives with row -1 and stops here.
  if (row < 0 || column < 0 || column >= GetColumnCount()) return nullptr;
  switch (ColumnKind(column)) {
    case COLUMN_CHOICE:
      return OpenChoiceEditor(row, column);
    case COLUMN_READ_ONLY:
      return nullptr;
    default:
      if (column == kMacColumn) m_nTypingLimit = kMacTypingLimit;
      return OpenTextEditor(row, column);
  }
}

BOOL CCellEditList::PlaceOverCell(int row, int column, CRect* bounds) {
  if (!EnsureRowVisible(*this, row)) return FALSE;
  CRect cell;
  if (!GetSubItemRect(row, column, LVIR_BOUNDS, cell)) return FALSE;
  const CRect client = ListClientRect(*this);
  // With a client area from 0 to 300, a cell starting at 340 scrolls the list by 340 and one
  // starting at -40 by -40, which brings the left edge to 0 where the scroll range allows.
  if (cell.left < client.left || cell.left > client.right) {
    ScrollList(*this, cell.left - client.left, 0);
    // Read again: the scroll stops at the end of the columns.
    if (!GetSubItemRect(row, column, LVIR_BOUNDS, cell)) return FALSE;
  }
  // A 100 wide column starting at 250 in a client area ending at 300 gets an editor from 250 to
  // 300.
  cell.right = std::min<LONG>(cell.left + GetColumnWidth(column), client.right);
  *bounds = cell;
  return TRUE;
}

CWnd* CCellEditList::OpenTextEditor(int row, int column) {
  CRect bounds;
  if (!PlaceOverCell(row, column, &bounds)) return nullptr;
  const int format = ListColumnFormat(*this, column);
  const DWORD align = format == LVCFMT_RIGHT ? ES_RIGHT : format == LVCFMT_CENTER ? ES_CENTER : ES_LEFT;
  auto* editor = new CHexCellEdit(row, column, GetItemText(row, column), kMacColumn);
  if (!editor->Create(WS_BORDER | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, bounds, this, IDC_TEXT_EDITOR)) {
    delete editor;
    return nullptr;
  }
  editor->SetLimitText(m_nTypingLimit);
  SetAccessibleName(editor, GetColumnHeading(column));
  m_hEditor = editor->m_hWnd;
  return editor;
}

CWnd* CCellEditList::OpenChoiceEditor(int row, int column) {
  CRect bounds;
  if (!PlaceOverCell(row, column, &bounds)) return nullptr;
  // Height() is read before bottom changes, so it is still one row: a cell from 40 to 60 gives 40
  // + 31 * 20 = 660.
  bounds.bottom = bounds.top + kChoiceRows * bounds.Height();
  auto* combo = new CChoiceCellCombo(row, column, m_choices);
  if (!combo->CreateEx(WS_EX_CLIENTEDGE, "COMBOBOX", "",
                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST, bounds, this,
                       IDC_CHOICE_EDITOR)) {
    delete combo;
    return nullptr;
  }
  m_hEditor = combo->m_hWnd;
  SetAccessibleName(combo, GetColumnHeading(column));
  // The cell's entry is chosen before the list drops, so the dropped list shows it marked.
  combo->SetCurSel(combo->FindStringExact(-1, GetItemText(row, column)));
  combo->ShowDropDown(TRUE);
  return combo;
}

void CCellEditList::OnEndLabelEdit(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  const auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
  const LVITEM& item = info->item;
  if (item.iItem == -1 || !item.hasText) return;  // a cancelled edit changes nothing
  SetItemText(item.iItem, item.iSubItem, item.text);
  // Writing the first column again redraws the whole row.
  if (item.iSubItem != 0) SetItemText(item.iItem, 0, GetItemText(item.iItem, 0).substr(0, 15));
}

int CCellEditList::NextEditableColumn(int column, bool backwards) const {
  const int count = GetColumnCount();
  // Starting from -1 forwards tests column 0 first; going backwards from column 0 starts at -1 and
  // ends at once with no match.
  for (int c = backwards ? column - 1 : column + 1; c >= 0 && c < count; c += backwards ? -1 : 1)
    if (ColumnKind(c) != COLUMN_READ_ONLY) return c;
  return -1;
}

CWnd* CCellEditList::EditMarkedRow() {
  const int mark = GetSelectionMark();
  // The mark is checked against the item count as well, so one beyond the last row opens nothing.
  if (mark < 0 || mark >= GetItemCount()) return nullptr;
  const int column = NextEditableColumn(-1, false);
  if (column < 0) return nullptr;
  return EditCell(mark, column);
}

CWnd* CCellEditList::EditNextCell(int row, int column, bool backwards) {
  const int next = NextEditableColumn(column, backwards);
  // Checked before the focus moves: with no further editable cell the current edit is left
  // untouched and the caller gets nullptr.
  if (next < 0) return nullptr;
  // The focus back on the list ends the open edit, which writes its cell.
  SetFocus();
  return EditCell(row, next);
}

void CCellEditList::OnReturn(NMHDR*, LRESULT* result) {
  *result = 0;
  EditMarkedRow();
}

void CCellEditList::OnListKeyDown(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  const auto* key = reinterpret_cast<NMLVKEYDOWN*>(hdr);
  if (key->wVKey == VK_F2) {
    EditMarkedRow();
    return;
  }
  if (key->wVKey != VK_DELETE) return;
  const int mark = GetSelectionMark();
  if (mark != -1) DeleteItem(mark);
}
