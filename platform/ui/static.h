// Static controls: text, frames, bitmaps and icons, owner-drawn ones.
#pragma once

#include <string>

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

}  // namespace wc::ui
