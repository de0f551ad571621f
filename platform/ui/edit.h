// Single-line and multiline edits.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

namespace wc::ui {

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetLimitText(UINT max);
  // Zero restores the default limit. A negative max becomes a huge UINT, which SetLimitText clamps
  // to the largest int.
  void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
  UINT GetLimitText() const;
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // end is one past the last selected character.
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const std::string& text, BOOL canUndo = FALSE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  void SetPasswordChar(char ch);
  int GetLineCount() const;
};

}  // namespace wc::ui
