/*
 * Keeps a list of tools (window handle, id, text) and mirrors it into the Qt tooltips of their
 * widgets. Changes to the texts or the active flag end in apply(), which skips a handle that no
 * longer leads to a widget.
 */
#include "platform/ui/tooltipctrl.h"

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl() {
  // With the flag off, apply() writes empty strings, so the controls keep no tips once this object
  // is gone.
  active_ = false;
  apply();
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD) {
  if (m_hWnd || !parent) return FALSE;
  createWindow(nullptr, parent, 0, WS_POPUP, 0, kKindWindow);
  if (WindowData* d = data()) d->topLevel = false;
  return TRUE;
}

void CToolTipCtrl::apply() {
  for (const Tool& t : tools_) {
    WindowData* d = FindWindowData(t.hwnd);
    if (!d || !d->widget) continue;
    // Tools that share a handle under different ids write to one widget, so the last in the list
    // is the one seen.
    d->widget->setToolTip(active_ ? ToQ(t.text) : QString());
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const std::string& text, LPCRECT, UINT_PTR id) {
  if (!tool || !tool->m_hWnd) return FALSE;
  for (Tool& t : tools_) {
    if (t.hwnd == tool->m_hWnd && t.id == id) {
      t.text = text;
      apply();
      return TRUE;
    }
  }
  tools_.push_back(Tool{tool->m_hWnd, id, text});
  apply();
  return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, UINT textResourceId, LPCRECT rect, UINT_PTR id) {
  return AddTool(tool, LoadString(textResourceId), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* tool, UINT_PTR id) {
  if (!tool) return;
  for (auto it = tools_.begin(); it != tools_.end(); ++it) {
    if (it->hwnd == tool->m_hWnd && it->id == id) {
      // Once erased, the entry is out of apply()'s reach, so its tip is cleared first.
      if (WindowData* d = FindWindowData(it->hwnd); d && d->widget) d->widget->setToolTip(QString());
      tools_.erase(it);
      return;
    }
  }
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* tool, UINT_PTR id) {
  if (!tool) return;
  for (Tool& t : tools_) {
    if (t.hwnd == tool->m_hWnd && t.id == id) t.text = text;
  }
  apply();
}

std::string CToolTipCtrl::GetText(CWnd* tool, UINT_PTR id) const {
  if (!tool) return {};
  for (const Tool& t : tools_) {
    if (t.hwnd == tool->m_hWnd && t.id == id) return t.text;
  }
  return {};
}

void CToolTipCtrl::Activate(BOOL activate) {
  active_ = activate != FALSE;
  apply();
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
  int prev = maxWidth_;
  maxWidth_ = width;
  return prev;
}

}  // namespace wc::ui
