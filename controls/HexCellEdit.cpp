#include "controls/HexCellEdit.h"

#include <algorithm>

#include "controls/CellEditList.h"
#include "platform/ui/celledit.h"

CHexCellEdit::CHexCellEdit(int row, int column, std::string initialText, int macColumn)
    : m_nRow(row), m_nColumn(column), m_strInitial(std::move(initialText)), m_nMacColumn(macColumn) {
  ON_CONTROL_REFLECT(EN_CHANGE, [this] { Widen(); });
}

bool CHexCellEdit::IsHexDigit(UINT ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

std::string CHexCellEdit::WithDashes(const std::string& text) {
  if (text.size() != 12) return text;
  std::string out = text;
  for (std::size_t at : {2u, 5u, 8u, 11u, 14u}) out.insert(at, 1, '-');
  return out;
}

int CHexCellEdit::OnCreate() {
  if (CWnd* list = GetParent()) SetFont(list->GetFont());
  std::string text = m_strInitial;
  if (m_nColumn == m_nMacColumn) text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  SetWindowText(text);
  // Whatever is pasted passes the same filter as typing.
  wc::ui::FilterPastes(*this, &CHexCellEdit::IsHexDigit);
  SetFocus();
  SetSel(0, 0);
  return 0;
}

int CHexCellEdit::NextCellColumn() const {
  auto* list = dynamic_cast<CCellEditList*>(GetParent());
  const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  return list ? list->NextEditableColumn(m_nColumn, backwards) : -1;
}

LRESULT CHexCellEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Enter, Escape, Delete and every key with Ctrl are the editor's own, not the
  // dialog's; so is Tab while the row has another cell to edit that way.
  if (msg == WM_GETDLGCODE &&
      (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_DELETE || (GetKeyState(VK_CONTROL) & 0x8000) ||
       (wParam == VK_TAB && NextCellColumn() >= 0))) {
    return DLGC_WANTALLKEYS;
  }
  if (msg == WM_KEYDOWN && wParam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000) && NextCellColumn() >= 0) {
    auto* list = dynamic_cast<CCellEditList*>(GetParent());
    const int row = m_nRow, column = m_nColumn;
    const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // This editor ends (and goes) on the way.
    list->EditNextCell(row, column, backwards);
    return 0;
  }
  return CEdit::WindowProc(msg, wParam, lParam);
}

void CHexCellEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
  CWnd* list = GetParent();
  switch (ch) {
    case 0x1B:  // Escape: the cell keeps its text
      m_bCancelled = TRUE;
      if (list) list->SetFocus();
      return;
    case '\r':
    case '\n':
      if (list) list->SetFocus();
      return;
    case '\b':
    case '\t':  // moves the focus on, which ends the edit
    case 0x7F:  // Delete travels as a character here; it edits as the key does
      CEdit::OnChar(ch, repeat, flags);
      return;
    default:
      // Any other character, control characters (cut) included, is dropped; a
      // paste never arrives here (FilterPastes takes it).
      if (IsHexDigit(ch)) CEdit::OnChar(ch, repeat, flags);
      return;
  }
}

void CHexCellEdit::Widen() {
  auto* list = dynamic_cast<CListCtrl*>(GetParent());
  if (!list || !m_hWnd) return;
  const int width = list->GetStringWidth(GetWindowText()) + 5;
  CRect client;
  GetClientRect(&client);
  if (width <= client.Width()) return;
  CRect placed;
  GetWindowRect(&placed);
  list->ScreenToClient(&placed);
  const LONG right = std::min<LONG>(placed.left + width, ListClientRect(*list).right);
  if (right > placed.right) MoveWindow(placed.left, placed.top, right - placed.left, placed.Height());
}

void CHexCellEdit::OnKillFocus(CWnd* newWnd) {
  CEdit::OnKillFocus(newWnd);
  EndEdit();
}

void CHexCellEdit::EndEdit() {
  if (m_bEnded) return;
  m_bEnded = TRUE;
  std::string text = GetWindowText();
  if (m_nColumn == m_nMacColumn) text = WithDashes(text);
  CWnd* list = GetParent();
  CWnd* owner = list ? list->GetParent() : nullptr;
  if (owner) {
    NMLVDISPINFO info;
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = m_nRow;
    info.item.iSubItem = m_nColumn;
    info.item.hasText = !m_bCancelled;
    if (!m_bCancelled) info.item.text = text;
    // Comes back to the list as a reflected notification.
    owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
  }
  DestroyWindow();
}
