// Menus: loaded from the resources or built in code, shown as popup menus. The
// menu is our own tree; a Qt menu is made from it only while it is on screen, so
// tests can inspect it and answer it (VirtualLoop::answerMenu).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/winuser.h"

namespace wc::ui {

class CWnd;

inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_ENABLED = 0x0;
inline constexpr UINT MF_UNCHECKED = 0x0;
inline constexpr UINT MF_BYCOMMAND = 0x0;
inline constexpr UINT MF_GRAYED = 0x1;
inline constexpr UINT MF_DISABLED = 0x2;
inline constexpr UINT MF_CHECKED = 0x8;
inline constexpr UINT MF_POPUP = 0x10;
inline constexpr UINT MF_BYPOSITION = 0x400;
inline constexpr UINT MF_SEPARATOR = 0x800;
inline constexpr UINT MFT_RADIOCHECK = 0x200;
inline constexpr UINT TPM_LEFTALIGN = 0x0;
inline constexpr UINT TPM_LEFTBUTTON = 0x0;
inline constexpr UINT TPM_RIGHTBUTTON = 0x2;
inline constexpr UINT TPM_CENTERALIGN = 0x4;
inline constexpr UINT TPM_RIGHTALIGN = 0x8;
inline constexpr UINT TPM_BOTTOMALIGN = 0x20;
inline constexpr UINT TPM_NONOTIFY = 0x80;
inline constexpr UINT TPM_RETURNCMD = 0x100;

class CMenu {
 public:
  struct Item {
    std::string text;
    UINT id = 0;
    UINT flags = 0;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MFT_RADIOCHECK
    std::unique_ptr<CMenu> popup;
  };

  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  BOOL LoadMenu(UINT id);
  BOOL CreatePopupMenu();
  BOOL CreateMenu() { return CreatePopupMenu(); }
  BOOL DestroyMenu();
  bool valid() const { return valid_; }

  CMenu* GetSubMenu(int pos) const;
  int GetMenuItemCount() const;  // -1 for a menu that does not exist
  UINT GetMenuItemID(int pos) const;  // 0 separator, -1 (as UINT) submenu
  UINT GetMenuState(UINT idOrPos, UINT flags) const;  // (UINT)-1 when absent
  int GetMenuString(UINT idOrPos, std::string& out, UINT flags) const;
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const std::string& text = "");
  // Appends a submenu (the object moves into this menu).
  BOOL AppendPopup(const std::string& text, std::unique_ptr<CMenu> popup);
  BOOL InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, const std::string& text = "");
  BOOL DeleteMenu(UINT idOrPos, UINT flags);
  BOOL RemoveMenu(UINT idOrPos, UINT flags) { return DeleteMenu(idOrPos, flags); }
  // Checks checkId with a radio mark and unchecks the others in [first, last].
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT checkId, UINT flags);
  UINT CheckMenuItem(UINT idOrPos, UINT check);
  UINT EnableMenuItem(UINT idOrPos, UINT enable);  // the previous state, or (UINT)-1
  // Shows the menu at the screen point. With TPM_RETURNCMD, returns the chosen
  // command (0 when dismissed); otherwise sends WM_COMMAND to owner (unless
  // TPM_NONOTIFY) and returns TRUE when a command was chosen.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

  const std::vector<Item>& items() const { return items_; }
  // Finds an item by command id anywhere in the tree (nullptr if absent).
  const Item* findCommand(UINT id) const;
  // Whether command id can be chosen (exists, not grayed or disabled).
  bool isSelectable(UINT id) const;

 private:
  Item* locate(UINT idOrPos, UINT flags, CMenu** owner, int* index);
  const Item* locate(UINT idOrPos, UINT flags) const;
  std::vector<Item> items_;
  bool valid_ = false;
};

}  // namespace wc::ui
