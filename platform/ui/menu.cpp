/*
 * Keeps a menu as a tree of items, in which an item may own a submenu, and turns it into a Qt menu
 * when it has to be shown. Templates and code both fill the tree through the append calls, which
 * refuse to work until the menu has been created or loaded. Lookups, state changes and deletions
 * go through locate, which finds an item by position in one menu or by command id in the whole
 * tree. TrackPopupMenu obtains a choice from a host, a virtual loop or the screen, and then
 * returns it or posts it to the owner.
 */
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <functional>

#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/msgloop.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

namespace {
void fillFromTemplate(CMenu& menu, const std::vector<MenuItemTemplate>& items) {
  for (const MenuItemTemplate& t : items) {
    if (t.isPopup || !t.popup.empty()) {
      auto sub = std::make_unique<CMenu>();
      // The submenu must be made valid first, or the appends in the recursive call would all be
      // refused.
      sub->CreatePopupMenu();
      fillFromTemplate(*sub, t.popup);
      menu.AppendPopup(t.text, std::move(sub));
    } else if (t.flags & MF_SEPARATOR) {
      menu.AppendMenu(MF_SEPARATOR);
    } else {
      menu.AppendMenu(MF_STRING | (t.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), t.id, t.text);
    }
  }
}

}  // namespace

// Copies the tree into q recursively. The Qt objects belong to q and keep no link to the CMenu
// items except the command id stored in each action, which TrackPopupMenu reads back.
void BuildQMenu(QMenu* q, const CMenu& menu) {
  for (const CMenu::Item& it : menu.items()) {
    if (it.flags & MF_SEPARATOR) {
      q->addSeparator();
      continue;
    }
    if (it.popup) {
      QMenu* sub = q->addMenu(ToQ(it.text));
      sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      BuildQMenu(sub, *it.popup);
      continue;
    }
    QAction* a = q->addAction(ToQ(it.text));
    a->setData(it.id);
    a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    if (it.flags & MF_CHECKED) {
      a->setCheckable(true);
      a->setChecked(true);
      if (it.flags & MFT_RADIOCHECK) {
        // A one-member exclusive group draws the radio mark.
        auto* g = new QActionGroup(a);
        g->setExclusive(true);
        g->addAction(a);
      }
    }
  }
}

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

// An unknown id leaves the present contents as they were. valid_ is set before filling because
// AppendMenu tests it.
BOOL CMenu::LoadMenu(UINT id) {
  const MenuTemplate* t = Resources::instance().menu(id);
  if (!t) return FALSE;
  items_.clear();
  valid_ = true;
  fillFromTemplate(*this, t->items);
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  items_.clear();
  valid_ = true;
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  items_.clear();
  valid_ = false;
  return TRUE;
}

// The submenu remains owned by its item, so the pointer is good only until that item is removed or
// this menu is cleared.
CMenu* CMenu::GetSubMenu(int pos) const {
  if (pos < 0 || pos >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<std::size_t>(pos)].popup.get();
}

int CMenu::GetMenuItemCount() const { return valid_ ? static_cast<int>(items_.size()) : -1; }

UINT CMenu::GetMenuItemID(int pos) const {
  if (pos < 0 || pos >= static_cast<int>(items_.size())) return static_cast<UINT>(-1);
  const Item& it = items_[static_cast<std::size_t>(pos)];
  if (it.popup) return static_cast<UINT>(-1);
  if (it.flags & MF_SEPARATOR) return 0;
  return it.id;
}

// By position it looks in this menu alone. By command it searches depth first, so the first of
// several equal ids wins, and submenu entries and separators never match themselves. owner and
// index describe the menu that directly holds the item. The returned pointer goes into a vector
// and must not be kept across insertions or deletions.
CMenu::Item* CMenu::locate(UINT idOrPos, UINT flags, CMenu** owner, int* index) {
  if (flags & MF_BYPOSITION) {
    if (idOrPos >= items_.size()) return nullptr;
    if (owner) *owner = this;
    if (index) *index = static_cast<int>(idOrPos);
    return &items_[idOrPos];
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Item& it = items_[i];
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == idOrPos) {
      if (owner) *owner = this;
      if (index) *index = static_cast<int>(i);
      return &it;
    }
    if (it.popup) {
      if (Item* found = it.popup->locate(idOrPos, flags, owner, index)) return found;
    }
  }
  return nullptr;
}

const CMenu::Item* CMenu::locate(UINT idOrPos, UINT flags) const {
  // Dropping const is harmless here, because the search modifies nothing.
  return const_cast<CMenu*>(this)->locate(idOrPos, flags, nullptr, nullptr);
}

UINT CMenu::GetMenuState(UINT idOrPos, UINT flags) const {
  const Item* it = locate(idOrPos, flags);
  if (!it) return static_cast<UINT>(-1);
  UINT s = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
  // A submenu's item count goes in from bit 8 up: 3 items give 0x300, and with MF_POPUP 0x310.
  // MFT_RADIOCHECK, 0x200, would overlap that count and is not reported.
  if (it->popup) s |= MF_POPUP | (static_cast<UINT>(it->popup->items().size()) << 8);
  return s;
}

int CMenu::GetMenuString(UINT idOrPos, std::string& out, UINT flags) const {
  const Item* it = locate(idOrPos, flags);
  out = it ? it->text : std::string();
  return static_cast<int>(out.size());
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const std::string& text) {
  // The largest UINT is past the end of the list, which InsertMenu takes as an append.
  return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrPopup, text);
}

