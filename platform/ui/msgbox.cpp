/*
 * Routes each message box to one process-wide handler and keeps a process-wide list of callbacks
 * that end the modal runs in progress. A box checks the ending flag first, then the handler, and
 * without one writes to standard error. The recorder is itself such a handler: it swaps itself in
 * when constructed and puts the previous one back when destroyed, so nested recorders must be
 * destroyed in reverse order.
 */
#include "platform/ui/msgbox.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace wc::ui {

namespace {
MessageBoxHandler& handler() {
  static MessageBoxHandler h;
  return h;
}
}  // namespace

namespace {
struct Enders {
  bool ending = false;
  std::map<int, std::function<void()>> fns;
  int next = 1;
};
Enders& enders() {
  static Enders e;
  return e;
}
}  // namespace

// The flag is set before the enders run, so a box opened by one of them is already answered as
// closed. Ids grow with each registration, so walking them backwards takes the newest first.
void EndAllModalRuns() {
  Enders& e = enders();
  e.ending = true;
  // Innermost first; an ender may end others or remove itself.
  std::vector<int> ids;
  for (const auto& [id, fn] : e.fns) ids.push_back(id);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    auto found = e.fns.find(*it);
    if (found == e.fns.end()) continue;
    // A copy, because an ender that removes its own entry would otherwise destroy the function
    // while it runs.
    auto fn = found->second;
    fn();
  }
}

bool AllModalRunsEnding() { return enders().ending; }
void ResumeModalRuns() { enders().ending = false; }

int AddModalEnder(std::function<void()> end) {
  Enders& e = enders();
  int id = e.next++;
  e.fns[id] = std::move(end);
  return id;
}

void RemoveModalEnder(int id) { enders().fns.erase(id); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h) {
  MessageBoxHandler prev = std::move(handler());
  handler() = std::move(h);
  return prev;
}

int DefaultButton(UINT type) {
  // The mask drops the icon bits: MB_YESNO | MB_ICONQUESTION is 0x24, which masks to 0x4 and gives
  // IDYES.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

int ClosedAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

int MessageBox(const std::string& text, const std::string& caption, UINT type) {
  MessageBoxRequest req{text, caption, type};
  if (AllModalRunsEnding()) return ClosedAnswer(type);
  if (handler()) return handler()(req);
  std::fprintf(stderr, "wcpanel: %s\n", text.c_str());
  return DefaultButton(type);
}

int AfxMessageBox(const std::string& text, UINT type) { return MessageBox(text, std::string(), type); }

MessageBoxRecorder::MessageBoxRecorder() {
  previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) { return show(r); });
}

int MessageBoxRecorder::show(const MessageBoxRequest& r) {
  shown_.push_back(r);
  const int answer = next_ < script_.size() ? script_[next_++] : DefaultButton(r.type);
  ++open_;
  mostOpen_ = std::max(mostOpen_, open_);
  if (whileOpen_) {
    // Copies: the function may replace itself, and the caller's request may not outlive the loop.
    auto fn = whileOpen_;
    const MessageBoxRequest request = r;
    fn(request);
  }
  --open_;
  // Ended while it was up, as a real box is closed.
  if (AllModalRunsEnding()) return ClosedAnswer(r.type);
  return answer;
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }

std::vector<std::string> MessageBoxRecorder::texts() const {
  std::vector<std::string> out;
  for (const auto& r : shown_) out.push_back(r.text);
  return out;
}

}  // namespace wc::ui
