// What the dialog templates of res/dialog_*.cpp share: the frame of a property
// page or of a modal dialog, the short names the control tables give the
// control kinds, and the style of a drop-down list.
#pragma once

#include <string>

#include "platform/ui/resource.h"

namespace wc::res {

// The size of every page of the main window's sheet.
inline constexpr int kSheetPageCx = 246;
inline constexpr int kSheetPageCy = 206;

// A property page: a child with a caption, in the 3-D look.
inline wc::ui::DialogTemplate PageFrame(UINT id, std::string caption, int cx = kSheetPageCx, int cy = kSheetPageCy) {
  wc::ui::DialogTemplate t;
  t.id = id;
  t.caption = std::move(caption);
  t.cx = cx;
  t.cy = cy;
  t.style = wc::ui::WS_CHILD | wc::ui::WS_CAPTION | wc::ui::DS_3DLOOK;
  return t;
}

// A page of the Configuration dialog: smaller, in the System font.
inline wc::ui::DialogTemplate ConfigPageFrame(UINT id, std::string caption) {
  wc::ui::DialogTemplate t = PageFrame(id, std::move(caption), 200, 150);
  t.fontName = "System";
  t.fontSize = 10;
  return t;
}

// A modal dialog, centred, with a system menu.
inline wc::ui::DialogTemplate ModalFrame(UINT id, std::string caption, int cx, int cy) {
  wc::ui::DialogTemplate t;
  t.id = id;
  t.caption = std::move(caption);
  t.cx = cx;
  t.cy = cy;
  t.style = wc::ui::WS_POPUP | wc::ui::WS_CAPTION | wc::ui::WS_SYSMENU | wc::ui::DS_MODALFRAME | wc::ui::DS_CENTER |
            wc::ui::DS_3DLOOK;
  return t;
}

// The style of a drop-down list that cannot be typed in.
inline constexpr DWORD kDropList = wc::ui::CBS_DROPDOWNLIST | wc::ui::WS_VSCROLL;

// The one-letter kinds of the control tables (`using namespace kinds;` inside
// the function that builds a template).
namespace kinds {
inline constexpr wc::ui::ControlKind S = wc::ui::ControlKind::Static;
inline constexpr wc::ui::ControlKind E = wc::ui::ControlKind::Edit;
inline constexpr wc::ui::ControlKind B = wc::ui::ControlKind::Button;
inline constexpr wc::ui::ControlKind C = wc::ui::ControlKind::ComboBox;
inline constexpr wc::ui::ControlKind U = wc::ui::ControlKind::UpDown;
inline constexpr wc::ui::ControlKind L = wc::ui::ControlKind::ListView;
inline constexpr wc::ui::ControlKind P = wc::ui::ControlKind::Progress;
}  // namespace kinds

}  // namespace wc::res