// The submenu is taken over in any case: if this menu is not valid, it is destroyed when the call
// returns.
BOOL CMenu::AppendPopup(const std::string& text, std::unique_ptr<CMenu> popup) {
  if (!valid_ || !popup) return FALSE;
  Item it;
  it.text = text;
  it.flags = MF_POPUP;
  it.popup = std::move(popup);
  items_.push_back(std::move(it));
  return TRUE;
}

// By position, a pos past the end appends. By command, the new item goes before the one with that
// id, but only if that item sits directly in this menu; an id found in a submenu, or not at all,
// also means append.
BOOL CMenu::InsertMenu(UINT pos, UINT flags, UINT_PTR id, const std::string& text) {
  if (!valid_) return FALSE;
  if (flags & MF_POPUP) return FALSE;  // submenus are added with AppendPopup
  Item it;
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MFT_RADIOCHECK);
  if (!(flags & MF_SEPARATOR)) {
    it.id = static_cast<UINT>(id);
    it.text = text;
  }
  std::size_t at = items_.size();
  if (flags & MF_BYPOSITION) {
    if (pos < items_.size()) at = pos;
  } else {
    int index = -1;
    CMenu* owner = nullptr;
    if (locate(pos, MF_BYCOMMAND, &owner, &index) && owner == this) at = static_cast<std::size_t>(index);
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT idOrPos, UINT flags) {
  CMenu* owner = nullptr;
  int index = -1;
  if (!locate(idOrPos, flags, &owner, &index)) return FALSE;
  // Erases from the menu that holds the item, which may be a nested one. Removing a submenu entry
  // destroys everything below it.
  owner->items_.erase(owner->items_.begin() + index);
  return TRUE;
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT checkId, UINT flags) {
  bool found = false;
  // Returns whether the menu held an item of the range, and the first submenu that did ends the
  // search. With range 10 to 12 and checkId 11, items 10 and 12 lose their marks and 11 gains the
  // radio mark. By position, submenus are skipped and not entered.
  std::function<bool(CMenu&)> apply = [&](CMenu& m) -> bool {
    bool here = false;
    for (std::size_t i = 0; i < m.items_.size(); ++i) {
      Item& it = m.items_[i];
      if (it.popup) {
        if (!(flags & MF_BYPOSITION) && apply(*it.popup)) return true;
        continue;
      }
      UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
      if (key < first || key > last || (it.flags & MF_SEPARATOR)) continue;
      here = true;
      if (key == checkId) {
        it.flags |= MF_CHECKED | MFT_RADIOCHECK;
        found = true;
      } else {
        it.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
      }
    }
    return here;
  };
  apply(*this);
  // A checkId outside the range still clears the marks within it, but the result is FALSE.
  return found ? TRUE : FALSE;
}

UINT CMenu::CheckMenuItem(UINT idOrPos, UINT check) {
  Item* it = locate(idOrPos, check & MF_BYPOSITION, nullptr, nullptr);
  if (!it) return static_cast<UINT>(-1);
  UINT prev = it->flags & MF_CHECKED;
  if (check & MF_CHECKED) it->flags |= MF_CHECKED;
  else it->flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
  return prev;
}

UINT CMenu::EnableMenuItem(UINT idOrPos, UINT enable) {
  Item* it = locate(idOrPos, enable & MF_BYPOSITION, nullptr, nullptr);
  if (!it) return static_cast<UINT>(-1);
  UINT prev = it->flags & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is 0, so passing it clears both bits. Flags 0x9 become 0x8, the check mark
  // surviving, and 0x1 is returned.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return prev;
}

const CMenu::Item* CMenu::findCommand(UINT id) const { return locate(id, MF_BYCOMMAND); }

bool CMenu::isSelectable(UINT id) const {
  const Item* it = findCommand(id);
  return it && !(it->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// Tries three sources in order: a pending host request, the virtual loop, then a real menu on
// screen. Whichever it is, cmd ends as 0 when nothing was chosen.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
  if (!valid_) return FALSE;
  UINT cmd = 0;
  UiLoop& loop = uiLoop();
  HostMenuRequest host = TakeHostMenuRequest();
  if (host.fill) {
    // A tray host shows this menu itself: hand it the items, choose nothing.
    host.fill->clear();
    BuildQMenu(host.fill, *this);
  } else if (host.answer) {
    // The choice made in the host's menu.
    cmd = isSelectable(host.answer) ? host.answer : 0;
  } else if (VirtualLoop* vl = virtualLoop()) {
    cmd = vl->takeMenuAnswer(*this);
    // The user cannot choose an item that is grayed or not there.
    if (cmd && !isSelectable(cmd)) cmd = 0;
  } else {
    EnsureQtApplication();
    QMenu q;
    BuildQMenu(&q, *this);
    loop.enterModal();
    // Lets the menu be closed from outside while exec blocks. The callback refers to the local q,
    // so it must be removed before q goes out of scope.
    const int ender = AddModalEnder([&q] { q.close(); });
    QAction* chosen = AllModalRunsEnding() ? nullptr : q.exec(QPoint(x, y));
    RemoveModalEnder(ender);
    loop.leaveModal();
    // Checked again after exec, so that a choice is dropped if all modal runs began to end while
    // the menu was open.
    if (chosen && !AllModalRunsEnding()) cmd = chosen->data().toUInt();
  }
  // TPM_RETURNCMD takes precedence: the id goes back to the caller and nothing is posted, even
  // with an owner.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  if (cmd && owner && !(flags & TPM_NONOTIFY)) owner->PostMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return cmd ? TRUE : FALSE;
}

}  // namespace wc::ui
