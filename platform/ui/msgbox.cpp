/*
 * Sends every message box through one handler shared by the whole program; with none set, the text
 * goes to stderr and the default button is the answer. MessageBoxRecorder is such a handler for
 * its lifetime, and its destructor puts the previous one back, so nested recorders must end in
 * reverse order.
 */
#include "platform/ui/msgbox.h"

#include <algorithm>
#include <cstdio>

namespace wc::ui {

namespace {
MessageBoxHandler& handler() {
  static MessageBoxHandler h;
  return h;
}
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h) {
  MessageBoxHandler prev = std::move(handler());
  handler() = std::move(h);
  return prev;
}

int DefaultButton(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

int MessageBox(const std::string& text, const std::string& caption, UINT type) {
  MessageBoxRequest req{text, caption, type};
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
  // Taken before whileOpen_ runs, so a box opened inside it gets the next script entry: outer
  // script_[0], inner script_[1]. After the script ends, the default button answers.
  const int answer = next_ < script_.size() ? script_[next_++] : DefaultButton(r.type);
  ++open_;
  // A box opened from whileOpen_ raises this to 2.
  mostOpen_ = std::max(mostOpen_, open_);
  if (whileOpen_) {
    // Copies: the function may replace itself, and the caller's request may not outlive the loop.
    auto fn = whileOpen_;
    const MessageBoxRequest request = r;
    fn(request);
  }
  --open_;
  return answer;
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }

std::vector<std::string> MessageBoxRecorder::texts() const {
  std::vector<std::string> out;
  for (const auto& r : shown_) out.push_back(r.text);
  return out;
}

}  // namespace wc::ui
