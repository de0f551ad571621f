// The in-place text editor of CCellEditList: takes hexadecimal digits only,
// widens with its text up to the list's edge, and on leaving hands the text back
// to the list as an end-of-label-edit notification; in the MAC column twelve
// typed digits become six dash-separated pairs; Tab and Shift+Tab go on to the
// row's next and previous editable cell. One object per edit: it deletes itself
// once its window is gone.
#pragma once

#include <string>

#include "platform/ui/toolkit.h"

class CHexCellEdit : public CEdit {
 public:
  CHexCellEdit(int row, int column, std::string initialText, int macColumn);

  // "001122aabbcc" -> "00-11-22-aa-bb-cc" for twelve characters; any other text
  // comes back as it is.
  static std::string WithDashes(const std::string& text);
  static bool IsHexDigit(UINT ch);

  int Row() const { return m_nRow; }
  int Column() const { return m_nColumn; }
  BOOL Cancelled() const { return m_bCancelled; }

  int OnCreate() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnKillFocus(CWnd* newWnd) override;
  void PostNcDestroy() override { delete this; }

 private:
  // After an accepted character: as wide as the text plus 5 pixels, within the list.
  void Widen();
  void EndEdit();
  // The row's editable column Tab (Shift+Tab) moves to from this cell, or -1.
  int NextCellColumn() const;

  int m_nRow;
  int m_nColumn;
  std::string m_strInitial;
  int m_nMacColumn;
  BOOL m_bCancelled = FALSE;
  BOOL m_bEnded = FALSE;
};
