// Helpers shared by the source files of the standard controls (controls.cpp and
// one file per control). Not for use outside platform/ui.
#pragma once

#include <QValidator>
#include <algorithm>
#include <functional>

#include "platform/ui/detail.h"

namespace wc::ui {

// State-image index of a list view check box (1 unchecked, 2 checked), as the
// classic state bits carry it.
constexpr UINT StateImage(bool checked) { return (checked ? 2u : 1u) << 12; }

// v brought into [lo, hi] (lo <= hi).
inline int ClampInt(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

constexpr int kDefaultEditLimit = 32767;

// The input rules of a single-line edit: digits only (ES_NUMBER) and the text
// limit. They apply to what the user types or pastes, as with the classic edit;
// text the program sets is taken whole, however long it is.
class EditRules : public QValidator {
 public:
  explicit EditRules(QLineEdit* edit);
  bool number = false;
  int limit = kDefaultEditLimit;
  bool settingText = false;

  State validate(QString& input, int& pos) const override;

 private:
  QString last_;
};

// The rules of a single-line edit's widget; null for any other widget.
EditRules* EditRulesOf(QWidget* w);

// Paints an owner-drawn control: its parent draws the whole widget on WM_DRAWITEM
// (the item's state as given); a control without a parent is drawn by orphan,
// when there is one.
void PaintOwnerDrawn(QWidget* w, WindowData* d, UINT ctlType, UINT itemState,
                     const std::function<void(DRAWITEMSTRUCT*)>& orphan = nullptr);

// Places an up-down control against a side of its buddy (UDS_ALIGNRIGHT /
// UDS_ALIGNLEFT): the buddy narrows by the up-down's width, the up-down takes
// the buddy's height. Does nothing for an up-down without an alignment style.
void PlaceUpDown(WindowData* ud);

}  // namespace wc::ui
