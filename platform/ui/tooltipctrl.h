// Tooltips.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wnd.h"

namespace wc::ui {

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
