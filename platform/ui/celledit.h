// What in-place cell editors of a report-view list need beyond CListCtrl: the
// list's client area as the classic list view has it, its scrolling, the
// alignment of a column, a hook that hears every scroll, the state of the
// modifier keys during a key press, and pastes that pass the editor's typing
// filter.
#pragma once

#include <functional>

#include "platform/ui/controls.h"

namespace wc::ui {

// The list's client rectangle in its own coordinates (those of GetSubItemRect):
// the rows' area with the header above it, without the border and the scroll bars.
CRect ListClientRect(const CListCtrl& list);

// Scrolls a report-view list as LVM_SCROLL does: dx pixels horizontally, dy
// pixels vertically (rounded to whole rows). FALSE when the list has no window.
BOOL ScrollList(CListCtrl& list, int dx, int dy);

// Scrolls a report-view list vertically until the row is fully visible, as
// LVM_ENSUREVISIBLE does; the sideways position stays. FALSE for a row that does
// not exist.
BOOL EnsureRowVisible(CListCtrl& list, int row);

// LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER of a column (LVCFMT_LEFT when the
// column does not exist).
int ListColumnFormat(const CListCtrl& list, int column);

// Calls fn after every change of the list's scroll position, whoever made it
// (scroll bars, the wheel, keys, EnsureVisible, ScrollList). One hook per list;
// it lives as long as the list's window.
void WatchListScroll(CListCtrl& list, std::function<void()> fn);

// Whether a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) is held: during a key
// press, as it was at that press; otherwise as the keyboard is now. The high bit
// is set while the key is down, as the classic call answers.
short GetKeyState(int vk);

// Every way text is pasted into a one-line edit goes through accept, the filter
// its typing goes through: the paste keys (Ctrl+V, Shift+Insert and whatever else
// the platform binds to paste), a middle-click paste of the X selection and an
// input method's committed text. Only the characters accept takes are inserted,
// at the caret, as if typed (the typing limit cuts what does not fit). The
// edit's context menu is turned off and it takes no drops. Lives as long as the
// edit's window.
void FilterPastes(CEdit& edit, std::function<bool(UINT ch)> accept);

}  // namespace wc::ui
