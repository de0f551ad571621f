#include "controls/ChoiceCellCombo.h"

namespace {
// Posted to itself when the dropped list closed: the choice made with the closing
// click or key is in place by the time it arrives.
constexpr UINT kReturnFocus = WM_USER + 1;
}  // namespace

CChoiceCellCombo::CChoiceCellCombo(int row, int column, std::vector<std::string> choices)
    : m_nRow(row), m_nColumn(column), m_choices(std::move(choices)) {
  ON_CONTROL_REFLECT(CBN_CLOSEUP, &CChoiceCellCombo::OnCloseUp);
  ON_MESSAGE(kReturnFocus, [this](WPARAM, LPARAM) -> LRESULT {
    if (CWnd* list = GetParent(); list && !m_bEnded) list->SetFocus();
    return 0;
  });
}

int CChoiceCellCombo::OnCreate() {
  if (CWnd* list = GetParent()) SetFont(list->GetFont());
  for (const std::string& c : m_choices) AddString(c);
  SetItemHeights();
  SetFocus();
  return 0;
}

void CChoiceCellCombo::SetItemHeights() {
  for (int i = 0; i < GetCount(); ++i) SetItemHeight(i, kItemHeight);
}

void CChoiceCellCombo::OnSize(UINT type, int cx, int cy) {
  CComboBox::OnSize(type, cx, cy);
  SetItemHeights();
}

LRESULT CChoiceCellCombo::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Enter and Escape are the editor's own, not the dialog's (also while the list is dropped).
  if (msg == WM_GETDLGCODE && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return DLGC_WANTALLKEYS;
  return CComboBox::WindowProc(msg, wParam, lParam);
}

void CChoiceCellCombo::OnChar(UINT ch, UINT repeat, UINT flags) {
  CWnd* list = GetParent();
  if (ch == 0x1B) {
    m_bCancelled = TRUE;
    if (list) list->SetFocus();
    return;
  }
  if (ch == '\r' || ch == '\n') {
    if (list) list->SetFocus();
    return;
  }
  CComboBox::OnChar(ch, repeat, flags);  // choosing by first letter
}

void CChoiceCellCombo::OnCloseUp() { PostMessage(kReturnFocus); }

void CChoiceCellCombo::OnKillFocus(CWnd* newWnd) {
  CComboBox::OnKillFocus(newWnd);
  // Dropping the list moves the keyboard into it: the edit goes on.
  if (GetDroppedState()) return;
  EndEdit();
}

void CChoiceCellCombo::EndEdit() {
  if (m_bEnded) return;
  m_bEnded = TRUE;
  const int sel = GetCurSel();
  CWnd* list = GetParent();
  CWnd* owner = list ? list->GetParent() : nullptr;
  if (sel != CB_ERR && owner) {
    NMLVDISPINFO info;
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = m_nRow;
    info.item.iSubItem = m_nColumn;
    info.item.hasText = !m_bCancelled;
    if (!m_bCancelled) info.item.text = GetLBText(sel);
    info.item.lParam = static_cast<LPARAM>(GetItemData(sel));
    owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
  }
  PostMessage(WM_CLOSE);
}
