// The in-place drop-down list of CCellEditList: offers a fixed set of texts,
// opens dropped down with the cell's text selected, and on leaving hands the
// chosen text back to the list as an end-of-label-edit notification. One object
// per edit: it closes itself after the edit and deletes itself once its window
// is gone.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

class CChoiceCellCombo : public CComboBox {
 public:
  // Height of each item of the dropped list, in pixels.
  static constexpr UINT kItemHeight = 22;

  CChoiceCellCombo(int row, int column, std::vector<std::string> choices);

  int Row() const { return m_nRow; }
  int Column() const { return m_nColumn; }
  BOOL Cancelled() const { return m_bCancelled; }
  BOOL Ended() const { return m_bEnded; }

  int OnCreate() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnKillFocus(CWnd* newWnd) override;
  // A child window closes as any window does: it is destroyed.
  void OnClose() override { DestroyWindow(); }
  void PostNcDestroy() override { delete this; }

 private:
  void OnCloseUp();
  void SetItemHeights();
  void EndEdit();

  int m_nRow;
  int m_nColumn;
  std::vector<std::string> m_choices;
  BOOL m_bCancelled = FALSE;
  BOOL m_bEnded = FALSE;
};
