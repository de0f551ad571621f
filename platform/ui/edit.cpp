/*
 * Puts one CEdit interface over either a QLineEdit or a QPlainTextEdit and polices typing in line
 * edits through a validator. EditRules keeps the last text the widget reported and judges each
 * proposed input against it, so text already there is tolerated. The CEdit methods look up the
 * widget's Qt class at each call, and the limit lives in the validator rather than in CEdit.
 */
#include "platform/ui/edit.h"

#include <algorithm>
#include <limits>

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

namespace {

int nonDigits(const QString& t) {
  int n = 0;
  for (QChar c : t) n += (c < QLatin1Char('0') || c > QLatin1Char('9')) ? 1 : 0;
  return n;
}

}  // namespace

// Being a child of the edit, the validator dies with it. last_ is seeded here because textChanged
// reports later changes only.
EditRules::EditRules(QLineEdit* edit) : QValidator(edit) {
  last_ = edit->text();
  QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { last_ = t; });
}

QValidator::State EditRules::validate(QString& input, int& pos) const {
  if (settingText) return Acceptable;
  // Refuses typed non-digits (the text may hold others the program put there).
  if (number && nonDigits(input) > nonDigits(last_)) return Invalid;
  // Text longer than the limit stays editable: with limit 5 and 8 characters present, 8 are
  // allowed.
  qsizetype allowed = std::max<qsizetype>(limit, last_.size());
  if (input.size() > allowed) {
    // A paste that does not fit is cut to what fits; typing past the limit is refused.
    qsizetype excess = input.size() - allowed;
    if (pos - excess < 0) return Invalid;
    // Cuts the tail of the insertion, just before the cursor. With limit 5 and "xyz" pasted into
    // "abcd" after "ab", "abxyzcd" at pos 5 has excess 2 and becomes "abxcd" with pos 3.
    input.remove(pos - excess, excess);
    pos -= static_cast<int>(excess);
    if (input == last_) return Invalid;  // nothing of it fits
  }
  return Acceptable;
}

EditRules* EditRulesOf(QWidget* w) {
  auto* le = qobject_cast<QLineEdit*>(w);
  return le ? dynamic_cast<EditRules*>(const_cast<QValidator*>(le->validator())) : nullptr;
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Edit, "", style, rect, parent, id);
}

// The limit stops the user's typing only; the text already there and text set by
// the program stay whole.
void CEdit::SetLimitText(UINT max) {
  if (EditRules* rules = EditRulesOf(widget())) {
    // Zero restores the default; larger values are clamped first so the cast to int cannot turn
    // negative.
    rules->limit = max == 0 ? kDefaultEditLimit : static_cast<int>(std::min<UINT>(max, std::numeric_limits<int>::max()));
  }
}

UINT CEdit::GetLimitText() const {
  if (EditRules* rules = EditRulesOf(widget())) return static_cast<UINT>(rules->limit);
  return kDefaultEditLimit;
}

void CEdit::SetSel(int start, int end, BOOL) {
  if (auto* le = qobject_cast<QLineEdit*>(widget())) {
    int len = static_cast<int>(le->text().size());
    if (start < 0) {
      le->deselect();
      return;
    }
    // A negative or too large end means the end of the text, so (0, -1) selects all.
    if (end < 0 || end > len) end = len;
    start = std::min(start, len);
    if (start == end) {
      le->setCursorPosition(start);
      le->deselect();
    } else {
      le->setSelection(start, end - start);
    }
  } else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) {
    QTextCursor c = pe->textCursor();
    int len = static_cast<int>(pe->toPlainText().size());
    if (end < 0 || end > len) end = len;
    c.setPosition(std::max(0, std::min(start, len)));
    c.setPosition(end, QTextCursor::KeepAnchor);
    pe->setTextCursor(c);
  }
}

void CEdit::GetSel(int& start, int& end) const {
  start = end = 0;
  if (auto* le = qobject_cast<QLineEdit*>(widget())) {
    // selectionStart() is -1 without a selection, hence the cursor position below.
    if (le->hasSelectedText()) {
      start = le->selectionStart();
      end = start + static_cast<int>(le->selectedText().size());
    } else {
      start = end = le->cursorPosition();
    }
  }
}

void CEdit::ReplaceSel(const std::string& text, BOOL) {
  if (auto* le = qobject_cast<QLineEdit*>(widget())) le->insert(ToQ(text));
  else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) pe->insertPlainText(ToQ(text));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  if (readOnly) ModifyStyle(0, ES_READONLY);
  else ModifyStyle(ES_READONLY, 0);
  return TRUE;
}

void CEdit::SetPasswordChar(char ch) {
  if (ch) ModifyStyle(0, ES_PASSWORD);
  else ModifyStyle(ES_PASSWORD, 0);
}

int CEdit::GetLineCount() const {
  // Blocks are paragraphs, so a wrapped line counts once.
  if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) return pe->blockCount();
  return 1;
}

}  // namespace wc::ui
